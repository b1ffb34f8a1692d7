// The drivers' trace lines and their chaining, on a stand-in for the virtual PC (no CPU emulator).
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "pcsim/devices/printer_config.h"
#include "pcsim/devices/usb_bus_config.h"
#include "pcsim/drivers/printer_driver.h"
#include "pcsim/drivers/usb_host.h"

namespace {

using namespace pcsim;

// Registers, memory, vectors, devices and the trace of a machine, held in plain containers.
class bench_pc : public pc {
public:
    // The enumerator's value is the index, so reg16 may have no value above 13.
    uint16_t reg(reg16 r) const override { return regs_[static_cast<size_t>(r)]; }
    void set_reg(reg16 r, uint16_t value) override { regs_[static_cast<size_t>(r)] = value; }
    // reg32 lists EAX-ESP in the order reg16 lists AX-SP: the low half is the 16-bit register.
    uint32_t reg(reg32 r) const override {
        const auto i = static_cast<size_t>(r);
        // Joins the two halves: an upper half of 1234h over AX = 5678h reads as 12345678h.
        // Widening before the shift keeps the upper half from being shifted into the sign bit of
        // an int.
        return static_cast<uint32_t>(upper_[i]) << 16 | regs_[i];
    }
    void set_reg(reg32 r, uint32_t value) override {
        const auto i = static_cast<size_t>(r);
        // Both halves are written, so a later 16-bit read sees the new low half.
        upper_[i] = static_cast<uint16_t>(value >> 16);
        regs_[i] = static_cast<uint16_t>(value);
    }
    void read_memory(uint32_t address, void* dest, size_t length) const override {
        // Addresses wrap at MEMORY_SIZE, so an access that runs past the end goes on at address 0
        // and never leaves the vector.
        for (size_t i = 0; i < length; ++i) static_cast<uint8_t*>(dest)[i] = ram_[(address + i) % MEMORY_SIZE];
    }
    void write_memory(uint32_t address, const void* src, size_t length) override {
        for (size_t i = 0; i < length; ++i) ram_[(address + i) % MEMORY_SIZE] = static_cast<const uint8_t*>(src)[i];
    }
    void set_interrupt_handler(uint8_t vector, interrupt_handler handler) override { vectors_[vector] = std::move(handler); }
    interrupt_handler interrupt_handler_for(uint8_t vector) const override {
        const auto it = vectors_.find(vector);
        // Returns an empty function for a vector nobody has set, and otherwise a copy, so a driver
        // can keep the earlier handler after replacing it.
        return it == vectors_.end() ? interrupt_handler() : it->second;
    }
    // The name is copied into the map as the key before the device is moved. A second device of
    // the same name replaces the first.
    void add_char_device(char_device device) override { devices_[device.name] = std::move(device); }
    char_device* find_char_device(std::string_view name) override {
        const auto it = devices_.find(std::string(name));
        // The pointer leads into the map and stays valid while other devices are added.
        return it == devices_.end() ? nullptr : &it->second;
    }
    // Reported as on, so that the drivers write the lines the tests compare.
    bool tracing() const override { return true; }
    void trace(std::string_view line) override { lines.emplace_back(line); }
    uint64_t clock_ms() const override { return 0; }
    // Records the message and returns, so the code that called it carries on.
    void fail(std::string message) override { failures.push_back(std::move(message)); }

    // INT `vector` with the registers given; DS = ES = 1000h.
    void interrupt(uint8_t vector, uint16_t ax, uint16_t bx, uint16_t cx, uint16_t dx) {
        set_reg(reg16::ax, ax);
        set_reg(reg16::bx, bx);
        set_reg(reg16::cx, cx);
        set_reg(reg16::dx, dx);
        set_reg(reg16::ds, 0x1000);
        set_reg(reg16::es, 0x1000);
        // at() throws if no handler was set for the vector, which gtest reports as a failed test.
        // SI and DI aren't loaded here and keep their earlier values, 0 in a new machine.
        vectors_.at(vector)(*this);
    }

    std::vector<std::string> lines;
    std::vector<std::string> failures;

private:
    uint16_t regs_[14] = {};
    // Upper halves exist for the eight general registers alone; segment registers have 16 bits.
    uint16_t upper_[8] = {};
    std::vector<uint8_t> ram_ = std::vector<uint8_t>(MEMORY_SIZE);
    std::map<uint8_t, interrupt_handler> vectors_;
    std::map<std::string, char_device> devices_;
};

const char* const BUS = R"({"hosts": [{"index": 0, "type": "EHCI", "devices": [
    {"address": 2, "interfaces": [{"number": 0, "settings": [{"setting": 0, "class": 8}, {"setting": 3, "class": 8}]}]}]}]})";

// Places the block at 1000:0200, where a call with DX = 0200h finds it, as interrupt() loads 1000h
// into both DS and ES. The host stays 0, the index used in BUS.
void put_block(bench_pc& m, uint8_t function, uint8_t address, uint8_t interface, uint8_t setting) {
    devices::usb_request_block b{};
    b.function = function;
    b.address = address;
    b.interface = interface;
    b.setting = setting;
    m.write_memory(linear(0x1000, 0x0200), &b, sizeof b);
}

