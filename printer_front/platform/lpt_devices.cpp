// The LPTn devices of the printer drivers, for a DOS that lacks them: an open or create of "LPTn"
// (also DOS 4's extended one) that the driver adds is answered with a handle of NUL (or of DOS's
// own device), which the driver then knows as LPTn for the device information (AX=4400h), the generic IOCTL query (AX=4410h) and
// the writes (AH=40h) until it is closed. The port back-end (printer_front/lpt_devices.h) says
// which names it adds and how.
#include "frame/platform/machine.h"
#include "printer_front/lpt_devices.h"
#include "printer_front/platform/printer_front.h"
#include "printer_front/xps_front.h"
#include "resident/resident.h"

namespace {

constexpr uint8_t DOS_CREATE = 0x3C;
constexpr uint8_t DOS_OPEN = 0x3D;
constexpr uint8_t DOS_CLOSE = 0x3E;
constexpr uint8_t DOS_WRITE = 0x40;
constexpr uint16_t DOS_EXTENDED_OPEN = 0x6C00;     // DOS 4 and later
constexpr uint16_t DOS_DEVICE_INFO = 0x4400;
constexpr uint16_t DOS_IOCTL_QUERY = 0x4410;
constexpr uint8_t DOS_GET_PSP = 0x51;            // also in DOS 2, unlike 62h
constexpr uint8_t DOS_TERMINATE = 0x4C;
constexpr uint8_t DOS_KEEP_RESIDENT = 0x31;
constexpr uint8_t DOS_OLD_TERMINATE = 0x00;
constexpr uint16_t ERR_INVALID_FUNCTION = 0x0001;
constexpr uint16_t ERR_TOO_MANY_OPEN_FILES = 0x0004;

constexpr uint16_t LPT_DEVICE_INFO = 0x80A0;      // character device, raw, as DOS gives LPTn
constexpr uint16_t NOT_A_DEVICE_INFO = 0x0002;    // what a file on a disk gives
constexpr uint16_t IOCTL_QUERY_CX = 0x0560;       // CH=05h printer category, CL=60h
constexpr uint16_t NAME_MAX = 80;                 // DOS paths are shorter
constexpr uint8_t OPEN_HANDLES_MAX = 8;
constexpr uint16_t ACTION_OPENED = 1;             // an extended open's CX: a device is always there

// A handle of NUL that stands for an LPTn device, in the process that opened it.
struct lpt_handle {
    uint16_t psp;                                 // 0: free
    uint16_t handle;
    uint8_t port;
};
RESIDENT_BSS lpt_handle handles[OPEN_HANDLES_MAX];

// Scratch: filled by every open.
RESIDENT_SCRATCH char name[NAME_MAX + 1];
RESIDENT_CONST const char NUL_DEVICE[] = "NUL";

RESIDENT_CODE uint16_t current_psp() {
    cpu_regs r{};
    r.ax = DOS_GET_PSP << 8;
    resident_dos_call(&r);
    return r.bx;
}

RESIDENT_CODE uint8_t upper(char c) { return static_cast<uint8_t>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c); }

// The port that the path at DS:`path` names ("LPT3", "lpt3", "C:\\DEV\\LPT3.TXT": the last part of
// the path without its extension, in any case), or XPS_PORTS.
RESIDENT_CODE uint16_t named_port(uint16_t path) {
    far_copy_in(name, seg_off{path, resident_regs.ds}, NAME_MAX);
    name[NAME_MAX] = 0;
    const char* base = name;
    for (const char* p = name; *p != 0; ++p) {
        if (*p == '\\' || *p == '/' || *p == ':') base = p + 1;
    }
    if (upper(base[0]) != 'L' || upper(base[1]) != 'P' || upper(base[2]) != 'T') return XPS_PORTS;
    if (base[3] < '1' || base[3] > '9') return XPS_PORTS;
    if (base[4] != 0 && base[4] != '.') return XPS_PORTS;
    return static_cast<uint16_t>(base[3] - '1');
}

RESIDENT_CODE uint8_t how_opened(uint16_t port) { return lpt_device_of(port) & LPT_DEVICE_HOW; }

RESIDENT_CODE lpt_handle* find_handle(uint16_t psp, uint16_t handle) {
    for (lpt_handle& h : handles) {
        if (h.psp == psp && h.handle == handle) return &h;
    }
    return nullptr;
}

// Whether any process has `handle` as an LPTn handle of the driver's.
RESIDENT_CODE bool handle_known(uint16_t handle) {
    for (const lpt_handle& h : handles) {
        if (h.psp != 0 && h.handle == handle) return true;
    }
    return false;
}

RESIDENT_CODE void fail(uint16_t error) {
    resident_regs.ax = error;
    resident_regs.flags |= FLAG_CARRY;
}

RESIDENT_CODE void succeed() { resident_regs.flags &= static_cast<uint16_t>(~FLAG_CARRY); }

