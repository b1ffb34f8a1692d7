// The printer ports model: port test, status, Device ID, write and read with their AX and CX.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "pcsim/devices/printer_config.h"
#include "pcsim/devices/printer_ports.h"

namespace {

using namespace pcsim::devices;

// LPT1 an HP-like printer, LPT2 served by IOCTL only, LPT3 an Epson printer, LPT5 a port that
// is named but not served, LPT6 a printer whose driver gives a short count, LPT7 one that fails.
const char* const PORTS = R"({
  "ports": {
    "LPT1": {"attached": {"kind": "device_id_only", "device_id": "MFG:HP;MDL:Deskjet 990C;CLS:PRINTER;"}},
    "LPT2": {"served": "ioctl", "status": "0x10", "attached": {"kind": "device_id_only", "device_id": "CLS:PRINTER;"}},
    "LPT3": {"served": "int17", "attached": {"kind": "epson", "device_id": "MFG:EPSON;CMD:ESCPL2;CLS:PRINTER;",
             "iq_reply": "IQ:3C32281E;\f"}},
    "LPT5": {"served": "none", "status": "0x90", "attached": {"kind": "device_id_only", "device_id": "CLS:PRINTER;"}},
    "LPT6": {"attached": {"kind": "device_id_only", "device_id": "MFG:HP;CLS:PRINTER;", "device_id_ax": "0x0009", "device_id_cx": 10}},
    "LPT7": {"attached": {"kind": "epson", "write_fails": true, "reads_empty": true, "iq_reply": "IQ:;"}},
    "LPT8": {}
  }
})";

printer_driver_model ports() { return read_printer_driver(nlohmann::json::parse(PORTS)); }

std::string text(const std::vector<uint8_t>& b, size_t from = 0) { return std::string(b.begin() + from, b.end()); }

TEST(PrinterPorts, InstallationCheckSwapsTheSignatures) {
    const auto r = xps_install_answer(ports());
    ASSERT_TRUE(r);
    EXPECT_EQ(r->ax, 0);
    EXPECT_EQ(r->bx, 0x5421);
    EXPECT_EQ(r->cx, 0x4C50);
    EXPECT_EQ(r->dx, 0xFFFF);
}

TEST(PrinterPorts, InstallationCheckCanStaySilentOrAnswerWrongly) {
    EXPECT_FALSE(xps_install_answer(read_printer_driver(nlohmann::json::parse(R"({"installation_check": "silent"})"))));
    const auto r = xps_install_answer(read_printer_driver(nlohmann::json::parse(R"({"installation_check": {"bx": "0x4C50"}})")));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->ax, 0);
    EXPECT_EQ(r->bx, 0x4C50);
}

TEST(PrinterPorts, PortTestAnswersOnlyForPortsServedThroughTheInterrupt) {
    const struct { uint16_t port; uint16_t ax; uint16_t bx; } cases[] = {
        {0, XPS_OK, 0x5421}, {1, XPS_ERR_NOT_SERVED, 0x4C50}, {2, XPS_OK, 0x5421}, {3, XPS_ERR_NOT_SERVED, 0x4C50},
        {4, XPS_ERR_NOT_SERVED, 0x4C50}, {7, XPS_OK, 0x5421}, {8, XPS_ERR_NOT_SERVED, 0x4C50}, {9, XPS_ERR_NOT_SERVED, 0x4C50},
        {0xFFFE, XPS_ERR_NOT_SERVED, 0x4C50}};
    const printer_driver_model m = ports();
    for (const auto& c : cases) {
        const xps_registers r = xps_port_test(m, c.port);
        EXPECT_EQ(r.ax, c.ax) << c.port;
        EXPECT_EQ(r.bx, c.bx) << c.port;
        EXPECT_EQ(r.dx, c.port) << c.port;
    }
}

TEST(PrinterPorts, IoctlQueryAnswersOnlyTheIoctlPortsAndOnlyCategory05Function60) {
    const printer_driver_model m = ports();
    EXPECT_TRUE(xps_ioctl_query(m, 0, 0x0560));
    EXPECT_TRUE(xps_ioctl_query(m, 1, 0x0560));
    EXPECT_FALSE(xps_ioctl_query(m, 2, 0x0560));
    EXPECT_FALSE(xps_ioctl_query(m, 0, 0x0565));
    EXPECT_FALSE(xps_ioctl_query(m, 0, 0x0860));
    EXPECT_FALSE(xps_ioctl_query(m, 3, 0x0560));
}

TEST(PrinterPorts, StatusIsTheMachineFilesByteAndUnnamedPortsAreLeftToTheBios) {
    const printer_driver_model m = ports();
    EXPECT_EQ(xps_status(m, 0), 0x90);
    EXPECT_EQ(xps_status(m, 1), 0x10);
    EXPECT_EQ(xps_status(m, 4), 0x90);
    EXPECT_EQ(xps_status(m, 7), XPS_STATUS_EMPTY_PORT);
    EXPECT_FALSE(xps_status(m, 3));
    EXPECT_FALSE(xps_status(m, 9));
}

