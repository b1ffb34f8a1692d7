// The port probe's chain of tests, its failure reports and the dispatch to the decoders.
#include <gtest/gtest.h>

#include "dyemeter/probe.h"
#include "tests/unit/dyemeter/support.h"
#include "tests/unit/row_name.h"

namespace {

// Drives probe_port against the scripted driver and judges it by its return value, the driver
// calls it made and the text it wrote. A table of ports that fail at successive stages runs with
// reporting on and off, and must stop calling the driver at the failing stage. Separate tests then
// cover a decoder's own failure report, the reuse of the Device ID buffer from port to port, and
// probes that succeed and return 1.
struct probe_case {
    const char* name;
    bool served;
    uint8_t status;
    bool answers;
    uint16_t count;
    const char* device_id;
    const char* message;
    std::vector<std::string> calls;
};
// Decimal is restored before the count, or a count of 10 would print as "a".
void PrintTo(const probe_case& c, std::ostream* os) {
    *os << (c.served ? "served" : "not served") << ", status " << std::hex << int(c.status) << std::dec << "h, Device ID "
        << (c.answers ? testing::PrintToString(c.device_id) : "unanswered") << ", count " << c.count;
}

const std::vector<std::string> ALL_TESTS = {"test 3", "status 3", "id 3 1022"};

// What a probe writes whatever it reports: the trace line of each driver call but the status read.
std::string trace_lines(const std::vector<std::string>& calls) {
    std::string lines;
    for (const auto& call : calls) {
        // rfind with position 0 is a prefix test. ALL_TESTS therefore gives two trace lines, one
        // for "test 3" and one for "id 3 1022", while "status 3" gives none.
        if (call.rfind("test ", 0) == 0) lines += "\r\nTest Port BIOS\r\n";
        if (call.rfind("id ", 0) == 0) lines += "\r\nGet Device ID BIOS\r\n";
    }
    return lines;
}

class ProbePort : public testing::TestWithParam<probe_case> {};

TEST_P(ProbePort, TheFirstFailingTestEndsTheProbeWithItsReport) {
    const auto& c = GetParam();
    for (int16_t report : {1, 0}) {
        // Restarting inside the loop keeps the first pass's calls and output out of the second
        // pass's comparisons. The port must be scripted after it, since a reset driver has default
        // ports.
        start_redirected();
        auto& port = fake_xps.ports[3];
        port.served = c.served;
        port.status = c.status;
        port.device_id_answers = c.answers;
        port.device_id_count = c.count;
        port.device_id = c.device_id;
        EXPECT_EQ(probe_port(3, report), 0);
        EXPECT_EQ(fake_xps.calls, c.calls) << c.name;
        std::string out = flushed_out();
        if (report)
            EXPECT_NE(out.find(std::string("LPT4:  ")), std::string::npos) << c.name;
        // With reporting on, the message need only appear somewhere in the output. With it off,
        // the whole output must equal the trace lines, so any stray report text fails.
        if (report)
            EXPECT_NE(out.find(std::string(c.message) + "\r\n"), std::string::npos) << c.name << out;
        else
            EXPECT_EQ(out, trace_lines(c.calls)) << c.name;
    }
}

// The rows follow the order of the tests, so each port passes the stages before the one it fails.
// In "ten_bytes" the fake still delivers the full Device ID, one that decodes in other tests, and
// only the returned CX of 10 makes the probe reject it.
INSTANTIATE_TEST_SUITE_P(Table, ProbePort, testing::Values(
    probe_case{"not_served", false, 0x90, true, 0, "CLS:PRINTER;",
               "Extended Int 17 Functions are not installed on this Port.", {"test 3"}},
    probe_case{"busy", true, 0x10, true, 0, "CLS:PRINTER;",
               "No Printer is currently attached to this Port.", {"test 3", "status 3"}},
    probe_case{"acknowledging", true, 0xD0, true, 0, "CLS:PRINTER;",
               "No Printer is currently attached to this Port.", {"test 3", "status 3"}},
    probe_case{"no_device_id", true, 0x90, false, 0, "CLS:PRINTER;",
               "This Device did not respond to the Device ID Request.", ALL_TESTS},
    probe_case{"ten_bytes", true, 0x90, true, 10, "CLS:PRINTER;CMD:PCL;VSTATUS:,KP050;",
               "This Device did not respond to the Device ID Request.", ALL_TESTS},
    probe_case{"no_class", true, 0x90, true, 0, "MFG:ACME;CMD:ESCP;",
               "This Device does not appear to be a compatible Printer.", ALL_TESTS},
    probe_case{"no_decoder", true, 0x90, true, 0, "MFG:ACME;CLS:PRINTER;CMD:PCL;",
               "This Printer is not compatible with DYEMETER.", ALL_TESTS}), row_name());

// The ID gets past the class test and reaches a decoder, which fails on CP050 where KP050 succeeds
// elsewhere. Its message appears although report is 0, unlike the messages in the table.
TEST(ProbePort, ADecoderWritesItsOwnReportEvenInAScan) {
    start_redirected();
    auto& port = fake_xps.ports[0];
    port.served = true;
    port.device_id = "CLS:PRINTER;CMD:PCL;VSTATUS:,CP050;";
    EXPECT_EQ(probe_port(0, 0), 0);
    EXPECT_NE(flushed_out().find("The Status String could not be decoded correctly."), std::string::npos);
}

TEST(ProbePort, ABufferFromAnEarlierPortIsZeroedBeforeTheNextProbe) {
    start_redirected();
    auto& first = fake_xps.ports[0];
    first.served = true;
    first.device_id = "CLS:PRINTER;CMD:PCL;VSTATUS:,KP050;MFG:AAAAAAAAAAAAAAAAAAAAAAAAAAAA;";
    EXPECT_EQ(probe_port(0, 1), 1);
    auto& second = fake_xps.ports[1];
    second.served = true;
    second.device_id = "CLS:PRINTER;CMD:PCL;VSTATUS:,KP050;";
    EXPECT_EQ(probe_port(1, 1), 1);
    // The first ID repeats this text and adds an MFG field. Without zeroing, that field would
    // follow directly after the second ID, and the comparison, which runs to the terminating zero,
    // would see it.
    EXPECT_STREQ(device_id_text(), ";CLS:PRINTER;CMD:PCL;VSTATUS:,KP050;");
}

TEST(ProbePort, EpsonAndHpPrintersReachTheirDecoders) {
    start_redirected();
    auto& port = fake_xps.ports[2];
    port.served = true;
    port.device_id = "CLS:PRINTER;CMD:ESCPL2;";
    port.replies = {"IQ:40;"};
    EXPECT_EQ(probe_port(2, 0), 1);
    // The same port now changes from ESCPL2 to PCL, with no restart between, so the output checked
    // below holds both probes.
    port.device_id = "CLS:PRINTER;CMD:PCL;S:012345678924100003cc2000014;VSTATUS:,KP050;";
    EXPECT_EQ(probe_port(2, 0), 1);
    std::string out = flushed_out();
    EXPECT_NE(out.find("IQ:40;"), std::string::npos);
    EXPECT_NE(out.find("S:012345678924100003cc2000014;"), std::string::npos);
    // The ID carries both S: and VSTATUS: fields; the S: text must be printed and the VSTATUS:
    // text must not end a line.
    EXPECT_EQ(out.find("VSTATUS:,KP050;\r\n"), std::string::npos) << out;
}

}  // namespace
