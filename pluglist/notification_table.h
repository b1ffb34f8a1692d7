// The New Device Notification Table: the driver's table copy listed under a framed heading.
#ifndef PLUGLIST_NOTIFICATION_TABLE_H
#define PLUGLIST_NOTIFICATION_TABLE_H

#include <stdint.h>

constexpr uint16_t NOTIFICATION_ENTRY_COUNT = 128;

// One entry of the driver's table; a notify segment of 0 marks an entry not in use.
struct __attribute__((packed)) notification_entry {
    uint16_t vendor_id;           // 00h
    uint16_t product_id;          // 02h
    uint8_t device_class;         // 04h
    uint8_t device_subclass;      // 05h
    uint8_t device_protocol;      // 06h
    uint8_t interface_class;      // 07h
    uint8_t interface_subclass;   // 08h
    uint8_t interface_protocol;   // 09h
    uint16_t user_packet_id;      // 0Ah
    uint16_t notify_offset;       // 0Ch
    uint16_t notify_segment;      // 0Eh
};
static_assert(sizeof(notification_entry) == 16, "the driver's table has 16-byte entries");
// The six class codes follow one another from 04h to 09h.
static_assert(__builtin_offsetof(notification_entry, device_class) == 0x04);
static_assert(__builtin_offsetof(notification_entry, interface_protocol) == 0x09);
static_assert(__builtin_offsetof(notification_entry, user_packet_id) == 0x0A);
static_assert(__builtin_offsetof(notification_entry, notify_segment) == 0x0E);

constexpr uint16_t NOTIFICATION_TABLE_BYTES = NOTIFICATION_ENTRY_COUNT * sizeof(notification_entry);
static_assert(NOTIFICATION_TABLE_BYTES == 2048);

void show_notification_table();

#endif