TEST(PrinterPorts, DeviceIdCarriesItsLengthBytesAndIsCutToTheLengthAsked) {
    const printer_driver_model m = ports();
    const xps_transfer whole = xps_device_id(m, 0, 1022);
    EXPECT_EQ(whole.ax, XPS_OK);
    ASSERT_EQ(whole.cx, 38);
    EXPECT_EQ(whole.bytes[0], 0);
    EXPECT_EQ(whole.bytes[1], 38);
    EXPECT_EQ(text(whole.bytes, 2), "MFG:HP;MDL:Deskjet 990C;CLS:PRINTER;");
    const xps_transfer cut = xps_device_id(m, 0, 9);
    EXPECT_EQ(cut.cx, 9);
    EXPECT_EQ(cut.bytes.size(), 9u);
    EXPECT_EQ(xps_device_id(m, 0, 0).bytes.size(), 0u);
}

TEST(PrinterPorts, DeviceIdAnswerCanBeAShortCountWithAx0009) {
    const xps_transfer t = xps_device_id(ports(), 5, 1022);
    EXPECT_EQ(t.ax, XPS_TIMEOUT);
    EXPECT_EQ(t.cx, 10);
    EXPECT_EQ(t.bytes.size(), 10u);
}

TEST(PrinterPorts, PortsNotServedOrWithNothingAttachedRefuseTransfers) {
    printer_driver_model m = ports();
    const uint8_t data[1] = {'x'};
    const struct { uint16_t port; uint16_t ax; } cases[] = {{4, XPS_ERR_NOT_SERVED}, {3, XPS_ERR_NOT_SERVED},
                                                           {9, XPS_ERR_NOT_SERVED}, {7, XPS_TIMEOUT}};
    for (const auto& c : cases) {
        EXPECT_EQ(xps_device_id(m, c.port, 100).ax, c.ax) << c.port;
        EXPECT_EQ(xps_device_id(m, c.port, 100).cx, 0) << c.port;
        EXPECT_EQ(xps_write(m, c.port, data, 1).ax, c.ax) << c.port;
        EXPECT_EQ(xps_read(m, c.port, 100).ax, c.ax) << c.port;
        EXPECT_EQ(xps_read(m, c.port, 100).cx, 0) << c.port;
    }
}

TEST(PrinterPorts, EpsonAnswerArrivesThroughReadsWithAShortCount) {
    printer_driver_model m = ports();
    const xps_transfer w = xps_write(m, 2, EPSON_INK_QUANTITY.data(), static_cast<uint16_t>(EPSON_INK_QUANTITY.size()));
    EXPECT_EQ(w.ax, XPS_OK);
    EXPECT_EQ(w.cx, 32);
    EXPECT_EQ(w.note, "remote IQ, 13 reply bytes queued");
    const xps_transfer r = xps_read(m, 2, 511);
    EXPECT_EQ(r.ax, XPS_TIMEOUT);
    EXPECT_EQ(r.cx, 13);
    EXPECT_EQ(text(r.bytes), "IQ:3C32281E;\f");
    const xps_transfer again = xps_read(m, 2, 511);
    EXPECT_EQ(again.cx, 0);
}

TEST(PrinterPorts, ReadFillingTheBufferExactlyIsNoTimeout) {
    printer_driver_model m = ports();
    xps_write(m, 2, EPSON_INK_QUANTITY.data(), static_cast<uint16_t>(EPSON_INK_QUANTITY.size()));
    const xps_transfer r = xps_read(m, 2, 4);
    EXPECT_EQ(r.ax, XPS_OK);
    EXPECT_EQ(text(r.bytes), "IQ:3");
}

TEST(PrinterPorts, FailingWritesAndEmptyReads) {
    printer_driver_model m = ports();
    const xps_transfer w = xps_write(m, 6, EPSON_INK_QUANTITY.data(), static_cast<uint16_t>(EPSON_INK_QUANTITY.size()));
    EXPECT_EQ(w.ax, XPS_TIMEOUT);
    EXPECT_EQ(w.cx, 0);
    const xps_transfer r = xps_read(m, 6, 511);
    EXPECT_EQ(r.ax, XPS_TIMEOUT);
    EXPECT_EQ(r.cx, 0);
}

TEST(PrinterPorts, HpLikePrinterTakesPrintDataAndSendsNothingBack) {
    printer_driver_model m = ports();
    EXPECT_EQ(xps_write(m, 0, EPSON_INK_QUANTITY.data(), 32).ax, XPS_OK);
    const xps_transfer r = xps_read(m, 0, 511);
    EXPECT_EQ(r.ax, XPS_TIMEOUT);
    EXPECT_EQ(r.cx, 0);
}

}  // namespace