// INT 21/3D - OPEN EXISTING FILE, INT 21/3C - CREATE OR TRUNCATE FILE (what COPY and a shell's
// "> LPT4" give a device name) and INT 21/6C00 - EXTENDED OPEN/CREATE (name at DS:SI, BL the open
// mode as AL of 3Dh), for the LPTn names the driver adds: NUL opened (or created, which opens a
// device) instead, or DOS's own device under the name as it came. Passed on, a create of a name
// that DOS has no device for would make a disk file of the print data. An extended open becomes
// the plain open of the device, which is there whatever the action asked: CX says "opened".
RESIDENT_CODE resident_call open_device() {
    const bool extended = resident_regs.ax == DOS_EXTENDED_OPEN;
    const uint16_t path = extended ? resident_regs.si : resident_regs.dx;
    const uint16_t port = named_port(path);
    if (port >= XPS_PORTS || how_opened(port) == LPT_DEVICE_NOT_ADDED) return resident_call_passed_on;
    lpt_handle* slot = nullptr;
    for (lpt_handle& h : handles) {
        if (h.psp == 0 && slot == nullptr) slot = &h;
    }
    if (slot == nullptr) {
        // DOS's own device opens without the driver: only its IOCTL query is then not answered.
        if (how_opened(port) == LPT_DEVICE_DOS_OWN) return resident_call_passed_on;
        fail(ERR_TOO_MANY_OPEN_FILES);
        return resident_call_served;
    }
    cpu_regs r{};
    r.ax = extended ? static_cast<uint16_t>(DOS_OPEN << 8 | resident_regs.bl) : resident_regs.ax;
    r.cx = resident_regs.cx;                      // a create's attributes
    r.dx = path;
    r.ds = resident_regs.ds;
    if (how_opened(port) != LPT_DEVICE_DOS_OWN) {
        r.dx = static_cast<uint16_t>(reinterpret_cast<uintptr_t>(NUL_DEVICE));
        r.ds = machine_own_segment();
    }
    resident_dos_call(&r);
    resident_regs.ax = r.ax;
    resident_regs.flags = static_cast<uint16_t>((resident_regs.flags & ~FLAG_CARRY) | (r.flags & FLAG_CARRY));
    if (!(r.flags & FLAG_CARRY)) {
        if (extended) resident_regs.cx = ACTION_OPENED;
        // A handle that DOS closed unseen (a program stopped by Ctrl-C) keeps its old entry: reuse it.
        const uint16_t psp = current_psp();
        if (lpt_handle* old = find_handle(psp, r.ax)) slot = old;
        slot->psp = psp;
        slot->handle = r.ax;
        slot->port = static_cast<uint8_t>(port);
    }
    return resident_call_served;
}

// INT 21/4400 - GET DEVICE INFORMATION (DOS's own device answers for itself) and INT 21/4410 -
// QUERY GENERIC IOCTL CAPABILITY.
RESIDENT_CODE resident_call device_ioctl(const lpt_handle& h) {
    const uint8_t device = lpt_device_of(h.port);
    const uint8_t how = device & LPT_DEVICE_HOW;
    if (resident_regs.ax == DOS_DEVICE_INFO) {
        if (how == LPT_DEVICE_DOS_OWN) return resident_call_passed_on;
        resident_regs.dx = how == LPT_DEVICE_CHARACTER ? LPT_DEVICE_INFO : NOT_A_DEVICE_INFO;
        resident_regs.ax = resident_regs.dx;
        succeed();
    } else if ((device & LPT_DEVICE_IOCTL) && resident_regs.cx == IOCTL_QUERY_CX) {
        succeed();
    } else {
        fail(ERR_INVALID_FUNCTION);
    }
    return resident_call_served;
}

// INT 21/40 - WRITE, on a handle that NUL stands in for: the port's printer takes the bytes when
// the driver has one there.
RESIDENT_CODE resident_call device_write(const lpt_handle& h) {
    if (how_opened(h.port) == LPT_DEVICE_DOS_OWN) return resident_call_passed_on;
    uint16_t written = 0;
    if (!lpt_device_write(h.port, seg_off{resident_regs.dx, resident_regs.ds}, resident_regs.cx, &written)) {
        return resident_call_passed_on;
    }
    resident_regs.ax = written;
    succeed();
    return resident_call_served;
}

// A program that ends leaves no handle of its own behind.
RESIDENT_CODE void forget_handles_of(uint16_t psp) {
    for (lpt_handle& h : handles) {
        if (h.psp == psp) h.psp = 0;
    }
}

}  // namespace

RESIDENT_CODE resident_call lpt_device_call() {
    const uint8_t ah = static_cast<uint8_t>(resident_regs.ax >> 8);
    if (ah == DOS_OPEN || ah == DOS_CREATE || resident_regs.ax == DOS_EXTENDED_OPEN) return open_device();
    if (ah == DOS_TERMINATE || ah == DOS_KEEP_RESIDENT || ah == DOS_OLD_TERMINATE) {
        forget_handles_of(current_psp());
        return resident_call_passed_on;
    }
    if (ah != DOS_CLOSE && ah != DOS_WRITE && resident_regs.ax != DOS_DEVICE_INFO && resident_regs.ax != DOS_IOCTL_QUERY) {
        return resident_call_passed_on;
    }
    // Most writes go to the screen and files: those cost no DOS call of the driver's own.
    if (ah == DOS_WRITE && !handle_known(resident_regs.bx)) return resident_call_passed_on;
    lpt_handle* h = find_handle(current_psp(), resident_regs.bx);
    if (h == nullptr) return resident_call_passed_on;
    if (ah == DOS_CLOSE) {
        h->psp = 0;
        return resident_call_passed_on;   // DOS closes the NUL handle underneath
    }
    if (ah == DOS_WRITE) return device_write(*h);
    return device_ioctl(*h);
}
