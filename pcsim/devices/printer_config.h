// Reads the machine file's "printer_driver" section into the printer ports model.
#ifndef PCSIM_DEVICES_PRINTER_CONFIG_H
#define PCSIM_DEVICES_PRINTER_CONFIG_H

#include <nlohmann/json.hpp>

#include "pcsim/devices/printer_ports.h"

namespace pcsim::devices {

// Throws config_error naming the first wrong field; never returns a half-read model.
printer_driver_model read_printer_driver(const nlohmann::json& section);

}  // namespace pcsim::devices

#endif
