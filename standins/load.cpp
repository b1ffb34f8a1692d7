// The load of a stand-in: reads and checks its description, hooks its vectors, frees its
// environment and stays resident with only the resident part and the description; or, with /U,
// takes a resident copy out again.
#include "standins/load.h"

#include <stddef.h>

#include "frame/dos.h"
#include "frame/platform/dos_layout.h"
#include "frame/platform/machine.h"
#include "resident/install.h"
#include "resident/load_text.h"
#include "resident/resident.h"
#include "standins/description.h"
#include "standins/resident.h"

namespace {

constexpr uint16_t PARAGRAPH = 16;
// Counted in paragraphs: 1000h times 16 bytes is 65536.
constexpr uint16_t SEGMENT_PARAGRAPHS = 0x1000;    // the load uses the whole 64 KiB segment
// One byte more than the longest tail, for the CR that split_tail puts behind it as a stop.
constexpr uint16_t TAIL_BUFFER = PSP_COMMAND_TAIL_CAPACITY + 1;
constexpr uint8_t CR = 0x0D;

char tail[TAIL_BUFFER];
// The file as it is read and checked: a description longer than this is refused, as the tool
// that writes them refuses to (standins/description.h).
uint8_t description_buffer[DESCRIPTION_LENGTH_MAX];

void say(const standin_program& p, uint16_t handle, const char* text) {
    load_put(handle, p.name);
    load_put(handle, ": ");
    load_put(handle, text);
    load_put(handle, "\r\n");
}

// Hands the code back so that a caller can report and return in one statement. The second line
// appears only for LOAD_REFUSED; a usage or residence error says nothing about installing.
uint8_t refuse(const standin_program& p, uint8_t code, const char* why) {
    say(p, STDERR_HANDLE, why);
    if (code == LOAD_REFUSED) say(p, STDERR_HANDLE, "nothing installed.");
    return code;
}

// The words of the command tail, NUL-terminated in place; gives their number (at most 2 kept).
uint16_t split_tail(char* words[2]) {
    dos_copy_command_tail(tail, PSP_COMMAND_TAIL_CAPACITY);
    // A tail that fills the whole buffer still ends here, so the scanning loops below cannot run
    // past it.
    tail[PSP_COMMAND_TAIL_CAPACITY] = CR;
    uint16_t count = 0;
    char* p = tail;
    for (;;) {
        while (*p == ' ' || *p == '\t') ++p;
        if (*p == CR || *p == 0) break;
        // Further words are counted but not stored: "A B C" gives 3, which the caller can tell
        // from a valid single argument.
        if (count < 2) words[count] = p;
        ++count;
        while (*p != ' ' && *p != '\t' && *p != CR && *p != 0) ++p;
        // The delimiter is saved before the NUL replaces it, since it decides whether the tail
        // ends here or more words may follow.
        const char end = *p;
        *p = 0;
        if (end == CR || end == 0) break;
        // Steps over the NUL just written; otherwise the next round would take it for the end of
        // the tail.
        ++p;
    }
    return count;
}

// "/U" or "/u" for `letter` 'U'.
int16_t is_switch(const char* word, char letter) {
    return word[0] == '/' && (word[1] == letter || word[1] == letter - 'A' + 'a') && word[2] == 0;
}

void show_usage(const standin_program& p, uint16_t handle) {
    load_put(handle, "Usage: ");
    load_put(handle, p.name);
    load_put(handle, " FILE.DSC   loads the description and stays resident\r\n       ");
    load_put(handle, p.name);
    load_put(handle, " /U         removes the resident copy\r\n");
}

uint8_t remove_copy(const standin_program& p) {
    const uint16_t copy = resident_find_copy(p.vectors, p.vector_count);
    if (copy == 0) return refuse(p, LOAD_RESIDENCE, "not resident, nothing to remove.");
    if (resident_remove(copy, p.vectors, p.vector_count) == resident_vectors_taken) {
        return refuse(p, LOAD_RESIDENCE, "another program has hooked its vectors since: not removed.");
    }
    say(p, STDOUT_HANDLE, "removed from memory.");
    return LOAD_DONE;
}

// The file whole in the load buffer, or 0 with the reason.
int16_t read_description(const char* path, description_file* file, const char** why) {
    uint16_t handle;
    if (!dos_open(path, OPEN_READ_ONLY, &handle)) {
        *why = "cannot open the description file.";
        return 0;
    }
    const uint16_t room = sizeof description_buffer;
    uint16_t length = 0;
    for (;;) {
        const uint16_t n = dos_read(handle, description_buffer + length, room - length);
        if (n == 0) break;
        length = static_cast<uint16_t>(length + n);
        if (length == room) break;
    }
    uint8_t extra;
    const bool too_long = length == room && dos_read(handle, &extra, 1) != 0;
    dos_close(handle);
    if (too_long) {
        *why = "the description file is too large.";
        return 0;
    }
    file->bytes = description_buffer;
    file->length = length;
    return 1;
}

// The sum wraps at 16 bits: 300 bytes of FFh add up to 76500 and give 10964. The field's own two
// bytes are skipped because they hold the result.
uint16_t checksum_of(const description_file& file) {
    uint16_t sum = 0;
    for (uint16_t i = 0; i < file.length; ++i) {
        if (i != offsetof(description_header, checksum) && i != offsetof(description_header, checksum) + 1) {
            sum = static_cast<uint16_t>(sum + file.bytes[i]);
        }
    }
    return sum;
}

// The header's checks, in the order a reader meets them; 0 with the reason.
int16_t check_header(const standin_program& p, const description_file& file, const char** why) {
    const auto* h = reinterpret_cast<const description_header*>(file.bytes);
    if (file.length < sizeof(description_header)) {
        *why = "the description file is truncated: shorter than its header.";
        return 0;
    }
    for (uint16_t i = 0; i < sizeof DESCRIPTION_MAGIC; ++i) {
        if (h->magic[i] != DESCRIPTION_MAGIC[i]) {
            *why = "not a machine description file (wrong magic bytes).";
            return 0;
        }
    }
    if (h->version != DESCRIPTION_VERSION) {
        *why = "the description has another format version than 1.";
        return 0;
    }
    if (h->kind != p.kind) {
        *why = p.kind == KIND_USB_HOST ? "this description is not for the USB host driver."
                                       : "this description is not for the printer driver.";
        return 0;
    }
    if (file.length < h->length) {
        *why = "the description file is truncated: shorter than its length field.";
        return 0;
    }
    if (file.length > h->length) {
        *why = "the description file is longer than its length field.";
        return 0;
    }
    if (checksum_of(file) != h->checksum) {
        *why = "the description is damaged: its checksum does not match.";
        return 0;
    }
    if (h->reserved != 0) {
        *why = "the description's reserved header bytes are not 0.";
        return 0;
    }
    return 1;
}

[[noreturn]] void stay_resident(const standin_program& p, const description_file& file) {
    const uint32_t kept = reinterpret_cast<uintptr_t>(__resident_end) + file.length;
    const uint16_t paragraphs = static_cast<uint16_t>((kept + PARAGRAPH - 1) / PARAGRAPH);
    load_put(STDOUT_HANDLE, p.name);
    load_put(STDOUT_HANDLE, ": ");
    load_put(STDOUT_HANDLE, p.title);
    load_put(STDOUT_HANDLE, " stand-in installed, ");
    load_put_number(STDOUT_HANDLE, static_cast<uint16_t>(paragraphs * PARAGRAPH), 10, 1);
    load_put(STDOUT_HANDLE, " bytes resident.\r\n");
    // The resident part uses no handles. Those the load inherited (the console, a file its output was
    // redirected to) are closed: left open, each load would hold a system file table entry until the
    // next boot, and after a few loads (FILES=20) no program could open a file any more.
    for (uint16_t handle = 0; handle < sizeof(psp_layout::handle_table); ++handle) dos_close(handle);

    resident_install(p.vectors, p.vector_count);
    resident_move_and_keep(file.bytes, file.length, paragraphs);
}

}  // namespace

