// A scripted USB bus behind PRINTDRV's INT 14h seam (printdrv/usb_gate.h): hosts, devices with
// their configuration descriptors, printers that take, refuse, stall, answer in packets or go
// away, and a note of everything a real device or host driver would not allow (a data stage past
// a buffer, a data toggle out of step, a packet larger than the room left).
#ifndef TESTS_UNIT_PRINTDRV_FAKE_BUS_H
#define TESTS_UNIT_PRINTDRV_FAKE_BUS_H

#include <stdint.h>

#include <deque>
#include <string>
#include <vector>

#include "frame/far.h"

// Descriptor bytes, for the tests to build configurations with.
std::vector<uint8_t> endpoint_bytes(uint8_t address, uint8_t attributes, uint16_t packet);
std::vector<uint8_t> interface_bytes(uint8_t number, uint8_t setting, uint8_t cls, uint8_t protocol,
                                          const std::vector<std::vector<uint8_t>>& endpoints);
// A configuration descriptor (value 1) around the interface descriptors, wTotalLength counted.
std::vector<uint8_t> configuration_bytes(const std::vector<std::vector<uint8_t>>& interfaces, uint8_t value = 1);
// Interface `number`, setting 0, a printer of `protocol` with bulk OUT 01h and (protocol 2) bulk IN 82h.
std::vector<uint8_t> printer_interface(uint8_t number = 0, uint8_t protocol = 2, uint16_t packet = 64, uint8_t setting = 0);

struct fake_device {
    uint8_t host = 0;
    uint8_t address = 2;
    uint8_t device_class = 0;
    uint8_t configuration_value = 1;      // in use, as function 67 tells it
    uint16_t status_flags = 0;            // function 67's BX bits beside the configuration
    uint16_t vendor = 0x03F0, product = 0x0001;
    std::vector<uint8_t> configuration = configuration_bytes({printer_interface()});
    std::vector<uint8_t> device_id;       // GET_DEVICE_ID's bytes; empty: a STALL
    uint8_t port_status = 0x18;           // GET_PORT_STATUS: Select, Not Error
    bool port_status_stalls = false;
    uint8_t settings[16] = {};            // each interface's setting, as SET_INTERFACE left it
    bool set_interface_stalls = false;
    // Bulk OUT: bytes it still takes before it NAKs (the host driver's time-out then ends the
    // transfer); STALL instead when out_stalls.
    uint32_t out_room = 1 << 20;
    bool out_stalls = false;
    bool out_halted = false;
    std::vector<uint8_t> received;
    // Bulk IN: each answer goes out in packets; one that ends on a whole packet ends with a
    // zero-length packet; with no answer waiting it NAKs.
    std::deque<std::vector<uint8_t>> answers;
    bool in_stalls = false;
    uint32_t in_packet_ms = 1;            // how long each IN packet takes to come
    bool in_halted = false;
    uint8_t out_toggle = 0, in_toggle = 0;
    bool gone = false;                    // no handshake at all
};

struct fake_bus_state {
    std::vector<uint8_t> hosts{0};
    std::vector<fake_device> devices;
    bool has_transfers = true;
    bool driver_present = true;           // the installation check answers
    uint16_t cx_overstated = 0;           // added to CX of every transfer's answer: a host driver that lies
    std::vector<std::string> requests;    // "23 02 0000 0000 0000" per control request; "OUT 01 5" / "IN 82 64" per bulk
    std::vector<std::string> faults;
    uint32_t time_out_ms_total = 0;       // the waits of the transfers that timed out
    uint32_t clock_ms = 0;                // the BIOS clock: each transfer's time (a packet 1 ms, a wait its time-out)
};
extern fake_bus_state fake_bus;

// A buffer of the caller's (DS:BX of an INT 17h call), checked against its length by every data stage.
seg_off fake_caller_buffer(std::vector<uint8_t>& bytes);
// Forgets the caller's buffers and PRINTDRV's own that the bus knows; a fresh bus.
void fake_bus_reset();
fake_device* fake_find(uint8_t host, uint8_t address);

#endif
