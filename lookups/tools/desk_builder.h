// The making of LEXIDESK.DAT from LEXIDESK's tables.
#ifndef LOOKUPS_TOOLS_DESK_BUILDER_H
#define LOOKUPS_TOOLS_DESK_BUILDER_H

#include <cstdint>
#include <span>
#include <stdexcept>
#include <vector>

#include "lookups/tools/desk_tables.h"

namespace desk_builder {

// The file's bytes: one section per class that the table lists (its entries in table order), then
// the driver errors and the status bits. Throws std::runtime_error when a class lacks its class
// entry, a text is empty or holds a control character, or a section outgrows DESK_SECTION_LIMIT.
std::vector<uint8_t> build_desk(std::span<const desk_tables::class_entry> classes,
                                std::span<const desk_tables::code_text> driver_errors,
                                std::span<const desk_tables::code_text> td_status_bits);

// The file that the build ships, from the tables of desk_tables.
std::vector<uint8_t> build_shipped_desk();

}  // namespace desk_builder

#endif
