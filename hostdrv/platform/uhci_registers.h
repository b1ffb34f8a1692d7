// A UHCI controller's registers and the memory structures it reads (frame list entries, queue
// heads, transfer descriptors), for its two halves: the take-over and root ports (uhci.cpp) and
// the transfers (uhci_transfer.cpp).
#ifndef HOSTDRV_PLATFORM_UHCI_REGISTERS_H
#define HOSTDRV_PLATFORM_UHCI_REGISTERS_H

#include <stdint.h>

#include "hostdrv/platform/uhci.h"
#include "hostdrv/transfer_rounds.h"

// Registers, from the I/O base.
constexpr uint16_t USBCMD = 0x00;
constexpr uint16_t USBSTS = 0x02;
constexpr uint16_t USBINTR = 0x04;
constexpr uint16_t FRNUM = 0x06;
constexpr uint16_t FRBASEADD = 0x08;
constexpr uint16_t PORTSC1 = 0x10;

constexpr uint16_t CMD_RUN = 0x0001;
constexpr uint16_t CMD_HOST_RESET = 0x0002;
constexpr uint16_t CMD_GLOBAL_RESET = 0x0004;
constexpr uint16_t CMD_CONFIGURED = 0x0040;
constexpr uint16_t CMD_MAX_PACKET_64 = 0x0080;
constexpr uint16_t STS_HALTED = 0x0020;
constexpr uint16_t STS_ALL = 0x003F;

constexpr uint32_t LINK_TERMINATE = 0x1;
constexpr uint32_t LINK_QUEUE_HEAD = 0x2;
constexpr uint32_t LINK_DEPTH_FIRST = 0x4;

constexpr uint16_t FRAMES = 1024;
constexpr uint16_t FRAME_MASK = 0x07FF;
constexpr uint32_t READS_PER_FRAME_MAX = 20000;  // a stopped frame counter still ends a wait
constexpr uint32_t READS_MAX = 100000;

// A transfer descriptor, its control and status and its token each in the parts that the driver
// writes and reads on their own.
struct __attribute__((packed, aligned(16))) transfer_descriptor {
    uint32_t link;             // 00h next TD or QH, LINK_ bits
    uint16_t actual;           // 04h bits 10-0: the bytes moved less 1 (7FFh: none)
    uint8_t status;            // 06h TD_STATUS_ bits
    uint8_t control;           // 07h TD_CONTROL_ bits
    uint16_t token_low;        // 08h PID, device address, bit 0 of the endpoint
    uint16_t token_high;       // 0Ah bits 3-1 of the endpoint, data toggle, maximum length less 1
    uint32_t buffer;           // 0Ch physical address
};
static_assert(sizeof(transfer_descriptor) == 16);

struct __attribute__((packed, aligned(16))) queue_head {
    uint32_t head;             // 00h next QH
    uint32_t element;          // 04h first TD still to run
    uint32_t unused[2];        // 08h
};
static_assert(sizeof(queue_head) == 16);

// The transfers' descriptors: the anchor, which every entry of a frame list that takes transfers
// leads to, and the queue head and descriptors of one round, hung behind the anchor while it runs.
struct __attribute__((packed, aligned(16))) uhci_descriptors {
    queue_head anchor;                    // 00h
    queue_head round;                     // 10h
    transfer_descriptor tds[ROUND_SLOTS]; // 20h
    usb_setup setup;                      // the setup stage's bytes
    uint8_t shared;                       // 1 once every controller runs on the resident frame list
};

// Where they are: the load's memory while it enumerates, the resident place from its last step on.
extern uhci_descriptors* uhci_pool;

// Physical address of the program's own memory (segment x 16 + offset).
uint32_t uhci_physical(const volatile void* p);
uint16_t uhci_read16(const uhci_controller& c, uint16_t reg);
void uhci_write16(const uhci_controller& c, uint16_t reg, uint16_t v);
// Waits `ms` milliseconds by the controller's frame counter.
void uhci_wait_frames(const uhci_controller& c, uint16_t ms);
// 1 when a stopped controller has halted at the end of its frame (bounded).
int uhci_wait_halted(const uhci_controller& c);

#endif