int16_t description_holds(const description_file& file, uint16_t offset, uint32_t count, uint16_t size) {
    return static_cast<uint32_t>(offset) + count * size <= file.length;
}

int16_t description_holds_string(const description_file& file, uint16_t offset) {
    if (offset == 0) return 1;
    if (!description_holds(file, offset, 1, sizeof(uint16_t))) return 0;
    const uint16_t count = static_cast<uint16_t>(file.bytes[offset] | file.bytes[offset + 1] << 8);
    return description_holds(file, static_cast<uint16_t>(offset + 2), count, 1);
}

uint8_t standin_main(const standin_program& p) {
    char* words[2];
    const uint16_t count = split_tail(words);
    if (count != 1) {
        say(p, STDERR_HANDLE, count == 0 ? "no description file named." : "one argument only.");
        show_usage(p, STDERR_HANDLE);
        return LOAD_USAGE;
    }
    if (words[0][0] == '/' && words[0][1] == '?' && words[0][2] == 0) {
        load_put(STDOUT_HANDLE, p.name);
        load_put(STDOUT_HANDLE, ": stands in for the ");
        load_put(STDOUT_HANDLE, p.title);
        load_put(STDOUT_HANDLE, ", answering from a machine description.\r\n");
        show_usage(p, STDOUT_HANDLE);
        return LOAD_DONE;
    }
    if (is_switch(words[0], 'U')) return remove_copy(p);
    if (resident_find_copy(p.vectors, p.vector_count) != 0) return refuse(p, LOAD_RESIDENCE, "already resident; remove it first with /U.");
    const uint16_t own_top = far_peek16(seg_off{offsetof(psp_layout, memory_top), machine_own_segment()});
    if (static_cast<uint16_t>(own_top - machine_own_segment()) < SEGMENT_PARAGRAPHS) {
        return refuse(p, LOAD_REFUSED, "not enough memory to load the description (64 KiB needed).");
    }
    description_file file;
    const char* why = nullptr;
    if (!read_description(words[0], &file, &why) || !check_header(p, file, &why) || !p.check_body(file, &why)) {
        return refuse(p, LOAD_REFUSED, why);
    }
    stay_resident(p, file);
}
