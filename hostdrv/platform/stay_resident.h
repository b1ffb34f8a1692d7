// The last step of the load (stay_resident.S): the resident frame list, every managed controller
// moved onto it, and the program kept resident.
#ifndef HOSTDRV_PLATFORM_STAY_RESIDENT_H
#define HOSTDRV_PLATFORM_STAY_RESIDENT_H

#include <stdint.h>

#include "hostdrv/bus_table.h"
#include "hostdrv/platform/uhci_registers.h"

// What the resident part keeps outside its image: placed by the load's last step where it fits,
// in the slack in front of the frame list's 4 KiB boundary, else behind the list.
struct __attribute__((aligned(16))) placed_data {
    uhci_descriptors descriptors;
    bus_table table;
};

// Points the table and the transfers' descriptors at `at`.
void use_placed_data(placed_data* at);

// The stack a served call runs on (resident_dispatch in transfer_stack.S), placed beside the frame
// list as the data is.
constexpr uint16_t TRANSFER_STACK_BYTES = 512;
extern "C" uint16_t transfer_stack_top;
extern "C" uint8_t hostdrv_serve();

struct __attribute__((packed)) resident_handover {
    uint32_t frames_physical;  // 00h the resident frame list, 4 KiB-aligned
    uint16_t frames;           // 04h its offset in the program's segment
    uint16_t paragraphs;       // 06h kept from the PSP on
    uint16_t count;            // 08h controllers
    uint16_t io_bases[HOSTS_MAX]; // 0Ah
    uint32_t frame_entry;      // 1Ah every entry of the list: the transfers' queue head
    uint16_t data_from;        // 1Eh the placed data as the load filled it
    uint16_t data_to;          // 20h its resident place
    uint16_t data_bytes;       // 22h
};
static_assert(__builtin_offsetof(resident_handover, io_bases) == 0x0A, "stay_resident.S reads these offsets");
static_assert(__builtin_offsetof(resident_handover, frame_entry) == 0x1A, "stay_resident.S reads these offsets");
static_assert(__builtin_offsetof(resident_handover, data_bytes) == 0x22, "stay_resident.S reads these offsets");


// The load's INT 23h handler: Ctrl-C and Ctrl-Break are ignored until the load ends.
extern "C" void hostdrv_ignore_break();

// Moves the placed data to its resident place and fills the frame list (both over the load code,
// which is done with) with the entry that leads to the transfers' queue head, stops each
// controller, points
// it at the list, starts it again, and keeps `paragraphs` resident. Does not return.
extern "C" [[noreturn]] void hostdrv_stay_resident(const resident_handover* h);

#endif
