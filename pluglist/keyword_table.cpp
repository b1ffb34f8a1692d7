// The keyword table: each letter's keywords before any keyword that begins them.
#include "pluglist/options.h"

// Within a letter the keywords stand in descending order of their upper-cased forms, so the
// first match is never a shorter keyword that a longer one begins with.
constexpr char keyword_table[] =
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

namespace {
constexpr uint16_t count_entries(const char* entry) {
    uint16_t count = 0;
    while (*entry) {
        while (*entry) ++entry;
        entry += 3;  // the keyword's NUL, the letter and its NUL
        ++count;
    }
    return count;
}
}  // namespace
static_assert(count_entries(keyword_table) == KEYWORD_COUNT);
