// The PC around the controllers, for the load: a millisecond clock, the free memory behind the
// load, and the PCI BIOS.
#ifndef HOSTDRV_PLATFORM_HARDWARE_H
#define HOSTDRV_PLATFORM_HARDWARE_H

#include <stdint.h>

// Waits until the BIOS timer (18.2 ticks a second) has ticked `ticks` times: at least
// (ticks - 1) x 55 ms. For the few waits before a controller runs; the controllers' own frame
// counters time everything else. (Neither the refresh toggle of port 61h, which some PCs flip on
// every read, nor the BIOS's INT 15h AH=86h, which some BIOSes get wrong, is a clock to trust.)
void hardware_wait_ticks(uint16_t ticks);

// The memory behind the load's stack up to the end of its 64 KiB segment, free for the schedule.
void* hardware_free_memory();
uint32_t hardware_free_bytes();

// A PCI function as the PCI BIOS names it: bus, and device << 3 | function.
struct pci_function {
    uint8_t bus;
    uint8_t device_function;
};

// INT 1Ah AX=B101h: 1 and the last bus number when a PCI BIOS answers.
int pci_bios_present(uint8_t* last_bus);
// INT 1Ah AX=B108h, B109h, B10Ch: configuration space reads and a write; 0 when refused.
int pci_read8(pci_function f, uint8_t reg, uint8_t* value);
int pci_read16(pci_function f, uint8_t reg, uint16_t* value);
int pci_write16(pci_function f, uint8_t reg, uint16_t value);

#endif
