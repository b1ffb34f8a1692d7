// The stand-ins' description files: read back by the layout of standins/FORMAT.md, they give the
// virtual PC's drivers the same answers as the machine file they were made from.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "pcsim/devices/printer_config.h"
#include "pcsim/devices/scripted_printers.h"
#include "pcsim/devices/usb_bus_config.h"
#include "standins/describe/description.h"

namespace {

using namespace pcsim::devices;
using bytes = std::vector<uint8_t>;

// Reads a machine file from the directory the build gives in MACHINES_DIR. A file that cannot be
// opened leaves nothing to parse, and parse() throws, which fails the test.
nlohmann::json machine(const char* name) {
    std::ifstream in(std::string(MACHINES_DIR) + "/" + name);
    return nlohmann::json::parse(in);
}

// A reader of the file as the stand-ins see it: every access is checked against the length.
struct view {
    // A reference, so the file's bytes must outlive the view.
    const bytes& b;
    uint8_t u8(size_t at) const { return b.at(at); }
    // Words are stored low byte first: 34 12 reads as 1234h.
    uint16_t u16(size_t at) const { return static_cast<uint16_t>(b.at(at) | (b.at(at + 1) << 8)); }
    // Reads a block made of a 16-bit count and that many bytes; the count does not include itself.
    std::vector<uint8_t> counted(size_t at) const {
        const uint16_t n = u16(at);
        EXPECT_LE(at + 2 + n, b.size());
        return bytes(b.begin() + static_cast<std::ptrdiff_t>(at + 2), b.begin() + static_cast<std::ptrdiff_t>(at + 2 + n));
    }
    std::optional<bytes> optional_counted(size_t offset_at) const {
        const uint16_t at = u16(offset_at);
        // An offset of 0 means the item is absent. An item that is present but empty has a real
        // offset to a count of 0, so the two cases stay apart.
        return at == 0 ? std::nullopt : std::optional<bytes>(counted(at));
    }
};

// Reads a register patch. The mask bit says whether the word counts, so a patch to the value 0
// differs from no patch at all.
std::optional<uint16_t> patched(const view& v, size_t mask_at, uint8_t bit, size_t value_at) {
    return (v.u8(mask_at) & bit) ? std::optional<uint16_t>(v.u16(value_at)) : std::nullopt;
}

// The USB bus model rebuilt from a kind-1 file, by the offsets of FORMAT.md only.
usb_bus decode_usb(const bytes& file) {
    const view v{file};
    usb_bus bus;
    // One mask byte at 0Dh covers four words: bit 1 for AX at 0Eh, 2 for BX at 10h, 4 for CX at
    // 12h and 8 for DX at 14h. Overrides further down use the same scheme.
    bus.install_patch = {patched(v, 0x0D, 1, 0x0E), patched(v, 0x0D, 2, 0x10), patched(v, 0x0D, 4, 0x12),
                         patched(v, 0x0D, 8, 0x14)};
    for (size_t h = 0; h < v.u8(0x0C); ++h) {
        // The file keeps tables as a count and an offset from the start of the file. Host records
        // are 12 bytes, so host 1 starts 12 bytes after the offset at 16h.
        const size_t at = v.u16(0x16) + h * 12;
        usb_host host;
        host.index = v.u8(at);
        // This byte is shared: the low four bits are the type, and bit 10h marks a PCI host.
        host.type = v.u8(at + 1) & 0x0F;
        host.pci = (v.u8(at + 1) & 0x10) != 0;
        host.irq = v.u8(at + 2);
        host.root_ports = v.u8(at + 3);
        host.pci_vendor = v.u16(at + 4);
        host.pci_device = v.u16(at + 6);
        for (size_t d = 0; d < v.u16(at + 8); ++d) {
            // Device records are 22 bytes, found through the host's own count (+8) and offset
            // (+10).
            const size_t dat = v.u16(at + 10) + d * 22;
            usb_device dev;
            const uint8_t flags = v.u8(dat + 1);
            dev.address = v.u8(dat);
            dev.enumerating = flags & 0x01;
            dev.test_mode = flags & 0x02;
            dev.wakeup_enabled = flags & 0x04;
            dev.wakeup_capable = flags & 0x08;
            // The stage and code bytes have a place in the record either way; flag 10h decides
            // whether there is a reset error at all.
            if (flags & 0x10) dev.reset_error = usb_reset_error{v.u8(dat + 3), v.u16(dat + 4)};
            dev.low_speed = flags & 0x20;
            dev.power_flag = flags & 0x40;
            dev.configuration = v.u8(dat + 2);
            dev.vendor = v.u16(dat + 6);
            dev.product = v.u16(dat + 8);
            dev.cls = v.u8(dat + 10);
            dev.subclass = v.u8(dat + 11);
            dev.protocol = v.u8(dat + 12);
            // The USB version is packed into one byte, major in the high half and minor in the
            // low: 11h is 1.1.
            dev.usb_major = v.u8(dat + 13) >> 4;
            dev.usb_minor = v.u8(dat + 13) & 0x0F;
            dev.hub_address = v.u8(dat + 14);
            dev.hub_port = v.u8(dat + 15);
            dev.power_ma = v.u16(dat + 16);
            for (size_t i = 0; i < v.u16(dat + 18); ++i) {
                // Interface records are 5 bytes: the number, then a 16-bit count and a 16-bit
                // offset of their settings.
                const size_t iat = v.u16(dat + 20) + i * 5;
                usb_interface itf;
                itf.number = v.u8(iat);
                for (size_t s = 0; s < v.u16(iat + 1); ++s) {
                    const size_t sat = v.u16(iat + 3) + s * 5;
                    // Settings are 5 bytes as well. The last one holds two flags, 1 for active and
                    // 2 for owned.
                    itf.settings.push_back({v.u8(sat), v.u8(sat + 1), v.u8(sat + 2), v.u8(sat + 3),
                                            (v.u8(sat + 4) & 1) != 0, (v.u8(sat + 4) & 2) != 0});
                }
                dev.interfaces.push_back(itf);
            }
            host.devices.push_back(dev);
        }
        bus.hosts.push_back(host);
    }
    for (size_t o = 0; o < v.u16(0x18); ++o) {
        const size_t at = v.u16(0x1A) + o * 16;
        usb_override ov;
        const uint8_t inputs = v.u8(at + 1);
        ov.function = v.u8(at);
        // Bits in the inputs byte tell which of host, address, interface and setting the override
        // names. One whose bit is clear stays unset here, whatever its byte holds, since 0 is a
        // valid value for them.
        if (inputs & 1) ov.host = v.u8(at + 2);
        if (inputs & 2) ov.address = v.u8(at + 3);
        if (inputs & 4) ov.interface = v.u8(at + 4);
        if (inputs & 8) ov.setting = v.u8(at + 5);
        // The mask byte at +6 selects among the four words from +8 on, with the same bits as the
        // installation check.
        ov.regs = {patched(v, at + 6, 1, at + 8), patched(v, at + 6, 2, at + 10), patched(v, at + 6, 4, at + 12),
                   patched(v, at + 6, 8, at + 14)};
        bus.overrides.push_back(ov);
    }
    for (size_t n = 0; n < v.u16(0x1C); ++n) {
        const size_t at = v.u16(0x1E) + n * 17;
        // A record is the handle followed by the table entry as raw bytes, which go straight into
        // the struct. The layout of usb_notify_entry is therefore part of the file format. Handles
        // without a record keep the model's default entry.
        std::memcpy(&bus.notify_table.at(v.u8(at)), &file.at(at + 1), sizeof(usb_notify_entry));
    }
    return bus;
}

// Three offsets in the order ink quantity, status, reset reply, each 0 when the printer does not
// give that reply.
epson_replies decode_replies(const view& v, size_t at) {
    return {v.optional_counted(at), v.optional_counted(at + 2), v.optional_counted(at + 4)};
}

// The printer ports model rebuilt from a kind-2 file.
printer_driver_model decode_printers(const bytes& file) {
    const view v{file};
    printer_driver_model m;
    // The byte is inverted: 0 means the installation check answers, so a nonzero byte turns it
    // off.
    m.install_check_answers = v.u8(0x0C) == 0;
    m.install_ax = patched(v, 0x0D, 1, 0x0E);
    m.install_bx = patched(v, 0x0D, 2, 0x10);
    m.install_cx = patched(v, 0x0D, 4, 0x12);
    m.install_dx = patched(v, 0x0D, 8, 0x14);
    for (size_t i = 0; i < XPS_PORT_COUNT; ++i) {
        // Port records are 6 bytes from 16h on: flags, the DOS device, status, a byte not read
        // here, and the offset of the attached printer. They exist for every port, named or not,
        // so a port's index fixes its place.
        const size_t at = 0x16 + i * 6;
        printer_port& p = m.ports[i];
        p.listed = v.u8(at) & 1;
        p.ioctl = v.u8(at) & 2;
        p.int17 = v.u8(at) & 4;
        // 1 is a character device and 2 something else under that name; other values count as no
        // device.
        p.open = v.u8(at + 1) == 1 ? lpt_open::character : v.u8(at + 1) == 2 ? lpt_open::not_character : lpt_open::none;
        const size_t dat = v.u16(at + 4);
        // Without an attached printer the status byte belongs to the empty port. With one, the
        // same byte becomes the printer's status below.
        if (dat == 0) {
            p.empty_status = v.u8(at + 2);
            continue;
        }
        printer_script script;
        const uint8_t flags = v.u8(dat + 1);
        script.status = v.u8(at + 2);
        // The AX and CX words replace the normal result of a Device ID call and stay unset when
        // their flag is clear.
        if (flags & 0x01) script.device_id_ax = v.u16(dat + 2);
        if (flags & 0x02) script.device_id_cx = v.u16(dat + 4);
        script.write_fails = flags & 0x04;
        script.reads_empty = flags & 0x08;
        script.device_id = v.optional_counted(dat + 6);
        // Kind 2 carries the extra Epson fields; anything else is rebuilt as a printer that has a
        // Device ID alone.
        if (v.u8(dat) == 2) {
            epson_settings s;
            s.packet_mode = flags & 0x10;
            s.silent_until_reset = flags & 0x20;
            s.replies = decode_replies(v, dat + 8);
            // Flag 40h says there is a second set of replies for use after a reset. Without it
            // after_reset stays as the settings start out, which is not the same as a set of three
            // absent replies.
            if (flags & 0x40) s.after_reset = decode_replies(v, dat + 14);
            p.printer = printer_slot(std::make_unique<epson_remote_printer>(script, s));
        } else {
            p.printer = printer_slot(std::make_unique<device_id_printer>(script));
        }
    }
    return m;
}

// Checks the 12-byte header both kinds share. The size comes first because the reads after it need
// those bytes.
void expect_header(const bytes& file, uint8_t kind) {
    ASSERT_GE(file.size(), 12u);
    const view v{file};
    EXPECT_EQ(bytes(file.begin(), file.begin() + 4), (bytes{0x44, 0x53, 0x43, 0x1A}));
    EXPECT_EQ(v.u8(4), 1);
    EXPECT_EQ(v.u8(5), kind);
    // The file states its own total length, header included.
    EXPECT_EQ(v.u16(6), file.size());
    uint16_t sum = 0;
    // The checksum is the 16-bit sum of the file's bytes, wrapping at 65536. Bytes 8 and 9 hold
    // the sum itself and are left out, as it could not include its own value.
    for (size_t i = 0; i < file.size(); ++i)
        if (i != 8 && i != 9) sum = static_cast<uint16_t>(sum + file[i]);
    EXPECT_EQ(v.u16(8), sum);
    EXPECT_EQ(v.u16(10), 0);
}

// Turns an answer into text, so that one comparison covers the four registers and the copy length
// and a failure prints both sides in full.
std::string registers(const usb_answer& a) {
    char text[64];
    std::snprintf(text, sizeof text, "AX=%04X BX=%04X CX=%04X DX=%04X copy=%u", a.regs.ax, a.regs.bx, a.regs.cx,
                  a.regs.dx, a.copy_length);
    return text;
}

// Every function code the driver knows (and one it does not), over every host index and address,
// and the interfaces and settings 0-7: the rebuilt bus answers as the machine file's bus does.
void expect_same_usb_answers(const usb_bus& original, const usb_bus& rebuilt) {
    EXPECT_EQ(usb_notify_table_bytes(original), usb_notify_table_bytes(rebuilt));
    // Two values of DX on entry, to catch an answer that depends on what the caller passed in.
    for (uint16_t dx : {0x0000, 0x1234}) {
        const usb_registers a = usb_install_answer(original, dx), b = usb_install_answer(rebuilt, dx);
        EXPECT_TRUE(a.ax == b.ax && a.bx == b.bx && a.cx == b.cx && a.dx == b.dx) << "installation check DX=" << dx;
    }
    for (uint8_t function : {2, 3, 67, 66, 65, 33, 49, 113, 229, 5}) {
        // Goes through hosts 0 to 16 one by one, then jumps from 16 to 255, and 255 + 239 ends the
        // loop. That covers indexes with and without a host without trying 256 of them.
        for (unsigned host = 0; host < 256; host += (host < 16 ? 1 : 239)) {
            for (unsigned address = 0; address < 128; ++address) {
                // Interface and setting are varied for function 113 alone, which makes 64 pairs
                // per address; the others run once with both at 0.
                const unsigned settings = function == 113 ? 8 : 1;
                for (unsigned k = 0; k < settings * settings; ++k) {
                    usb_request_block block{};
                    block.function = function;
                    block.host = static_cast<uint8_t>(host);
                    block.address = static_cast<uint8_t>(address);
                    // k counts through the pairs: with 8 settings, k = 10 is interface 1, setting
                    // 2.
                    block.interface = static_cast<uint8_t>(k / settings);
                    block.setting = static_cast<uint8_t>(k % settings);
                    block.buffer_length = 2048;
                    // ASSERT stops at the first difference. The loops make 168192 comparisons, and
                    // one wrong field could otherwise report thousands of failures. The unary plus
                    // in the message prints the byte fields as numbers, not characters.
                    ASSERT_EQ(registers(usb_call(original, block)), registers(usb_call(rebuilt, block)))
                        << "function " << +function << " host " << host << " address " << address << " interface "
                        << +block.interface << " setting " << +block.setting;
                }
            }
        }
    }
}

// What a program sees of one port: the port test, status, Device ID, and a conversation of
// writes (each of the printer's accepted sequences, in an order that passes through packet
// mode and reset) with a read after each.
std::vector<std::string> port_transcript(printer_driver_model model, uint16_t port) {
    std::vector<std::string> lines;
    // Adds one line per call with the two registers and the raw data, so comparing two transcripts
    // shows the first step that differs.
    auto regs = [&](const char* what, uint16_t ax, uint16_t cx, const bytes& data) {
        lines.push_back(std::string(what) + " AX=" + std::to_string(ax) + " CX=" + std::to_string(cx) + " " +
                        std::string(data.begin(), data.end()));
    };
    const xps_registers t = xps_port_test(model, port);
    // The port test answers in AX and BX, so on this line the CX column carries BX.
    regs("test", t.ax, t.bx, {});
    const auto status = xps_status(model, port);
    // No value means the driver leaves the status call to the BIOS; the transcript keeps that
    // apart from any status number.
    lines.push_back("status " + (status ? std::to_string(*status) : std::string("bios")));
    lines.push_back(std::string("ioctl ") + (xps_ioctl_query(model, port, XPS_IOCTL_QUERY_CX) ? "yes" : "no"));
    // Three buffer sizes: 5 cuts a longer ID short, 511 has room for an ordinary one, and FFFFh is
    // the largest a 16-bit length allows.
    for (uint16_t max : {5, 511, 0xFFFF}) {
        const xps_transfer id = xps_device_id(model, port, max);
        regs("device id", id.ax, id.cx, id.bytes);
    }
    // The ink query comes up before and after leaving packet mode, and again on both sides of it
    // after the reset. A printer that loses a mode change or its after-reset replies therefore
    // gives a different transcript.
    const std::vector<const bytes*> sequence = {&EPSON_INK_QUANTITY, &EPSON_EXIT_PACKET_MODE, &EPSON_STATUS,
                                                &EPSON_INK_QUANTITY, &EPSON_RESET,          &EPSON_INK_QUANTITY,
                                                &EPSON_EXIT_PACKET_MODE, &EPSON_INK_QUANTITY, &EPSON_STATUS};
    for (const bytes* s : sequence) {
        const xps_transfer w = xps_write(model, port, s->data(), static_cast<uint16_t>(s->size()));
        regs("write", w.ax, w.cx, {});
        // The 3-byte read takes the start of a reply and the 511-byte read what is left, so the
        // transcript also shows whether a partly read reply is kept.
        for (uint16_t max : {3, 511}) {
            const xps_transfer r = xps_read(model, port, max);
            regs("read", r.ax, r.cx, r.bytes);
        }
    }
    return lines;
}

void expect_same_printer_answers(const printer_driver_model& original, const printer_driver_model& rebuilt) {
    const auto a = xps_install_answer(original), b = xps_install_answer(rebuilt);
    // An ASSERT because b is dereferenced below on the strength of a having a value.
    ASSERT_EQ(a.has_value(), b.has_value());
    if (a) {
        EXPECT_TRUE(a->ax == b->ax && a->bx == b->bx && a->cx == b->cx && a->dx == b->dx);
    }
    // Runs one port past the last, so that a port number out of range must get the same answer
    // from both models too.
    for (uint16_t port = 0; port < XPS_PORT_COUNT + 1; ++port) {
        EXPECT_EQ(port_transcript(original, port), port_transcript(rebuilt, port)) << "LPT" << port + 1;
        // A port the machine file does not name keeps DOS's own device (FORMAT.md), which the model leaves implicit.
        if (port < XPS_PORT_COUNT && original.ports[port].listed) {
            EXPECT_EQ(original.ports[port].open, rebuilt.ports[port].open) << "LPT" << port + 1 << " dos_device";
        }
    }
}

TEST(StandinDescription, DefaultMachineUsbAnswersSurviveTheRoundTrip) {
    // The model read from the machine file is both the source of the description and the yardstick
    // for the bus rebuilt from it.
    const usb_bus bus = read_usb_bus(machine("default.json")["usb_host"]);
    const bytes file = standins::describe_usb_host(bus);
    expect_header(file, 1);
    expect_same_usb_answers(bus, decode_usb(file));
}

TEST(StandinDescription, DefaultMachinePrinterAnswersSurviveTheRoundTrip) {
    const printer_driver_model model = read_printer_driver(machine("default.json")["printer_driver"]);
    const bytes file = standins::describe_printer_driver(model);
    // The header comes first: if the kind or length is wrong, the differences reported after it
    // follow from that.
    expect_header(file, 2);
    expect_same_printer_answers(model, decode_printers(file));
}

// Every flag, patch and override input in a file of known layout: the bytes stand where the
// format puts them (a writer and a reader that agreed on a wrong layout would pass the round trip).
TEST(StandinDescription, UsbRecordsHoldEveryFieldAtItsOffset) {
    // The values are mostly different from one another, so a field written to its neighbour's
    // place changes the bytes compared below.
    const usb_bus bus = read_usb_bus(nlohmann::json::parse(R"({
        "hosts": [{"index": 9, "type": 12, "pci": false, "irq": 5, "root_ports": 4, "pci_vendor": "0x1234",
                   "pci_device": "0xABCD", "devices": [
            {"address": 127, "enumerating": true, "test_mode": true, "wakeup_enabled": true, "wakeup_capable": true,
             "reset_error": {"stage": 3, "code": "0x000C"}, "low_speed": true, "power_flag": true, "configuration": 2,
             "vendor": "0x046D", "product": "0x0825", "class": 239, "subclass": 2, "protocol": 1, "usb_version": "1.1",
             "hub": {"address": 2, "port": 4}, "power_ma": 500,
             "interfaces": [{"number": 3, "settings": [{"setting": 1, "class": 14, "subclass": 2, "protocol": 0,
                                                         "active": true, "owned": true}]}]}]}],
        "notification_table": [{"handle": 127, "vendor": "0x03F0", "notify_segment": "0x2A10", "notify_offset": 0}],
        "overrides": [{"function": 113, "address": 127, "setting": 1, "cx": "0x0300"}],
        "installation_check": {"dx": "0x0102"}})"));
    const bytes f = standins::describe_usb_host(bus);
    const view v{f};
    EXPECT_EQ(v.u8(0x0C), 1);
    // The installation check patches DX and nothing else, so just bit 8 is set and the value
    // stands in the fourth word, at 14h.
    EXPECT_EQ(v.u8(0x0D), 0x08);
    EXPECT_EQ(v.u16(0x14), 0x0102);
    const size_t host = v.u16(0x16);
    // The second byte is 0Ch, type 12 without the PCI bit. The last two are the device count; the
    // offset after them depends on where the writer puts the table, so it is followed instead of
    // compared.
    EXPECT_EQ(bytes(f.begin() + host, f.begin() + host + 10),
              (bytes{9, 0x0C, 5, 4, 0x34, 0x12, 0xCD, 0xAB, 1, 0}));
    const size_t device = v.u16(host + 10);
    // 7Fh is the seven flags together, and 3, 0Ch, 0 are the reset error's stage and code. Further
    // on, 11h is USB 1.1 and F4h 01h is 500 mA. The final 1, 0 counts the interfaces.
    EXPECT_EQ(bytes(f.begin() + device, f.begin() + device + 20),
              (bytes{127, 0x7F, 2, 3, 0x0C, 0, 0x6D, 0x04, 0x25, 0x08, 239, 2, 1, 0x11, 2, 4, 0xF4, 0x01, 1, 0}));
    const size_t interface = v.u16(device + 20);
    EXPECT_EQ(v.u8(interface), 3);
    EXPECT_EQ(v.u16(interface + 1), 1);
    const size_t setting = v.u16(interface + 3);
    // The last byte is active (1) plus owned (2).
    EXPECT_EQ(bytes(f.begin() + setting, f.begin() + setting + 5), (bytes{1, 14, 2, 0, 3}));
    EXPECT_EQ(v.u16(0x18), 1);
    const size_t o = v.u16(0x1A);
    // 0Ah is address (2) plus setting (8); host and interface are not named, so their bytes are 0.
    // The register mask 04h selects CX, and 0300h stands in the third word, at +12.
    EXPECT_EQ(bytes(f.begin() + o, f.begin() + o + 16),
              (bytes{113, 0x0A, 0, 127, 0, 1, 0x04, 0, 0, 0, 0, 0, 0x00, 0x03, 0, 0}));
    EXPECT_EQ(v.u16(0x1C), 1);
    const size_t n = v.u16(0x1E);
    // The handle, then the 16-byte entry: vendor first, the notify segment 2A10h in the last two
    // bytes, and zeros between for what the machine file leaves out.
    EXPECT_EQ(bytes(f.begin() + n, f.begin() + n + 17),
              (bytes{127, 0xF0, 0x03, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x10, 0x2A}));
    expect_same_usb_answers(bus, decode_usb(f));
}

TEST(StandinDescription, PrinterRecordsHoldEveryFieldAtItsOffset) {
    const printer_driver_model model = read_printer_driver(nlohmann::json::parse(R"({
        "installation_check": {"bx": "0x4C50"},
        "ports": {
          "LPT2": {"served": "int17", "dos_device": "not_character", "status": "0x10",
                   "attached": {"kind": "device_id_only", "device_id": "MFG:HP;", "device_id_ax": 9,
                                "device_id_cx": 4, "write_fails": true, "reads_empty": true}},
          "LPT5": {"served": "ioctl",
                   "attached": {"kind": "epson", "device_id": "MFG:EPSON;", "packet_mode": true,
                                "silent_until_reset": true, "iq_reply": "IQ:", "rs_reply": "",
                                "after_reset": {"st_reply": "ST2"}}},
          "LPT9": {"served": "none", "dos_device": "none"}}})"));
    const bytes f = standins::describe_printer_driver(model);
    const view v{f};
    EXPECT_EQ(v.u8(0x0C), 0);
    EXPECT_EQ(v.u8(0x0D), 0x02);
    EXPECT_EQ(v.u16(0x10), 0x4C50);
    // Returns the first four bytes of a port record. The printer offset that follows is read
    // separately, because its value depends on the writer's order.
    auto port = [&](size_t i) { return bytes(f.begin() + 0x16 + i * 6, f.begin() + 0x16 + i * 6 + 4); };
    EXPECT_EQ(port(0), (bytes{0, 1, 0x30, 0}));      // LPT1 not named: DOS's own device
    // 5 is listed (1) plus INT 17h (4), and 2 is a DOS device that is not a character device.
    EXPECT_EQ(port(1), (bytes{5, 2, 0x10, 0}));
    EXPECT_EQ(port(3), (bytes{0, 0, 0x30, 0}));      // LPT4 not named: no device at all
    // 3 is listed (1) plus IOCTL (2). The machine file gives neither a status nor a DOS device
    // here, so 90h and 1 are the defaults for a port with a printer.
    EXPECT_EQ(port(4), (bytes{3, 1, 0x90, 0}));
    // Named but not served: the listed bit is set with neither service bit, unlike LPT4, whose
    // flags are 0.
    EXPECT_EQ(port(8), (bytes{1, 0, 0x30, 0}));
    const size_t hp = v.u16(0x16 + 1 * 6 + 4);
    // 0Fh is the four flags this kind can have: AX given, CX given, writes fail, reads come back
    // empty. The words 9 and 4 follow.
    EXPECT_EQ(bytes(f.begin() + hp, f.begin() + hp + 6), (bytes{1, 0x0F, 9, 0, 4, 0}));
    // The stored Device ID keeps its own two length bytes, high byte first, inside the counted
    // block: 2 + 7 = 9.
    EXPECT_EQ(v.counted(v.u16(hp + 6)), (bytes{0, 9, 'M', 'F', 'G', ':', 'H', 'P', ';'}));
    // The six reply offsets from +8 to +18 stay 0 for a printer without Epson replies.
    for (size_t reply = 8; reply < 20; reply += 2) EXPECT_EQ(v.u16(hp + reply), 0);
    const size_t ep = v.u16(0x16 + 4 * 6 + 4);
    EXPECT_EQ(v.u8(ep), 2);
    // Packet mode (10h), silent until reset (20h) and after-reset replies present (40h).
    EXPECT_EQ(v.u8(ep + 1), 0x70);
    EXPECT_EQ(v.counted(v.u16(ep + 8)), (bytes{'I', 'Q', ':'}));
    EXPECT_EQ(v.u16(ep + 10), 0);
    // rs_reply is given as an empty text: it has an offset, and the block there has a count of 0.
    // The status reply at +10 is not given, and its offset is 0.
    EXPECT_NE(v.u16(ep + 12), 0);
    EXPECT_EQ(v.counted(v.u16(ep + 12)), bytes{});
    EXPECT_EQ(v.u16(ep + 14), 0);
    // The after-reset set starts at +14 in the same order, so its status reply is at +16 and the
    // two around it are absent.
    EXPECT_EQ(v.counted(v.u16(ep + 16)), (bytes{'S', 'T', '2'}));
    EXPECT_EQ(v.u16(ep + 18), 0);
    expect_same_printer_answers(model, decode_printers(f));
}

TEST(StandinDescription, OverlongDescriptionIsRefusedNamingTheSection) {
    // One ID of 40000 characters would fit in the 49152 bytes; two of them do not. The limit thus
    // applies to the description as a whole.
    const std::string long_id(40000, 'x');
    const printer_driver_model model = read_printer_driver(nlohmann::json{
        {"ports", {{"LPT1", {{"attached", {{"kind", "device_id_only"}, {"device_id", long_id}}}}},
                   {"LPT2", {{"attached", {{"kind", "device_id_only"}, {"device_id", long_id}}}}}}}});
    try {
        standins::describe_printer_driver(model);
        FAIL() << "a description of 80000 bytes was written";
    } catch (const standins::description_error& e) {
        EXPECT_NE(std::string(e.what()).find("printer_driver"), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find("49152"), std::string::npos) << e.what();
    }
}

// One limit for both kinds (FORMAT.md): 49152 bytes, what a stand-in loads. A description of
// that length is written; one a byte or a record longer is refused, naming the section and the limit.
TEST(StandinDescription, DescriptionsUpToTheStandInsLimitAreWrittenLongerOnesRefused) {
    // Header and body 78, the attached record 22, the counted Device ID 2 + 2 + text.
    auto printer_with_id_text = [](size_t text) {
        // With 49048 characters the sum is 78 + 22 + 2 + 2 + 49048 = 49152, just at the limit; one
        // more character goes over.
        return standins::describe_printer_driver(read_printer_driver(nlohmann::json{
            {"ports", {{"LPT1", {{"attached", {{"kind", "device_id_only"}, {"device_id", std::string(text, 'x')}}}}}}}}));
    };
    // Header and body 36, one host of 12 bytes without devices, 16 bytes an override.
    auto usb_with_overrides = [](size_t count) {
        nlohmann::json bus = nlohmann::json::parse(R"({"hosts": [{"index": 0, "type": 0, "pci": false, "irq": 11,
            "root_ports": 2, "pci_vendor": "0x8086", "pci_device": "0x24C2", "devices": []}], "overrides": []})");
        // 3069 overrides give 36 + 12 + 16 * 3069 = 49152. The next one adds a whole record, so
        // the first refused size is 49168.
        for (size_t k = 0; k < count; ++k) bus["overrides"].push_back(nlohmann::json::parse(R"({"function": 250, "ax": "0x0001"})"));
        return standins::describe_usb_host(read_usb_bus(bus));
    };
    struct limit_case {
        const char* what;
        std::function<bytes()> describe;
        // 0 can stand for a refusal because a written description has at least its header.
        size_t length;          // 0: refused
        const char* section;
    };
    const limit_case cases[] = {
        {"printer description of 49152 bytes", [&] { return printer_with_id_text(49048); }, 49152, "printer_driver"},
        {"printer description of 49153 bytes", [&] { return printer_with_id_text(49049); }, 0, "printer_driver"},
        {"USB description of 49152 bytes", [&] { return usb_with_overrides(3069); }, 49152, "usb_host"},
        {"USB description of 49168 bytes", [&] { return usb_with_overrides(3070); }, 0, "usb_host"},
    };
    for (const limit_case& c : cases) {
        try {
            const bytes file = c.describe();
            // Also catches a case that should be refused but is written, since no file has length
            // 0.
            EXPECT_EQ(file.size(), c.length) << c.what;
        } catch (const standins::description_error& e) {
            // Reached on a refusal, so a case that names a real length fails here with the
            // message.
            EXPECT_EQ(c.length, 0u) << c.what << ": " << e.what();
            EXPECT_NE(std::string(e.what()).find(c.section), std::string::npos) << c.what << ": " << e.what();
            // The phrase "at most" ties the number to the limit; the bare number could also match
            // a size given in the message.
            EXPECT_NE(std::string(e.what()).find("at most 49152"), std::string::npos) << c.what << ": " << e.what();
        }
    }
}

}  // namespace

