// Description lookups: NAMEBOOK.COM and LEXIDESK.COM run as child programs that write in place.
#ifndef PLUGLIST_LOOKUPS_H
#define PLUGLIST_LOOKUPS_H

#include <stdint.h>

constexpr uint16_t LOOKUP_ARGUMENT_SIZE = 126;
constexpr uint16_t OWN_DIRECTORY_SIZE = 70;

// The argument text of the next child, shared by every lookup.
extern char lookup_argument[LOOKUP_ARGUMENT_SIZE];
// PLUGLIST's own directory, completed to a lookup program's path by run_lookup.
extern char own_directory[OWN_DIRECTORY_SIZE];

extern const char NAMEBOOK_NAME[];
extern const char LEXIDESK_NAME[];

void lookup_pci_vendor(uint16_t vendor_id);
void lookup_usb_vendor(uint16_t vendor_id);
void lookup_device_description(uint8_t device_class, uint8_t device_subclass, uint8_t device_protocol,
                               uint8_t interface_class, uint8_t interface_subclass,
                               uint8_t interface_protocol);
void show_reset_error(uint8_t stage, uint16_t code);
void run_lookup(const char* program_file_name);
int16_t find_own_directory();

#endif
