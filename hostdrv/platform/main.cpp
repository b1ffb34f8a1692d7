// HOSTDRV: the load of the resident USB host driver: command line, PCI scan, take-over of each
// UHCI controller, enumeration, and the step that keeps the driver resident; or, with /U, its
// removal.
#include <stddef.h>

#include "frame/dos.h"
#include "frame/platform/dos_layout.h"
#include "frame/platform/machine.h"
#include "frame/usb_driver_interface.h"
#include "hostdrv/bus_table.h"
#include "hostdrv/enumerate.h"
#include "hostdrv/platform/hardware.h"
#include "hostdrv/platform/stay_resident.h"
#include "hostdrv/platform/uhci.h"
#include "pluglist/usb_driver.h"
#include "resident/install.h"
#include "resident/load_text.h"
#include "resident/resident.h"

namespace {

constexpr uint8_t DONE = 0;
constexpr uint8_t USAGE = 1;
constexpr uint8_t NOTHING_TO_MANAGE = 2;
constexpr uint8_t RESIDENCE = 3;

constexpr uint16_t SEGMENT_PARAGRAPHS = 0x1000;
constexpr uint16_t PARAGRAPH = 16;
constexpr uint32_t PAGE = 4096;
constexpr uint16_t FRAME_LIST_BYTES = 4096;
constexpr uint8_t BREAK_INT = 0x23;
constexpr uint16_t UPPER_MEMORY = 0xA000;

constexpr uint8_t PCI_DEVICES = 32;
constexpr uint8_t PCI_FUNCTIONS = 8;
constexpr uint8_t PCI_VENDOR = 0x00;
constexpr uint8_t PCI_DEVICE = 0x02;
constexpr uint8_t PCI_COMMAND = 0x04;
constexpr uint8_t PCI_PROGRAMMING_INTERFACE = 0x09;
constexpr uint8_t PCI_CLASS = 0x0A;          // class and subclass
constexpr uint8_t PCI_HEADER_TYPE = 0x0E;
constexpr uint8_t PCI_IO_BASE_UHCI = 0x20;   // BAR 4
constexpr uint8_t PCI_INTERRUPT_LINE = 0x3C;
constexpr uint16_t PCI_NO_VENDOR = 0xFFFF;
constexpr uint16_t CLASS_USB_CONTROLLER = 0x0C03;
constexpr uint8_t INTERFACE_UHCI = 0x00;
constexpr uint8_t INTERFACE_EHCI = 0x20;
constexpr uint8_t HEADER_MULTI_FUNCTION = 0x80;
constexpr uint16_t COMMAND_IO_SPACE = 0x0001;
constexpr uint16_t COMMAND_IO_AND_MASTER = 0x0005;
constexpr uint16_t BAR_IO_SPACE = 0x0001;
constexpr uint16_t BAR_IO_MASK = 0xFFFC;

// The switches, by their bits in load_switches' answer.
constexpr char SWITCHES[] = "?UB";
constexpr int16_t HELP = 0x01;
constexpr int16_t REMOVE = 0x02;
constexpr int16_t TAKE_FROM_BIOS = 0x04;

struct options {
    bool help;
    bool remove;
    bool take_from_bios;
};

void put_out(const char* text) { load_put(STDOUT_HANDLE, text); }
void put_number(uint16_t value, uint16_t base, uint8_t digits) { load_put_number(STDOUT_HANDLE, value, base, digits); }

uint8_t refuse(uint8_t code, const char* why) {
    load_put(STDERR_HANDLE, "HOSTDRV: ");
    load_put(STDERR_HANDLE, why);
    load_put(STDERR_HANDLE, "\r\n");
    return code;
}

void show_usage(uint16_t handle) {
    load_put(handle, "Usage: HOSTDRV       finds the UHCI controllers, enumerates their devices, stays resident\r\n"
                     "       HOSTDRV /B    also takes over the controllers the BIOS is using\r\n"
                     "       HOSTDRV /U    stops the controllers and removes the resident copy\r\n");
}

// 0 when the command tail holds something else than the switches, or /U with /B.
int read_options(options* o) {
    const int16_t switches = load_switches(SWITCHES);
    if (switches < 0) return 0;
    *o = options{(switches & HELP) != 0, (switches & REMOVE) != 0, (switches & TAKE_FROM_BIOS) != 0};
    return !(o->remove && o->take_from_bios);
}

uint16_t near_offset(const void* p) { return static_cast<uint16_t>(reinterpret_cast<uintptr_t>(p)); }
uint16_t entry_offset(void (*entry)()) { return static_cast<uint16_t>(reinterpret_cast<uintptr_t>(entry)); }

const resident_hook HOOKS[] = {{USB_DRIVER_INT, resident_entry_14, &resident_old_14}};
constexpr uint8_t HOOK_COUNT = sizeof HOOKS / sizeof HOOKS[0];

uint8_t remove_copy() {
    const uint16_t copy = resident_find_copy(HOOKS, HOOK_COUNT);
    if (copy == 0) return refuse(RESIDENCE, "not resident, nothing to remove.");
    const seg_off v = dos_get_vector(USB_DRIVER_INT);
    if (v.seg != copy || v.off != entry_offset(resident_entry_14)) {
        return refuse(RESIDENCE, "another program has hooked INT 14h since: not removed.");
    }
    // The copy's table lies where this program has its own; its controllers stop before its
    // memory goes back to DOS.
    bus_table* copy_table = nullptr;
    far_copy_in(&copy_table, seg_off{near_offset(&bus), copy}, sizeof copy_table);
    far_copy_in(bus, seg_off{near_offset(copy_table), copy}, sizeof *bus);
    for (uint8_t i = 0; i < bus->host_count && i < HOSTS_MAX; ++i) uhci_stop(bus->hosts[i].io_base);
    resident_remove(copy, HOOKS, HOOK_COUNT);
    put_out("HOSTDRV: controllers stopped, removed from memory.\r\n");
    return DONE;
}

void put_pci_name(pci_function f) {
    put_number(f.bus, 16, 2);
    put_out(":");
    put_number(f.device_function >> 3, 16, 2);
    put_out(".");
    put_number(f.device_function & 7, 10, 1);
}

// The devices of `host` besides its root hub, and among them those that failed.
uint8_t count_devices(uint8_t host, uint8_t flag) {
    uint8_t n = 0;
    for (uint8_t i = 0; i < bus->device_count; ++i) {
        const device_record& d = bus->devices[i];
        if (d.host == host && d.address != ROOT_HUB_ADDRESS && (d.flags & flag) == flag) ++n;
    }
    return n;
}

void put_controller(const char* type, pci_function f, uint16_t vendor, uint16_t device) {
    put_out("HOSTDRV: ");
    put_out(type);
    put_pci_name(f);
    put_out(", ");
    put_number(vendor, 16, 4);
    put_out("h:");
    put_number(device, 16, 4);
    put_out("h");
}

// One UHCI controller: taken from the BIOS, reset, enumerated, parked on the idle frame list.
void take_controller(pci_function f, uint16_t vendor, uint16_t device, const options& o) {
    uint16_t bar = 0, legacy = 0, command = 0;
    uint8_t irq = 0;
    pci_read16(f, PCI_IO_BASE_UHCI, &bar);
    pci_read8(f, PCI_INTERRUPT_LINE, &irq);
    pci_read16(f, UHCI_LEGACY_SUPPORT, &legacy);
    put_controller("UHCI ", f, vendor, device);
    put_out(", I/O ");
    put_number(bar & BAR_IO_MASK, 16, 4);
    put_out("h, IRQ ");
    put_number(irq, 10, 1);
    put_out("\r\n         ");
    if (!(bar & BAR_IO_SPACE) || (bar & BAR_IO_MASK) == 0) {
        put_out("no I/O ports assigned: left alone.\r\n");
        return;
    }
    if (bus->host_count >= HOSTS_MAX) {
        put_out("more controllers than the driver holds: left alone.\r\n");
        return;
    }
    uhci_controller c{static_cast<uint16_t>(bar & BAR_IO_MASK)};
    pci_read16(f, PCI_COMMAND, &command);
    if (uhci_in_use_by_bios(c, legacy, (command & COMMAND_IO_SPACE) != 0)) {
        if (!o.take_from_bios) {
            put_out("in use by the BIOS, left to it: a USB keyboard may depend on it.\r\n"
                    "         HOSTDRV /B takes it over.\r\n");
            return;
        }
        put_out("taken over from the BIOS: the BIOS's USB keyboard, mouse and disk\r\n"
                "         support on it ends until the PC restarts.\r\n         ");
    }
    pci_write16(f, PCI_COMMAND, command | COMMAND_IO_AND_MASTER);
    pci_write16(f, UHCI_LEGACY_SUPPORT, LEGACY_RELEASED);
    const uint8_t ports = uhci_start(c);
    if (ports == 0) {
        uhci_stop(c.io_base);
        put_out("does not come out of its reset: left alone.\r\n");
        return;
    }
    const uint8_t index = bus->host_count++;
    host_record& h = bus->hosts[index];
    h.type_and_bus = HOST_TYPE_UHCI | USB_HOST_PCI_BUS;
    h.irq = irq;
    h.root_ports = ports;
    h.pci_bus = f.bus;
    h.pci_device_function = f.device_function;
    h.pci_vendor = vendor;
    h.pci_device = device;
    h.io_base = c.io_base;
    usb_host host{&UHCI_OPS, &UHCI_TRANSFERS, &c, index, ports, 0};
    enumerate_host(host, vendor, device);
    uhci_park(c);
    put_out("host ");
    put_number(index, 10, 1);
    put_out(": ");
    put_number(ports, 10, 1);
    put_out(" root ports, ");
    const uint8_t devices = count_devices(index, 0);
    put_number(devices, 10, 1);
    put_out(devices == 1 ? " device" : " devices");
    const uint8_t failed = count_devices(index, DEVICE_FAILED);
    if (failed != 0) {
        put_out(", ");
        put_number(failed, 10, 1);
        put_out(" of them failed");
    }
    put_out(".\r\n");
}

// An EHCI controller that a BIOS has set up owns its ports: their devices reach the UHCI
// controllers beside it only once it gives them up, which takes an EHCI driver.
void note_ehci(pci_function f, uint16_t vendor, uint16_t device) {
    put_controller("EHCI ", f, vendor, device);
    put_out("\r\n         not driven: the devices on ports it owns are not seen; with USB 2.0\r\n"
            "         off in the BIOS setup the UHCI controllers beside it get them.\r\n");
}

// Every function of every device on every bus, in that order; UHCI controllers are taken.
void scan_pci(uint8_t last_bus, const options& o) {
    for (uint16_t b = 0; b <= last_bus; ++b) {
        for (uint8_t d = 0; d < PCI_DEVICES; ++d) {
            bool multi = false;
            for (uint8_t fn = 0; fn < PCI_FUNCTIONS; ++fn) {
                const pci_function f{static_cast<uint8_t>(b), static_cast<uint8_t>(d << 3 | fn)};
                uint16_t vendor = PCI_NO_VENDOR, device = 0, cls = 0;
                uint8_t interface = 0xFF, header = 0;
                if (!pci_read16(f, PCI_VENDOR, &vendor) || vendor == PCI_NO_VENDOR) {
                    if (fn == 0) break;
                    continue;
                }
                if (fn == 0 && pci_read8(f, PCI_HEADER_TYPE, &header)) multi = (header & HEADER_MULTI_FUNCTION) != 0;
                pci_read16(f, PCI_DEVICE, &device);
                pci_read16(f, PCI_CLASS, &cls);
                pci_read8(f, PCI_PROGRAMMING_INTERFACE, &interface);
                if (cls == CLASS_USB_CONTROLLER && interface == INTERFACE_UHCI) take_controller(f, vendor, device, o);
                if (cls == CLASS_USB_CONTROLLER && interface == INTERFACE_EHCI) note_ehci(f, vendor, device);
                if (fn == 0 && !multi) break;
            }
        }
    }
}

// The placed data as the load fills it; the last step moves it.
placed_data placed_at_load;

// Places `bytes` in the slack from `*free` up to the frame list when they fit, else behind the
// list at `*behind`; gives the offset.
uint16_t place(uint16_t bytes, uint16_t* free, uint16_t frames_offset, uint16_t* behind) {
    uint16_t* at = *free + bytes <= frames_offset ? free : behind;
    const uint16_t offset = *at;
    *at = static_cast<uint16_t>(*at + bytes);
    return offset;
}

// Where the frame list and the placed pieces go: the list on the first 4 KiB boundary behind the
// resident part; the data and the transfers' stack in the slack in front of it where they fit,
// else behind the list. At worst the slack is 4095 bytes and holds both.
uint8_t stay_resident() {
    const uint16_t own = machine_own_segment();
    const uint32_t segment_base = static_cast<uint32_t>(own) * PARAGRAPH;
    const uint16_t fixed_end = near_offset(__resident_end);
    const uint32_t frames = (segment_base + fixed_end + PAGE - 1) & ~(PAGE - 1);
    const uint16_t frames_offset = static_cast<uint16_t>(frames - segment_base);
    uint16_t free = static_cast<uint16_t>((fixed_end + PARAGRAPH - 1) & ~(PARAGRAPH - 1));
    uint16_t behind = static_cast<uint16_t>(frames_offset + FRAME_LIST_BYTES);
    const uint16_t data_to = place(sizeof(placed_data), &free, frames_offset, &behind);
    const uint16_t stack_at = place(TRANSFER_STACK_BYTES, &free, frames_offset, &behind);
    const uint16_t paragraphs = static_cast<uint16_t>((behind + PARAGRAPH - 1) / PARAGRAPH);
    // The last step writes all that over the load code; it runs from the load's data and reads the
    // load's copy of the placed data and its stack meanwhile, which lie above (a load code far
    // smaller than the resident part would break this).
    if (behind > near_offset(&placed_at_load) || behind > reinterpret_cast<uintptr_t>(hostdrv_stay_resident)) {
        for (uint8_t i = 0; i < bus->host_count; ++i) uhci_stop(bus->hosts[i].io_base);
        return refuse(NOTHING_TO_MANAGE, "the load is smaller than what stays resident: nothing installed.");
    }
    put_out("HOSTDRV: USB host driver installed, ");
    put_number(static_cast<uint16_t>(paragraphs * PARAGRAPH), 10, 1);
    put_out(" bytes resident.\r\n");
    resident_install(HOOKS, HOOK_COUNT);
    // On the load's stack, which lies above the load's data, above all that the last step writes.
    resident_handover handover{};
    handover.frames_physical = frames;
    handover.frames = frames_offset;
    handover.paragraphs = paragraphs;
    handover.count = bus->host_count;
    for (uint8_t i = 0; i < bus->host_count; ++i) handover.io_bases[i] = bus->hosts[i].io_base;
    handover.data_from = near_offset(&placed_at_load);
    handover.data_to = data_to;
    handover.data_bytes = sizeof(placed_data);
    transfer_stack_top = static_cast<uint16_t>(stack_at + TRANSFER_STACK_BYTES);
    uhci_share_frame_list();
    // From here on the table and the descriptors are where the last step moves them.
    use_placed_data(reinterpret_cast<placed_data*>(static_cast<uintptr_t>(data_to)));
    handover.frame_entry = uhci_schedule_entry();
    hostdrv_stay_resident(&handover);
}

}  // namespace

