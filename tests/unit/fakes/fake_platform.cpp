// The scripted stand-in for the DOS, BIOS and far-call services.
#include "tests/unit/fakes/fake_platform.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "frame/bios.h"
#include "frame/dos.h"
#include "frame/far.h"
#include "frame/far_text.h"

// Answers the service calls from one in-memory machine and records in it what the code under test
// did. A test resets it, scripts fields such as keys or files, runs the code and then reads
// records such as written or beeps. dos_open ties a name to a handle, which the read, seek, query
// and close calls then look up. The speaker and the delay share a simulated clock. Handle names
// and the next handle number live outside this object, so fake_reset has to restore them
// separately.
fake_platform fake;

namespace {
constexpr uint16_t CONSOLE_INFO = 0x80D3;
// DOS hands a program handles 0 to 4 already open, so the first file or device opened here gets 5.
constexpr uint16_t FIRST_OPEN_HANDLE = 5;
// Far texts count up from here, well away from FAKE_DATA_SEGMENT, so a data address passed to
// far_text_byte by mistake finds no text.
constexpr uint16_t FIRST_FAR_TEXT_SEGMENT = 0xE000;

// Holds devices and plain files alike, whereas fake.open_files holds plain files only.
std::map<uint16_t, std::string> open_names;
uint16_t next_handle = FIRST_OPEN_HANDLE;

std::string upper(std::string s) {
    // The cast to unsigned char is needed because toupper is undefined for negative values, which
    // a signed char above 7Fh would give.
    for (auto& c : s) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
    return s;
}

// Cuts after the last backslash or colon: both C:\BIN\A.EXE and C:A.EXE give A.EXE, and a bare
// name comes back whole.
std::string base_name(const std::string& path) {
    auto at = path.find_last_of("\\:");
    return at == std::string::npos ? path : path.substr(at + 1);
}

// Without a scripted child the exec fails with 0 and is not recorded. Otherwise it is recorded
// before the child function runs, so that function already finds its own entry in execs.
int run_child(const std::string& key, const std::string& path, const char* argument) {
    auto it = fake.children.find(upper(key));
    if (it == fake.children.end()) return 0;
    fake.execs.push_back({path, argument});
    fake.child_code = it->second(argument);
    return 1;
}

// Texts are recognised by host address, not by content: the same pointer keeps its segment and
// only its length is refreshed. New segments follow the number of texts, so the first gets E000h
// and the second E001h.
far_text far_text_at(const char* bytes, size_t length) {
    for (auto& [segment, place] : fake.far_texts)
        if (place.bytes == bytes) {
            place.length = length;
            return {{0, segment}};
        }
    uint16_t segment = static_cast<uint16_t>(FIRST_FAR_TEXT_SEGMENT + fake.far_texts.size());
    fake.far_texts[segment] = {bytes, length};
    return {{0, segment}};
}
}  // namespace

std::string fake_platform::out() const {
    auto it = written.find(STDOUT_HANDLE);
    return it == written.end() ? std::string() : it->second;
}

std::string fake_platform::err() const {
    auto it = written.find(STDERR_HANDLE);
    return it == written.end() ? std::string() : it->second;
}

void fake_reset() {
    fake = fake_platform();
    fake.device_info[STDOUT_HANDLE] = CONSOLE_INFO;
    fake.device_info[STDERR_HANDLE] = CONSOLE_INFO;
    // A carriage return in first place means an empty command tail; with 126 zeros the area is 127
    // bytes long.
    fake.command_tail_area = std::string("\r") + std::string(126, '\0');
    open_names.clear();
    next_handle = FIRST_OPEN_HANDLE;
}

// DOS

uint16_t dos_write(uint16_t handle, const void* data, uint16_t length) {
    fake.written[handle].append(static_cast<const char*>(data), length);
    // Counts calls rather than bytes, so a write of length 0 is recorded too.
    fake.write_calls.push_back(handle);
    return length;
}

uint16_t dos_read(uint16_t handle, void* data, uint16_t length) {
    auto file = fake.open_files.find(handle);
    // A device or unknown handle reads as 0 bytes, just like the end of a file.
    if (file == fake.open_files.end()) return 0;
    const std::string& content = fake.files[file->second.name];
    uint32_t at = file->second.position;
    // With 10 bytes of content and the position at 8, a request for 100 gives 2. The comparison
    // comes first because dos_lseek may set a position past the end, where the unsigned
    // subtraction would wrap.
    uint16_t count = at >= content.size() ? 0 : static_cast<uint16_t>(std::min<size_t>(length, content.size() - at));
    memcpy(data, content.data() + at, count);
    file->second.position += count;
    fake.file_bytes_read += count;
    return count;
}

