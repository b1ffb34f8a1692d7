// The USB bus of a machine from the text that `lsusb -v` prints, with `lsusb -t` for the topology.
#ifndef PCSIM_IMPORT_LSUSB_TEXT_H
#define PCSIM_IMPORT_LSUSB_TEXT_H

#include <optional>
#include <string>

#include "pcsim/import/bus_import.h"

namespace pcsim::import {

// A text and the name that errors give it ("dump.txt" in "dump.txt:12: ...").
struct named_text {
    std::string name;
    std::string text;
};

// Throws import_error naming the file and line when the text cannot give a whole bus.
bus_import import_lsusb(const named_text& verbose, const std::optional<named_text>& tree);

}  // namespace pcsim::import

#endif
