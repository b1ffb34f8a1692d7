// The enumerator and the hub driver over the scripted controller, seen through the INT 14h
// answers a lister gets: addresses, hubs and ports, speeds, settings, failures with their stage.
#include <gtest/gtest.h>

#include "hostdrv/answers.h"
#include "hostdrv/bus_table.h"
#include "hostdrv/enumerate.h"
#include "pluglist/usb_driver.h"
#include "tests/unit/hostdrv/fake_controller.h"
#include "tests/unit/row_name.h"

namespace {

// Builds a tree of fake devices, enumerates it once and compares what the INT 14h functions
// report, and in places what the fake devices themselves recorded, with the expected values. A
// test fills `controller` first and calls run() after that, because fake_host() takes the number
// of root ports from the tree as it stands. The enumerator writes its results to the table behind
// `bus`, and call() reads them back through answer_driver_call(). The parameterized fixtures reuse
// the same set-up for choosing a configuration and for failures at single requests.
constexpr uint16_t PCI_VENDOR = 0x8086;
constexpr uint16_t PCI_DEVICE = 0x7020;

struct answer {
    uint16_t ax, bx, cx, dx;
};

// The block lives on this function's stack, so the pointer in fake_caller_memory is good for one
// call only and is set anew each time. The last two registers are 0, so the copy starts at the
// block's first byte.
answer call(uint8_t function, uint8_t address, uint8_t interface = 0, uint8_t setting = 0) {
    usb_request_block block{};
    block.function = function;
    block.host = 0;
    block.address = address;
    block.interface = interface;
    block.setting = setting;
    fake_caller_memory = reinterpret_cast<const uint8_t*>(&block);
    driver_registers r{USB_FUNCTION_CALL, USB_SIGNATURE_BX, USB_SIGNATURE_CX, 0, 0};
    EXPECT_EQ(answer_driver_call(r), 1);
    return {r.ax, r.bx, r.cx, r.dx};
}

// Hub address and port of the device at `address` (function 33).
std::pair<int, int> hub_of(uint8_t address) {
    const answer a = call(USB_FN_DEVICE_HUB, address);
    // BL is the hub's address and BH the port: BX 0402h gives {2, 4}. The root hub has no hub
    // above it and reads back as {FFh, 0}.
    return {a.bx & 0xFF, a.bx >> 8};
}

class Enumeration : public testing::Test {
protected:
    fake_controller controller;
    void SetUp() override {
        // Static, so that `bus` still points at valid memory when the fixture object is gone. The
        // table is therefore shared by the tests, and without the assignment below the devices of
        // the previous test would still be in it.
        static bus_table table;
        table = bus_table{};
        bus = &table;
        bus->host_count = 1;
    }
    void run() {
        usb_host host = fake_host(controller);
        enumerate_host(host, PCI_VENDOR, PCI_DEVICE);
        // The message after << is evaluated only when the check fails, so front() is never called
        // on an empty list.
        EXPECT_TRUE(controller.faults.empty()) << controller.faults.front();
    }
};

TEST_F(Enumeration, DevicesBehindAHubGetItsAddressAndPortAndTheirOwnSpeed) {
    controller.root.resize(2);
    controller.root[0] = make_hub(4);
    // `ports` counts from 0 and the bus from 1: ports[1] is the hub's port 2 and ports[3] its port
    // 4, which are the numbers hub_of() is compared with below.
    controller.root[0]->ports[1] = make_device(0x0627, 0, {{0, 0, 3, 1, 1}});
    controller.root[0]->ports[1]->low_speed = true;
    controller.root[0]->ports[3] = make_device(0x0627, 0, {{0, 0, 3, 0, 0}});
    controller.root[1] = make_device(0x46F4, 0, {{0, 0, 8, 6, 80}});
    controller.root[1]->max_packet_0 = 64;
    controller.root[1]->status = 0x0001;
    run();

    // Root hub 1, the hub 2 on root port 1, the stick on root port 2, then the hub's ports 2 and 4.
    EXPECT_EQ(hub_of(1), std::make_pair(0xFF, 0));
    EXPECT_EQ(hub_of(2), std::make_pair(1, 1));
    EXPECT_EQ(hub_of(3), std::make_pair(1, 2));
    EXPECT_EQ(hub_of(4), std::make_pair(2, 2));
    EXPECT_EQ(hub_of(5), std::make_pair(2, 4));
    // Five devices use up addresses 1 to 5, so 6 has to answer that there is no such device.
    EXPECT_EQ(call(USB_FN_DEVICE_STATUS, 6).ax, 0x0002);

    const answer root = call(USB_FN_DEVICE_IDS, 1);
    EXPECT_EQ(root.bx, PCI_VENDOR);
    EXPECT_EQ(root.cx, PCI_DEVICE);
    EXPECT_EQ(call(USB_FN_DEVICE_CLASS, 4).dx, 1) << "the low-speed keyboard";
    EXPECT_EQ(call(USB_FN_DEVICE_CLASS, 5).dx, 0);
    // The fake's bcd_usb of 0110h comes back packed as 11h in CH, with the device protocol in CL.
    // In the interface answers below, BL is the class and BH the subclass, CL the protocol, bit 8
    // of CX "active" and bit 9 "owned".
    const answer storage = call(USB_FN_DEVICE_CLASS, 3);
    EXPECT_EQ(storage.cx, 0x1100) << "USB 1.1, protocol 0";
    EXPECT_EQ(call(USB_FN_INTERFACE, 3).bx, 0x0608);
    EXPECT_EQ(call(USB_FN_INTERFACE, 3).cx, 0x0100 | 80) << "active, not owned, protocol 80";
    EXPECT_EQ(call(USB_FN_INTERFACE, 2).cx, 0x0300) << "the hub's interface: active and owned";
    const answer power = call(USB_FN_DEVICE_POWER, 3);
    // The configuration descriptor counts in units of 2 mA, so the fake's max_power of 50 is
    // reported as 100.
    EXPECT_EQ(power.bx, 100);
    EXPECT_EQ(power.cx, 1) << "GET_STATUS said self-powered";
    EXPECT_EQ(call(USB_FN_DEVICE_STATUS, 3).bx, 0x0001) << "configuration 1, no flags";
}

TEST_F(Enumeration, AHubBehindAHubServesItsPortsAfterTheTierAbove) {
    controller.root.resize(2);
    controller.root[1] = make_hub(4);
    controller.root[1]->ports[2] = make_hub(4);
    controller.root[1]->ports[2]->ports[1] = make_device(0x1111, 0, {{0, 0, 3, 0, 0}});
    controller.root[1]->ports[3] = make_device(0x2222, 0, {{0, 0, 3, 0, 0}});
    run();
    // A tier's devices before the next tier's: the inner hub 3 and the device 4 on hub 2, then
    // the device 5 on hub 3.
    EXPECT_EQ(hub_of(2), std::make_pair(1, 2));
    EXPECT_EQ(hub_of(3), std::make_pair(2, 3));
    EXPECT_EQ(hub_of(4), std::make_pair(2, 4));
    // The vendor numbers tell the two plain devices apart. Address 4 belongs to the one on the
    // outer hub although the inner hub sits on a lower port, so the order is by tier and not depth
    // first.
    EXPECT_EQ(call(USB_FN_DEVICE_IDS, 4).bx, 0x2222);
    EXPECT_EQ(hub_of(5), std::make_pair(3, 2));
    EXPECT_EQ(call(USB_FN_DEVICE_IDS, 5).bx, 0x1111);
}

TEST_F(Enumeration, AlternateSettingsAnswerByInterfaceAndSettingAndOnlySetting0IsActive) {
    controller.root.resize(1);
    controller.root[0] = make_device(0x46F4, 0, {{0, 0, 1, 1, 0}, {1, 0, 1, 2, 0}, {1, 1, 1, 2, 0}, {1, 2, 1, 2, 0}});
    run();
    EXPECT_EQ(call(USB_FN_INTERFACE, 2, 1, 0).cx, 0x0100);
    // Interface 1 has settings 0 to 2. Setting 2 is found with class 1 and subclass 2 but without
    // the active bit, while setting 3 and interface 2 below do not exist and give error 0003h.
    const answer third = call(USB_FN_INTERFACE, 2, 1, 2);
    EXPECT_EQ(third.ax, 0);
    EXPECT_EQ(third.bx, 0x0201);
    EXPECT_EQ(third.cx, 0x0000);
    EXPECT_EQ(call(USB_FN_INTERFACE, 2, 1, 3).ax, 0x0003);
    EXPECT_EQ(call(USB_FN_INTERFACE, 2, 2, 0).ax, 0x0003);
}

// The first_ fields describe interface 0 of the configuration with value 2. The expected fields
// name the configuration that must win: value 1 with class 2 when the first is passed over, value
// 2 with the row's own class when it is kept.
struct configuration_row {
    const char* name;
    uint8_t first_class, first_subclass, first_protocol;
    uint8_t expected_value;
    uint8_t expected_class;
};

class ConfigurationChoice : public Enumeration, public testing::WithParamInterface<configuration_row> {};

// The first configuration (value 2) against the second (value 1, a CDC Ethernet control interface).
TEST_P(ConfigurationChoice, TakesTheFirstThatIsNotVendorSpecificOrRndis) {
    const configuration_row& row = GetParam();
    controller.root.resize(1);
    controller.root[0] = make_device(0x0525, 2, {{0, 0, row.first_class, row.first_subclass, row.first_protocol},
                                                 {1, 0, 10, 0, 0}});
    controller.root[0]->configuration_value = 2;
    controller.root[0]->more_configurations = {{1, {{0, 0, 2, 6, 0}, {1, 0, 10, 0, 0}, {1, 1, 10, 0, 0}}}};
    run();
    EXPECT_EQ(call(USB_FN_DEVICE_STATUS, 2).bx, row.expected_value);
    // The line above checks what the driver reports, this one what the device was really sent with
    // SET_CONFIGURATION. Both have to agree.
    EXPECT_EQ(controller.root[0]->configured, row.expected_value);
    EXPECT_EQ(call(USB_FN_INTERFACE, 2, 0, 0).bx & 0xFF, row.expected_class);
}

INSTANTIATE_TEST_SUITE_P(Table, ConfigurationChoice,
                         testing::Values(configuration_row{"rndis_gives_way", 2, 2, 255, 1, 2},
                                         configuration_row{"vendor_specific_gives_way", 255, 0, 0, 1, 2},
                                         configuration_row{"a_standard_class_is_kept", 3, 1, 1, 2, 3}),
                         row_name());

// `descriptor` matters only when `request` is GET_DESCRIPTOR; the other rows leave it 0. `stage`
// is expected in CX and `code` in DX. In these rows a TRANSFER_STATUS result gives an even stage
// and its status bits as the code, while a time-out gives an odd stage: a stall at the device
// descriptor is 4 with 40h, a time-out there 3 with 0Fh.
struct failure_row {
    const char* name;
    uint8_t request;
    uint8_t descriptor;
    uint16_t result;
    uint8_t stage;
    uint16_t code;
};

class EnumerationFailure : public Enumeration, public testing::WithParamInterface<failure_row> {};

// The failing device is on root port 1; the device on root port 2 must still be enumerated, which
// it cannot be while the failed one answers at address 0 too.
TEST_P(EnumerationFailure, ShowsStageAndCodeAndTheNextPortGoesOn) {
    const failure_row& row = GetParam();
    controller.root.resize(2);
    controller.root[0] = make_device(0x1111, 0, {{0, 0, 3, 0, 0}});
    controller.root[0]->fail_request = row.request;
    controller.root[0]->fail_descriptor = row.descriptor;
    controller.root[0]->fail_result = row.result;
    controller.root[1] = make_device(0x2222, 0, {{0, 0, 3, 0, 0}});
    run();
    const answer failed = call(USB_FN_DEVICE_STATUS, 2);
    EXPECT_EQ(failed.ax, 0);
    EXPECT_EQ(failed.bx & 0x0100, 0x0100);
    EXPECT_EQ(failed.cx, row.stage);
    EXPECT_EQ(failed.dx, row.code);
    const answer first_row = call(USB_FN_INTERFACE, 2, 0, 0);
    EXPECT_EQ(first_row.ax, 0) << "the row that shows the failure";
    // Stages 3 to 8 end before a configuration descriptor has been taken in, so the interface row
    // is blank. Stages 10 and 12 come after it, so the row already shows class 3.
    if (row.stage < 2 * STEP_SET_CONFIG - 1) {
        EXPECT_EQ(first_row.bx, 0x0000) << "no class codes read yet";
        EXPECT_EQ(first_row.cx, 0x0000) << "neither active nor owned";
    } else {
        EXPECT_EQ(first_row.bx, 0x0003) << "the interface of the configuration that was read";
    }
    EXPECT_EQ(call(USB_FN_INTERFACE, 2, 0, 1).ax, 0x0003);
    // The second device has address 3 and not 2, so the failed one keeps its place in the table.
    EXPECT_EQ(call(USB_FN_DEVICE_STATUS, 3).bx, 0x0001);
    EXPECT_EQ(call(USB_FN_DEVICE_IDS, 3).bx, 0x2222);
}

INSTANTIATE_TEST_SUITE_P(
    Table, EnumerationFailure,
    testing::Values(
        failure_row{"stall_at_device_descriptor", GET_DESCRIPTOR, DESCRIPTOR_DEVICE, TRANSFER_STATUS | 0x40, 4, 0x40},
        failure_row{"time_out_at_device_descriptor", GET_DESCRIPTOR, DESCRIPTOR_DEVICE, ERROR_TIMED_OUT, 3, 0x0F},
        failure_row{"time_out_at_set_address", SET_ADDRESS, 0, ERROR_TIMED_OUT, 5, 0x0F},
        failure_row{"stall_at_configuration", GET_DESCRIPTOR, DESCRIPTOR_CONFIGURATION,
                    TRANSFER_STATUS | 0x40, 8, 0x40},
        failure_row{"crc_error_at_set_configuration", SET_CONFIGURATION, 0, TRANSFER_STATUS | 0x04, 10, 0x04},
        failure_row{"babble_at_get_status", GET_STATUS, 0, TRANSFER_STATUS | 0x10, 12, 0x10}),
    row_name());

TEST_F(Enumeration, AHubWhoseDescriptorStallsFailsAtTheHubStage) {
    controller.root.resize(1);
    controller.root[0] = make_hub(2);
    // The fake compares the descriptor type as well, so the hub's device and configuration
    // descriptors are still read and only the hub descriptor stalls.
    controller.root[0]->fail_request = GET_DESCRIPTOR;
    controller.root[0]->fail_descriptor = DESCRIPTOR_HUB;
    controller.root[0]->fail_result = TRANSFER_STATUS | 0x40;
    controller.root[0]->ports[0] = make_device(0x1111, 0, {{0, 0, 3, 0, 0}});
    run();
    const answer hub = call(USB_FN_DEVICE_STATUS, 2);
    EXPECT_EQ(hub.cx, 14);
    EXPECT_EQ(hub.dx, 0x40);
    EXPECT_EQ(call(USB_FN_DEVICE_STATUS, 3).ax, 0x0002) << "nothing behind a hub that failed";
}

TEST_F(Enumeration, ADeviceBelowTheSixthHubIsTooDeepAndIsNotReset) {
    controller.root.resize(1);
    controller.root[0] = make_hub(1);
    fake_device* hub = controller.root[0].get();
    // Adds five hubs below the one at tier 2. After the loop `hub` points at the innermost, the
    // sixth, whose only port takes the device that is too deep.
    for (int tier = 3; tier <= 7; ++tier) {
        hub->ports[0] = make_hub(1);
        hub = hub->ports[0].get();
    }
    hub->ports[0] = make_device(0x1111, 0, {{0, 0, 3, 0, 0}});
    run();
    // Root hub 1, hubs 2 to 7 at tiers 2 to 7, the device at tier 8.
    EXPECT_EQ(call(USB_FN_DEVICE_STATUS, 7).bx, 0x0201) << "configured, wake-up capable, not failed";
    const answer deep = call(USB_FN_DEVICE_STATUS, 8);
    EXPECT_EQ(deep.cx, 1);
    EXPECT_EQ(deep.dx, ERROR_HUB_TOO_DEEP);
    // Only a port reset sets `enabled`, so a device that was left alone still has it false.
    EXPECT_FALSE(hub->ports[0]->enabled);
}

TEST_F(Enumeration, AConfigurationLongerThanTheBufferKeepsTheInterfacesThatWereRead) {
    controller.root.resize(1);
    std::vector<fake_setting> settings;
    for (uint8_t i = 0; i < 8; ++i) settings.push_back({i, 0, 3, 0, 0});
    controller.root[0] = make_device(0x1111, 0, settings);
    controller.root[0]->padding = 70;       // ten 7-byte descriptors behind each interface
    run();
    // 9 + 8 x 79 bytes; the descriptor of interface 6 lies at 483-491, that of 7 at 562.
    EXPECT_EQ(call(USB_FN_INTERFACE, 2, 6).ax, 0);
    // Interface i starts at 9 + 79 x i. The expected split holds only while the enumerator's
    // buffer reaches past byte 491 but does not take in the descriptor at 562, so a change of the
    // buffer's size can break this test.
    EXPECT_EQ(call(USB_FN_INTERFACE, 2, 7).ax, 0x0003);
    EXPECT_EQ(call(USB_FN_DEVICE_STATUS, 2).bx, 0x0001) << "still configured";
}

TEST_F(Enumeration, DevicesBeyondTheTableAreLeftOutWithoutBeingReset) {
    // The tree asks for 74 entries: the root hub, the hub on the root port, 8 hubs below it and 64
    // devices below those. The test relies on DEVICES_MAX being smaller.
    controller.root.resize(1);
    controller.root[0] = make_hub(8);
    for (auto& port : controller.root[0]->ports) {
        port = make_hub(8);
        for (auto& leaf : port->ports) leaf = make_device(0x1111, 0, {{0, 0, 3, 0, 0}});
    }
    run();
    EXPECT_EQ(bus->device_count, DEVICES_MAX);
    EXPECT_FALSE(controller.root[0]->ports[7]->ports[7]->enabled);
    EXPECT_EQ(call(USB_FN_DEVICE_STATUS, DEVICES_MAX).bx, 0x0001);
}

TEST_F(Enumeration, TheWaitsOfAHubWithOneDeviceStayWithinHalfASecond) {
    controller.root.resize(1);
    controller.root[0] = make_hub(8);
    controller.root[0]->ports[4] = make_device(0x1111, 0, {{0, 0, 3, 0, 0}});
    run();
    // The fake does not sleep; waited_ms is the sum of the waits asked for, so the limit does not
    // depend on the speed of the machine.
    EXPECT_LT(controller.waited_ms, 500u);
}

}  // namespace