TEST(DriverTrace, UsbCallLineNamesTheInputsAndBothRegisterSets) {
    bench_pc m;
    install_usb_host(m, devices::read_usb_bus(nlohmann::json::parse(BUS)));
    put_block(m, 113, 2, 0, 3);
    // The block has to be in memory before this call, because the driver reads its inputs from
    // there.
    m.interrupt(USB_DRIVER_INT, 0x5001, 0x5553, 0x4221, 0x0200);
    ASSERT_EQ(m.lines.size(), 1u);
    // BX = 0008h is class 8 with no subclass. CX is 0 because setting 3 names no protocol and is
    // neither active nor owned.
    EXPECT_EQ(m.lines[0], "int 14 usb fn=113 host=0 address=2 interface=0 setting=3 "
                          "AX=5001 BX=5553 CX=4221 DX=0200 SI=0000 DI=0000 DS=1000 ES=1000 CF=0 -> "
                          "AX=0000 BX=0008 CX=0000 DX=0000 SI=0000 DI=0000 DS=1000 ES=1000 CF=0");
}

TEST(DriverTrace, UsbCallsWithoutSignaturesGoOnToTheHandlerBefore) {
    bench_pc m;
    int bios_calls = 0;
    // Has to be set before the driver is installed, since the driver passes calls on to the
    // handler it finds at that moment.
    m.set_interrupt_handler(USB_DRIVER_INT, [&bios_calls](pc& p) { ++bios_calls; p.trace("int 14 bios"); });
    install_usb_host(m, devices::read_usb_bus(nlohmann::json::parse(BUS)));
    // Three calls that aren't for the driver: one lacks the signature in CX, one has the two
    // signatures exchanged, and one has both right but another function in AX.
    m.interrupt(USB_DRIVER_INT, 0x5000, 0x5553, 0x0000, 0);
    m.interrupt(USB_DRIVER_INT, 0x5001, 0x4221, 0x5553, 0x0200);
    m.interrupt(USB_DRIVER_INT, 0x0300, 0x5553, 0x4221, 0);
    EXPECT_EQ(bios_calls, 3);
    // AX still holds the caller's value, so the driver changed nothing before passing the call on.
    EXPECT_EQ(m.reg(reg16::ax), 0x0300);
    m.interrupt(USB_DRIVER_INT, 0x5000, 0x5553, 0x4221, 0);
    EXPECT_EQ(bios_calls, 3);
    // rfind with position 0 can match at the start alone, so this is a test for a prefix.
    EXPECT_EQ(m.lines.back().rfind("int 14 usb install ", 0), 0u) << m.lines.back();
}

TEST(DriverTrace, PrinterWriteLogsItsBytesAndTheVerdict) {
    bench_pc m;
    m.set_interrupt_handler(PRINTER_INT, [](pc&) {});
    install_printer_driver(m, devices::read_printer_driver(nlohmann::json::parse(
                                  R"({"ports": {"LPT2": {"attached": {"kind": "epson"}}}})")));
    // The third byte is 0Ah where the remote command has 1Bh, so the bytes match that command up
    // to index 2.
    const uint8_t data[3] = {0x1B, 0x40, 0x0A};
    m.write_memory(linear(0x1000, 0x0300), data, sizeof data);
    // BX is the offset of the data, CX its length, and DX the zero-based port, so 1 means LPT2.
    m.interrupt(PRINTER_INT, 0x1B21, 0x0300, 3, 1);
    ASSERT_EQ(m.lines.size(), 2u);
    // AX = 0 and CX = 3 show the write succeeding: the verdict on the next line concerns the
    // command and doesn't fail the transfer.
    EXPECT_EQ(m.lines[0], "int 17 xps write LPT2 AX=1B21 BX=0300 CX=0003 DX=0001 SI=0000 DI=0000 DS=1000 ES=1000 CF=0 -> "
                          "AX=0000 BX=0300 CX=0003 DX=0001 SI=0000 DI=0000 DS=1000 ES=1000 CF=0");
    EXPECT_EQ(m.lines[1], "int 17 xps write LPT2 data (3) 1B 40 0A [rejected: byte 2 is 0A, remote IQ has 1B there]");
}

TEST(DriverTrace, LptDeviceIoctlQueryIsTracedAndAnswersOnlyCategory05Function60) {
    bench_pc m;
    m.set_interrupt_handler(PRINTER_INT, [](pc&) {});
    install_printer_driver(m, devices::read_printer_driver(nlohmann::json::parse(R"({"ports": {"LPT9": {"served": "ioctl"}}})")));
    char_device* lpt9 = m.find_char_device("LPT9");
    // ASSERT ends the test here on a null pointer, which the lines below would otherwise
    // dereference.
    ASSERT_NE(lpt9, nullptr);
    EXPECT_EQ(lpt9->device_info, 0x80A0);
    EXPECT_TRUE(lpt9->ioctl_query(m, 0x0560));
    EXPECT_FALSE(lpt9->ioctl_query(m, 0x0561));
    EXPECT_EQ(m.lines[0], "int 21 4410 xps LPT9 CX=0560 -> supported");
    // The refused query is traced as well, so the log shows what a program tried.
    EXPECT_EQ(m.lines[1], "int 21 4410 xps LPT9 CX=0561 -> not supported");
    // LPT8 isn't named in the configuration, so installing the driver adds no device for it.
    EXPECT_EQ(m.find_char_device("LPT8"), nullptr);
}

}  // namespace
