// UHCI host controllers: take-over from the BIOS, reset, schedule, root ports, transfers.
#ifndef HOSTDRV_PLATFORM_UHCI_H
#define HOSTDRV_PLATFORM_UHCI_H

#include <stdint.h>

#include "hostdrv/usb_host.h"

// The controller's legacy support register in PCI configuration space, and the bits by which a
// BIOS traps the keyboard ports or takes the controller's interrupt into system management mode.
constexpr uint8_t UHCI_LEGACY_SUPPORT = 0xC0;
constexpr uint16_t LEGACY_BIOS_BITS = 0x00BF;
// Written to end legacy support: the status bits cleared, traps, SMI and PIRQ routing off.
constexpr uint16_t LEGACY_RELEASED = 0x8F00;

struct uhci_controller {
    uint16_t io_base;
};

// 1 when the BIOS is using the controller: legacy support active, or the controller running a
// schedule (a BIOS that drives a USB keyboard or disk polls it so). `io_decoded`: the controller's
// PCI command register has its I/O space on; when off, nothing can have run it.
int uhci_in_use_by_bios(const uhci_controller& c, uint16_t legacy_support, bool io_decoded);
// Resets the controller and starts it on the load's own schedule; gives its root port count,
// 0 when it does not come out of its reset.
uint8_t uhci_start(uhci_controller& c);
// Moves a started controller from the schedule of its enumeration to the idle one, so that the
// next controller can be enumerated on the first.
void uhci_park(uhci_controller& c);
// Empties the transfers' queue heads (uhci_pool), before a controller first runs on them.
void uhci_clear_schedule();
// The frame list entry that leads to the transfers' queue heads, for every entry of a frame list
// on which a controller takes transfers.
uint32_t uhci_schedule_entry();
// From the load's last step on, every controller runs on the one resident frame list: each
// transfer then pauses the other controllers. Called on the load's copy of the descriptors,
// before the last step moves them.
void uhci_share_frame_list();
// Stops the controller (for /U).
void uhci_stop(uint16_t io_base);

// 1 when the load's schedule (two frame lists on 4 KiB boundaries and the descriptors) fits
// into `free_bytes` of free memory.
int uhci_schedule_fits(uint32_t free_bytes);

extern const usb_host_ops UHCI_OPS;
extern const usb_transfer_ops UHCI_TRANSFERS;   // resident

#endif