int16_t dos_open(const char* path, uint8_t, uint16_t* handle) {
    std::string name = upper(path);
    bool plain_file = fake.files.count(name) != 0;
    if (!fake.openable.count(name) && !plain_file) return 0;
    *handle = next_handle++;
    open_names[*handle] = name;
    // Only plain files get a read position; on a device handle dos_read gives 0 bytes and
    // dos_lseek fails.
    if (plain_file) fake.open_files[*handle] = {name, 0};
    auto info = fake.opened_info.find(name);
    fake.device_info[*handle] = info == fake.opened_info.end() ? 0 : info->second;
    return 1;
}

int16_t dos_lseek(uint16_t handle, uint32_t offset, uint8_t origin, uint32_t* position) {
    auto file = fake.open_files.find(handle);
    if (file == fake.open_files.end()) return 0;
    uint32_t size = static_cast<uint32_t>(fake.files[file->second.name].size());
    // Offsets are unsigned, so a step back from the end relies on wrap-around: size 100 with
    // offset FFFFFFF6h gives 90. Other origins fail and leave *position alone.
    if (origin == SEEK_FROM_START) file->second.position = offset;
    else if (origin == SEEK_FROM_END) file->second.position = size + offset;
    else return 0;
    *position = file->second.position;
    return 1;
}

int16_t dos_close(uint16_t handle) {
    fake.open_files.erase(handle);
    // Success depends on the handle having come from dos_open and not being closed yet, so a
    // second close gives 0.
    return open_names.erase(handle) ? 1 : 0;
}

uint16_t dos_device_info(uint16_t handle) {
    auto it = fake.device_info.find(handle);
    return it == fake.device_info.end() ? 0 : it->second;
}

// Answers by the name the handle was opened under, so a handle that did not come from dos_open,
// such as standard output, gets 0.
int16_t dos_ioctl_query(uint16_t handle, uint8_t, uint8_t) {
    auto it = open_names.find(handle);
    return it != open_names.end() && fake.ioctl_query_ok.count(it->second) ? 1 : 0;
}

uint8_t dos_major_version() { return fake.major_version; }
uint16_t dos_true_version() { return fake.true_version; }
int16_t dos_key_available() { return fake.keys.empty() ? 0 : 1; }

uint8_t dos_read_key() {
    if (fake.keys.empty()) throw fake_exit{0xFF};  // a stall: no key will ever come
    uint8_t k = fake.keys.front();
    fake.keys.pop_front();
    return k;
}

int16_t dos_find_first(const char* path, uint16_t) { return fake.existing_files.count(upper(path)) ? 1 : 0; }

int16_t dos_exec(const char* path, const char* argument) { return run_child(path, path, argument); }

int16_t dos_exec_along_path(const char* name, const char* argument) {
    // Children are looked up by the bare file name here, but by the full path in dos_exec; execs
    // keeps the name as passed in both cases.
    return run_child(base_name(name), name, argument);
}

uint8_t dos_child_return_code() { return fake.child_code; }

// The exception unwinds to the test instead of ending the test program.
void dos_exit(uint8_t code) { throw fake_exit{code}; }

void dos_copy_command_tail(char* dest, uint16_t length) {
    std::string area = fake.command_tail_area;
    // Grown to at least length bytes first, so the copy below cannot read past the string.
    area.resize(std::max<size_t>(area.size(), length), '\0');
    memcpy(dest, area.data(), length);
}

void dos_parent_block_name(char dest[8]) {
    std::string name = fake.parent_name;
    // Pads a short name with zeros and cuts a long one; a name of 8 characters gets no terminator.
    name.resize(8, '\0');
    memcpy(dest, name.data(), 8);
}

void dos_set_own_block_name(const char name[8]) { fake.own_name.assign(name, 8); }

int16_t dos_get_env(const char* name, char* dest, uint16_t capacity) {
    auto it = fake.env.find(name);
    if (it == fake.env.end()) return 0;
    // One byte is kept for the terminator: capacity 4 turns ABCDE into ABC and still reports
    // success. The capacity must be at least 1.
    size_t n = std::min<size_t>(it->second.size(), capacity - 1u);
    memcpy(dest, it->second.data(), n);
    dest[n] = '\0';
    return 1;
}

int16_t dos_env_text(const char* name, far_text* value) {
    // The far text will point at the string inside env itself, so the entry must stay unchanged
    // while the text is in use.
    auto it = fake.env.find(name);
    if (it == fake.env.end()) return 0;
    // DOS strings end at their first zero byte.
    *value = far_text_at(it->second.c_str(), strlen(it->second.c_str()));
    return 1;
}

