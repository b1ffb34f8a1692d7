// Reads the machine file's "printer_driver" section into the printer ports model, and the registry
// of printer kinds that an "attached" object names.
#ifndef PCSIM_DEVICES_PRINTER_CONFIG_H
#define PCSIM_DEVICES_PRINTER_CONFIG_H

#include <cstdint>
#include <functional>
#include <memory>

#include <nlohmann/json.hpp>

#include "pcsim/devices/attached_printer.h"
#include "pcsim/devices/field_reader.h"
#include "pcsim/devices/printer_ports.h"

namespace pcsim::devices {

// Throws config_error naming the first wrong field; never returns a half-read model.
printer_driver_model read_printer_driver(const nlohmann::json& section);

// Builds the printer once the port's "status" byte is read (READY unless the machine file says otherwise).
using printer_builder = std::function<std::unique_ptr<attached_printer>(uint8_t status)>;
// Reads one "attached" object of a kind ("kind" is already read): every member it knows, throwing
// config_error for a wrong one. The caller refuses the members left unread.
using printer_kind_reader = std::function<printer_builder(field_reader& attached)>;

// Adds a printer kind beside the built-in "device_id_only" and "epson". Use a file-scope object,
// outside pcsim/devices/ when the printer does host I/O:
//   static const pcsim::devices::printer_kind_registration reg{"host", &read_host_printer};
struct printer_kind_registration {
    printer_kind_registration(const char* kind, printer_kind_reader reader);
};

}  // namespace pcsim::devices

#endif
