// The keyword table: each letter's keywords before any keyword that begins them.
#include "pluglist/options.h"

#include <stddef.h>

namespace {
// Within a letter the keywords stand in descending order of their upper-cased forms, so the
// first match is never a shorter keyword that a longer one begins with.
constexpr char READABLE_TABLE[] =
    "OptionAliases\0A\0"
    "OptionAlias\0A\0"
    "NewTbl\0N\0"
    "NewTable\0N\0"
    "NewDvcTbl\0N\0"
    "NewDvcTable\0N\0"
    "NewDvcNotifyTbl\0N\0"
    "NewDvcNotifyTable\0N\0"
    "NewDvcNotify\0N\0"
    "NewDvcNotificationTbl\0N\0"
    "NewDvcNotificationTable\0N\0"
    "NewDvcNotification\0N\0"
    "NewDeviceTbl\0N\0"
    "NewDeviceTable\0N\0"
    "NewDeviceNotifyTbl\0N\0"
    "NewDeviceNotifyTable\0N\0"
    "NewDeviceNotify\0N\0"
    "NewDeviceNotificationTbl\0N\0"
    "NewDeviceNotificationTable\0N\0"
    "NewDeviceNotification\0N\0"
    "New\0N\0"
    "Help\0?\0"
    "H\0?\0"
    "ErrorLvlTbl\0V\0"
    "ErrorLvlTable\0V\0"
    "ErrorLvls\0V\0"
    "ErrorLvl\0V\0"
    "ErrorLevelTbl\0V\0"
    "ErrorLevelTable\0V\0"
    "ErrorLevels\0V\0"
    "ErrorLevel\0V\0"
    "ErrLvlTbl\0V\0"
    "ErrLvlTable\0V\0"
    "ErrLvls\0V\0"
    "ErrLvl\0V\0"
    "ErrLevelTbl\0V\0"
    "ErrLevelTable\0V\0"
    "ErrLevels\0V\0"
    "ErrLevel\0V\0"
    "ErLvlTbl\0V\0"
    "ErLvlTable\0V\0"
    "ErLvls\0V\0"
    "ErLvl\0V\0"
    "ErLevelTbl\0V\0"
    "ErLevelTable\0V\0"
    "ErLevels\0V\0"
    "ErLevel\0V\0"
    "CommandLineAliases\0A\0"
    "CommandLineAlias\0A\0"
    "CmdLineAliases\0A\0"
    "CmdLineAlias\0A\0"
    "Aliases\0A\0"
    "Alias\0A\0"
    "";  // the empty keyword that ends the table

constexpr uint16_t count_entries(const char* entry) {
    uint16_t count = 0;
    while (*entry) {
        while (*entry) ++entry;
        entry += 3;  // the keyword's NUL, the letter and its NUL
        ++count;
    }
    return count;
}
static_assert(count_entries(READABLE_TABLE) == KEYWORD_COUNT);

// Most keywords begin as the keyword before them does ("NewDvcNotifyTbl" after "NewDvcTable"),
// and every byte of the program is read from disk at each run. So the program holds the table
// front-coded, made when compiled from the readable table above: per entry the number of
// leading characters shared with the keyword before, the rest of the keyword, its NUL and the
// letter. The table itself is rebuilt from it at start-up, in the format that lookup_keyword
// and the alias screen read.
consteval size_t shared_length(const char* previous, const char* keyword) {
    size_t n = 0;
    while (previous[n] != '\0' && previous[n] == keyword[n]) ++n;
    return n;
}

template <size_t N>
struct front_coded {
    char bytes[N];
};

// With `out` 0 it only counts the bytes.
consteval size_t front_code(const char* table, char* out) {
    size_t size = 0;
    const char* previous = "";
    for (const char* entry = table; *entry != '\0';) {
        size_t shared = shared_length(previous, entry);
        if (out) out[size] = static_cast<char>(shared);
        ++size;
        size_t length = 0;
        while (entry[length] != '\0') ++length;
        for (size_t i = shared; i <= length; ++i, ++size)
            if (out) out[size] = entry[i];
        if (out) out[size] = entry[length + 1];  // the letter
        ++size;
        previous = entry;
        entry += length + 3;
    }
    return size;
}

template <size_t N>
consteval front_coded<N> front_coded_table(const char* table) {
    front_coded<N> coded{};
    front_code(table, coded.bytes);
    return coded;
}

constexpr auto FRONT_CODED = front_coded_table<front_code(READABLE_TABLE, nullptr)>(READABLE_TABLE);

void rebuild_keyword_table() {
    const char* in = FRONT_CODED.bytes;
    char* out = keyword_table;
    const char* previous = keyword_table;
    for (uint16_t entry = 0; entry < KEYWORD_COUNT; ++entry) {
        const char* keyword = out;
        for (uint8_t shared = static_cast<uint8_t>(*in++); shared > 0; --shared) *out++ = *previous++;
        while ((*out++ = *in++) != '\0') {
        }
        *out++ = *in++;  // the letter
        *out++ = '\0';
        previous = keyword;
    }
    *out = '\0';  // the empty keyword that ends the table
}

// Rebuilt before main runs, so every reader (the scanner, the alias screen, the tests) finds it.
const struct keyword_table_builder {
    keyword_table_builder() { rebuild_keyword_table(); }
} build_at_start;
}  // namespace

char keyword_table[sizeof READABLE_TABLE];