void use_placed_data(placed_data* at) {
    bus = &at->table;
    uhci_pool = &at->descriptors;
}

extern "C" int main() {
    use_placed_data(&placed_at_load);
    options o;
    if (!read_options(&o)) {
        refuse(USAGE, "unknown command line.");
        show_usage(STDERR_HANDLE);
        return USAGE;
    }
    if (o.help) {
        put_out("HOSTDRV: resident USB host driver for UHCI controllers (INT 14h).\r\n");
        show_usage(STDOUT_HANDLE);
        return DONE;
    }
    if (o.remove) return remove_copy();
    if (resident_find_copy(HOOKS, HOOK_COUNT) != 0) return refuse(RESIDENCE, "already resident; remove it first with /U.");
    if (usb_driver_answers()) return refuse(RESIDENCE, "another USB host driver answers INT 14h: nothing installed.");
    const uint16_t own_top = far_peek16(seg_off{offsetof(psp_layout, memory_top), machine_own_segment()});
    if (static_cast<uint16_t>(own_top - machine_own_segment()) < SEGMENT_PARAGRAPHS ||
        !uhci_schedule_fits(hardware_free_bytes())) {
        return refuse(NOTHING_TO_MANAGE, "not enough memory for the load (64 KiB needed).");
    }
    // A controller reaches memory by physical address; in upper memory a memory manager maps the
    // program's addresses elsewhere.
    if (machine_own_segment() >= UPPER_MEMORY) {
        return refuse(NOTHING_TO_MANAGE, "loaded into upper memory: load it into conventional memory.");
    }
    uint8_t last_bus = 0;
    if (!pci_bios_present(&last_bus)) return refuse(NOTHING_TO_MANAGE, "no PCI BIOS: nothing installed.");
    dos_set_vector(BREAK_INT, seg_off{entry_offset(hostdrv_ignore_break), machine_own_segment()});
    scan_pci(last_bus, o);
    if (bus->host_count == 0) return refuse(NOTHING_TO_MANAGE, "no UHCI controller to manage: nothing installed.");
    return stay_resident();
}