namespace {

// A printer that answers from somewhere the description cannot hold (a host device, say).
class unscripted_printer final : public pcsim::devices::attached_printer {
public:
    // Fixed answers will do: the test needs a type that is neither of the two scripted printers,
    // and nothing it returns is compared.
    uint8_t status() override { return 0x90; }
    pcsim::devices::xps_transfer device_id(uint16_t) override { return {}; }
    pcsim::devices::xps_transfer write(const uint8_t*, uint16_t) override { return {}; }
    pcsim::devices::xps_transfer read(uint16_t) override { return {}; }
    // There is no state to carry over, so a new object is as good as a copy.
    std::unique_ptr<attached_printer> clone() const override { return std::make_unique<unscripted_printer>(); }
};

TEST(StandinDescription, PrinterKindTheStandInsDoNotModelIsRefusedNamingThePort) {
    pcsim::devices::printer_driver_model model;
    // Ports count from 0 here and from 1 in the names, so index 5 must be reported as LPT6.
    model.ports[5].listed = true;
    model.ports[5].int17 = true;
    model.ports[5].printer = pcsim::devices::printer_slot(std::make_unique<unscripted_printer>());
    try {
        standins::describe_printer_driver(model);
        // Reached when no exception was thrown, which would mean the printer had been written as
        // something it is not.
        FAIL() << "a printer without a script was described";
    } catch (const standins::description_error& e) {
        // The message must give the full path into the machine file, so that its author can find
        // the entry to change.
        EXPECT_NE(std::string(e.what()).find("printer_driver.ports.LPT6.attached"), std::string::npos) << e.what();
    }
}

}  // namespace
