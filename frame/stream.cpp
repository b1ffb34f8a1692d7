// Text-mode streams over DOS handles: CR LF translation, unit buffering, standard output's buffer.
#include "frame/stream.h"

#include "frame/dos.h"

namespace {

// Unit-buffered writes are translated through a chunk on the stack, so they need no static buffer.
constexpr uint16_t UNIT_CHUNK_SIZE = 128;

// Bytes on their way to one DOS handle.
struct byte_sink {
    uint16_t handle;
    char* bytes;
    uint16_t capacity;
    uint16_t used;
};

char stdout_bytes[STDOUT_BUFFER_SIZE];
byte_sink stdout_sink = {STDOUT_HANDLE, stdout_bytes, STDOUT_BUFFER_SIZE, 0};
// 0 until streams_init finds that handle 1 is not a character device.
uint16_t stdout_buffered = 0;

void sink_flush(byte_sink& sink) {
    // A failed or short write is not examined: output goes on.
    if (sink.used != 0) dos_write(sink.handle, sink.bytes, sink.used);
    sink.used = 0;
}

void sink_put(byte_sink& sink, char ch) {
    if (sink.used == sink.capacity) sink_flush(sink);
    sink.bytes[sink.used++] = ch;
}

void sink_put_text(byte_sink& sink, const char* data, uint16_t length) {
    for (uint16_t i = 0; i < length; ++i) {
        if (data[i] == '\n') sink_put(sink, '\r');
        sink_put(sink, data[i]);
    }
}

}  // namespace

void streams_init() { streams_init(dos_device_info(STDOUT_HANDLE)); }

void streams_init(uint16_t stdout_device_info) {
    sink_flush(stdout_sink);
    stdout_buffered = (stdout_device_info & DEVICE_INFO_CHARACTER) == 0 ? 1 : 0;
}

void stream_write(uint16_t handle, const char* data, uint16_t length) {
    if (handle == STDOUT_HANDLE && stdout_buffered) {
        sink_put_text(stdout_sink, data, length);
        return;
    }
    char chunk[UNIT_CHUNK_SIZE];
    byte_sink sink = {handle, chunk, UNIT_CHUNK_SIZE, 0};
    sink_put_text(sink, data, length);
    sink_flush(sink);
}

void stream_write_text(uint16_t handle, const char* text) {
    uint16_t length = 0;
    while (text[length] != '\0') ++length;
    stream_write(handle, text, length);
}

void stream_put_char(uint16_t handle, char ch) { stream_write(handle, &ch, 1); }

void stream_flush(uint16_t handle) {
    if (handle == STDOUT_HANDLE) sink_flush(stdout_sink);
}
