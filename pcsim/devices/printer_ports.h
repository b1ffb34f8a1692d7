// The ports LPT1-LPT9 behind the simulated printer driver and the answers of the extended printer
// functions; what is attached to a port answers through attached_printer.h.
#ifndef PCSIM_DEVICES_PRINTER_PORTS_H
#define PCSIM_DEVICES_PRINTER_PORTS_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "pcsim/devices/attached_printer.h"

namespace pcsim::devices {

constexpr uint16_t XPS_FUNCTION_TEST = 0x1B00;       // installation check (DX=FFFFh) and port test
constexpr uint16_t XPS_FUNCTION_DEVICE_ID = 0x1B20;
constexpr uint16_t XPS_FUNCTION_WRITE = 0x1B21;
constexpr uint16_t XPS_FUNCTION_READ = 0x1B22;
constexpr uint8_t XPS_STATUS_FUNCTION = 0x02;        // AH=02h, the BIOS printer status
constexpr uint16_t XPS_SIGNATURE_BX = 0x4C50;
constexpr uint16_t XPS_SIGNATURE_CX = 0x5421;
constexpr uint16_t XPS_ALL_PORTS = 0xFFFF;           // DX of the installation check
constexpr uint8_t XPS_PORT_COUNT = 9;
constexpr uint16_t XPS_IOCTL_QUERY_CX = 0x0560;      // AX=4410h: CH=05h printer category, CL=60h

constexpr size_t XPS_DEVICE_ID_MAX = 0xFFFF;

enum class lpt_open { character, not_character, none };

struct printer_port {
    bool listed = false;                            // the machine file names the port
    bool ioctl = false;                             // the LPTn device answers the IOCTL query
    bool int17 = false;                             // the INT 17h port test answers
    lpt_open open = lpt_open::none;                 // how "LPTn" opens through DOS
    uint8_t empty_status = XPS_STATUS_EMPTY_PORT;   // INT 17h AH=02h answer in AH while nothing is attached
    printer_slot printer;                           // what answers at the other end, if anything
    bool served() const { return ioctl || int17; }
};

struct xps_registers {
    uint16_t ax = 0, bx = 0, cx = 0, dx = 0;
};

struct printer_driver_model {
    std::array<printer_port, XPS_PORT_COUNT> ports;
    bool install_check_answers = true;
    // Replaces registers of the installation check's answer (a driver that answers wrongly).
    std::optional<uint16_t> install_ax, install_bx, install_cx, install_dx;
};

// Installation check: nullopt when the driver does not answer (the call goes on to the BIOS).
std::optional<xps_registers> xps_install_answer(const printer_driver_model& model);
// Port test for DX = `port` (0 to 8 are LPT1-LPT9): AX and BX as returned.
xps_registers xps_port_test(const printer_driver_model& model, uint16_t port);
// AH=02h: the status byte, or nullopt when the port is not known (the BIOS answers).
std::optional<uint8_t> xps_status(printer_driver_model& model, uint16_t port);
xps_transfer xps_device_id(printer_driver_model& model, uint16_t port, uint16_t max);
xps_transfer xps_write(printer_driver_model& model, uint16_t port, const uint8_t* data, uint16_t length);
xps_transfer xps_read(printer_driver_model& model, uint16_t port, uint16_t max);
// AX=4410h on the LPTn device of `port` with CX as given: true = supported.
bool xps_ioctl_query(const printer_driver_model& model, uint16_t port, uint16_t cx);

}  // namespace pcsim::devices

#endif