int16_t dos_program_path_bytes(char* dest, uint16_t length) {
    if (!fake.program_path_available) return 0;
    std::string bytes = fake.program_path;
    bytes.resize(std::max<size_t>(bytes.size(), length), '\0');
    memcpy(dest, bytes.data(), length);
    return 1;
}

// BIOS

uint8_t bios_video_mode() { return fake.video_mode; }
uint8_t bios_screen_columns() { return fake.columns; }
int16_t bios_ega_present() { return fake.ega ? 1 : 0; }
uint8_t bios_rows_minus_one() { return fake.rows_minus_one; }
uint8_t bios_attribute_at_cursor() { return fake.attribute_at_cursor; }

void bios_get_cursor(uint8_t* row, uint8_t* column) {
    *row = fake.cursor_row;
    *column = fake.cursor_column;
}

void bios_set_cursor(uint8_t row, uint8_t column) {
    fake.cursor_row = row;
    fake.cursor_column = column;
}

void bios_write_char_attr(uint8_t ch, uint8_t attribute) {
    // screen_cells keeps every write in order, screen only the latest per position. The cursor
    // stays put, so callers must move it themselves.
    fake.screen_cells.push_back({ch, attribute});
    fake.screen[{fake.cursor_row, fake.cursor_column}] = {ch, attribute};
}

namespace {
// The teletype's line feed: one row down, or the whole screen one row up at the bottom row.
void teletype_line_feed() {
    if (fake.cursor_row < fake.rows_minus_one) {
        ++fake.cursor_row;
        return;
    }
    std::map<std::pair<uint8_t, uint8_t>, std::pair<uint8_t, uint8_t>> scrolled;
    // Row 0 drops out and the new bottom row has no entries, which stands for empty cells.
    for (const auto& [at, cell] : fake.screen)
        if (at.first > 0) scrolled[{static_cast<uint8_t>(at.first - 1), at.second}] = cell;
    fake.screen = scrolled;
    ++fake.scrolls;
}
}  // namespace

void bios_teletype(uint8_t ch) {
    fake.teletype.push_back(static_cast<char>(ch));
    if (ch == '\r') {
        fake.cursor_column = 0;
    } else if (ch == '\n') {
        teletype_line_feed();
    } else {
        fake.screen[{fake.cursor_row, fake.cursor_column}] = {ch, fake.attribute_at_cursor};
        // With 80 columns, a character in column 79 raises the column to 80, so the cursor goes to
        // column 0 of the next row, scrolling if it was on the last one.
        if (++fake.cursor_column >= fake.columns) {
            fake.cursor_column = 0;
            teletype_line_feed();
        }
    }
}

void speaker_on(uint16_t hertz) {
    fake.speaker_hertz = hertz;
    fake.speaker_is_on = true;
    fake.speaker_on_since = fake.clock_ms;
}

void speaker_off() {
    // The length comes from the simulated clock: on at 100 ms, a delay of 50, then off records a
    // beep of 50 ms. Switching off a silent speaker records nothing.
    if (fake.speaker_is_on) fake.beeps.push_back({fake.speaker_hertz, fake.clock_ms - fake.speaker_on_since});
    fake.speaker_is_on = false;
}

void bios_delay_ms(uint16_t milliseconds) { fake.clock_ms += milliseconds; }

// far

seg_off data_far_pointer(const void* p) {
    // The offset is the low 16 bits of the host address, so one object gets the same offset each
    // time.
    seg_off far = {static_cast<uint16_t>(reinterpret_cast<uintptr_t>(p)), FAKE_DATA_SEGMENT};
    fake.far_pointers[far.off] = p;
    return far;
}

// The length is given as unknown, so far_text_byte's limit cannot trip and the text must carry its
// own terminator.
far_text near_far_text(const char* text) { return far_text_at(text, SIZE_MAX); }

uint8_t far_text_byte(seg_off at) {
    auto it = fake.far_texts.find(at.seg);
    if (it == fake.far_texts.end()) {
        fprintf(stderr, "fake platform: far text read at %04X:%04X, where no text was handed out\n", at.seg, at.off);
        abort();
    }
    // An offset equal to the length is allowed because it reads the terminator: for a text of 3
    // bytes, 0 to 3 pass and 4 aborts.
    if (at.off > it->second.length) {
        fprintf(stderr, "fake platform: far text read at offset %u, behind the NUL at %zu\n", at.off, it->second.length);
        abort();
    }
    return static_cast<uint8_t>(it->second.bytes[at.off]);
}

void far_call_with_dx(seg_off target, const void* ds_dx_data) {
    // Copies up to the first zero byte, so the piece must be terminated, and the record survives
    // reuse of the caller's buffer.
    fake.callback_pieces.emplace_back(static_cast<const char*>(ds_dx_data));
    fake.callback_targets.emplace_back(target.seg, target.off);
}
