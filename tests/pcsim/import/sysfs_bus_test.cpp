// A sysfs tree into the bus model: hosts from their PCI entries, hub and port from the device names,
// every alternate setting from the descriptors, the current one and the driver from the interfaces.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>

#include <nlohmann/json.hpp>

#include "pcsim/import/machine_export.h"
#include "pcsim/import/sysfs_bus.h"
#include "tests/unit/row_name.h"

namespace {

namespace fs = std::filesystem;
using namespace pcsim::devices;
using namespace pcsim::import;

// Tests that change nothing read this tree in place. Those that alter a file work on a tree_copy,
// so the fixture stays the same for the others.
const std::string TREE = std::string(FIXTURES_DIR) + "/sysfs/desktop";

// A copy of the fixture tree that a test may break.
class tree_copy {
public:
    // The process ID keeps test processes that run side by side apart, and the counter does the
    // same for several copies within one process.
    tree_copy() : root_(fs::temp_directory_path() / ("sysfs_test_" + std::to_string(::getpid()) + "_" + std::to_string(counter_++))) {
        // Links are copied as links. The entries in bus/usb/devices are relative links into the
        // devices folder, so in the copy they lead to the copy's own files. Followed links would
        // become separate folders, and the real place of a device below its controller would be
        // lost.
        fs::copy(TREE, root_, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
    }
    // remove_all deletes a link itself and doesn't follow it, so a link to /dev/zero made by a
    // test leaves its target alone.
    ~tree_copy() { fs::remove_all(root_); }
    // Follows the link to the device's real folder. canonical throws if the name doesn't exist, so
    // a mistyped device name fails the test.
    fs::path device(const std::string& name) const { return fs::canonical(root_ / "bus/usb/devices" / name); }
    std::string root() const { return root_.string(); }

private:
    static inline int counter_ = 0;
    fs::path root_;
};

const usb_device& device_at(const bus_import& b, uint8_t host, uint8_t address) {
    const usb_device* d = usb_find_device(*usb_find_host(b.bus, host), address);
    if (d == nullptr) throw std::runtime_error("no device " + std::to_string(address));
    return *d;
}

// The tree has three buses: usb1 and usb2 with PCI controllers, and usb3 with a platform
// controller. The first two take type, interrupt and IDs from the PCI entry. The third has no such
// entry, so its IDs and interrupt are 0, its type comes from the driver's name, and a note
// explains the interrupt.
TEST(SysfsBus, HostsComeFromTheirPciEntriesOrArePlatformDevices) {
    const bus_import b = import_sysfs(TREE);
    ASSERT_EQ(b.bus.hosts.size(), 3u);
    const usb_host& ehci = b.bus.hosts[0];
    EXPECT_EQ(ehci.type, USB_HOST_EHCI);
    EXPECT_TRUE(ehci.pci);
    EXPECT_EQ(ehci.irq, 23);
    EXPECT_EQ(ehci.root_ports, 6);
    EXPECT_EQ(ehci.pci_vendor, 0x8086);
    EXPECT_EQ(ehci.pci_device, 0x24CD);
    EXPECT_EQ(b.bus.hosts[1].type, USB_HOST_UHCI);
    EXPECT_EQ(b.bus.hosts[1].irq, 19);
    const usb_host& platform = b.bus.hosts[2];
    EXPECT_EQ(platform.type, USB_HOST_XHCI) << "from the platform driver's name";
    EXPECT_FALSE(platform.pci);
    EXPECT_EQ(platform.pci_vendor, 0);
    bool noted = false;
    // Once a matching note is found, noted stays true for the rest of the loop.
    for (const std::string& n : b.notes) noted = noted || n.find("irq 0 for bus 3 (host 2): the controller xhci-hcd.0.auto is not on PCI") != std::string::npos;
    EXPECT_TRUE(noted);
}

// A device name spells out the route: 1-1.2 is bus 1, port 1 of the root hub, then port 2 of the
// hub found there. The model wants the parent's address and not its route, so the importer looks
// up the devnum of 1-1, which is 2.
TEST(SysfsBus, HubAndPortComeFromTheDeviceNamesAndSpeedPowerWakeupFromTheirFiles) {
    const bus_import b = import_sysfs(TREE);
    const usb_device& hub = device_at(b, 0, 2);
    EXPECT_EQ(hub.hub_address, 1);
    EXPECT_EQ(hub.hub_port, 1);
    const usb_device& printer = device_at(b, 0, 4);
    EXPECT_EQ(printer.hub_address, 2) << "1-1.2 hangs on 1-1, whose devnum is 2";
    EXPECT_EQ(printer.hub_port, 2);
    EXPECT_EQ(printer.usb_major, 1);
    EXPECT_EQ(printer.usb_minor, 1);
    EXPECT_TRUE(printer.power_flag);
    EXPECT_EQ(printer.power_ma, 2);
    const usb_device& mouse = device_at(b, 1, 3);
    EXPECT_TRUE(mouse.low_speed);
    EXPECT_TRUE(mouse.wakeup_capable);
    EXPECT_TRUE(mouse.wakeup_enabled);
    EXPECT_EQ(device_at(b, 0, 1).hub_address, USB_NO_HUB);
}

// Linux gives its root hubs IDs of its own, 1D6Bh with the USB version as the product. On PCI the
// importer puts the controller's IDs there, the same values as in the host's pci_vendor and
// pci_device.
TEST(SysfsBus, RootHubsOnPciTakeTheControllersIdsInPlaceOfLinuxsOwn) {
    const bus_import b = import_sysfs(TREE);
    EXPECT_EQ(device_at(b, 0, 1).vendor, 0x8086);
    EXPECT_EQ(device_at(b, 0, 1).product, 0x24CD);
    EXPECT_EQ(device_at(b, 1, 1).product, 0x24C2);
    EXPECT_EQ(device_at(b, 2, 1).vendor, 0x1D6B) << "a platform controller has no PCI IDs to give";
    EXPECT_EQ(device_at(b, 2, 1).product, 0x0003);
}

// Three sources are joined here: the descriptors list the settings, bAlternateSetting picks the
// active one, and the driver link decides on ownership. An interface can therefore have an active
// setting that nobody owns, like the camera's setting 2.
TEST(SysfsBus, EverySettingFromTheDescriptorsTheCurrentOneActiveAndOwnedWhereADriverIsBound) {
    const bus_import b = import_sysfs(TREE);
    const usb_device& camera = device_at(b, 0, 5);
    ASSERT_EQ(camera.interfaces.size(), 2u);
    const usb_interface& video = camera.interfaces[1];
    ASSERT_EQ(video.settings.size(), 3u);
    EXPECT_FALSE(video.settings[0].active);
    EXPECT_TRUE(video.settings[2].active) << "bAlternateSetting 2";
    EXPECT_FALSE(video.settings[2].owned) << "no driver link";
    EXPECT_TRUE(camera.interfaces[0].settings[0].owned);
    EXPECT_EQ(camera.interfaces[0].settings[0].cls, 14);
    const usb_interface& printing = device_at(b, 0, 4).interfaces[0];
    ASSERT_EQ(printing.settings.size(), 2u);
    EXPECT_EQ(printing.settings[1].protocol, 3);
    // The driver is bound to the interface as a whole, so a setting other than the first counts as
    // owned too.
    EXPECT_TRUE(printing.settings[1].owned);
}

TEST(SysfsBus, AnUnconfiguredDeviceHasNoInterfacesAndSaysSo) {
    tree_copy t;
    // An empty value is how Linux shows a device without an active configuration. The descriptors
    // still describe interfaces, but none of them is in use, so the model gets configuration 0 and
    // an empty list.
    std::ofstream(t.device("1-1.2") / "bConfigurationValue") << "\n";
    const bus_import b = import_sysfs(t.root());
    EXPECT_EQ(device_at(b, 0, 4).configuration, 0);
    EXPECT_TRUE(device_at(b, 0, 4).interfaces.empty());
}

TEST(SysfsBus, AMachineWithoutUsbGivesNoHostsAndANote) {
    tree_copy t;
    // Removes the folder of links while the tree itself remains. That is a machine without USB and
    // gives an empty bus with a note, whereas a root that doesn't exist is refused in the last
    // test.
    fs::remove_all(fs::path(t.root()) / "bus/usb/devices");
    const bus_import b = import_sysfs(t.root());
    EXPECT_TRUE(b.bus.hosts.empty());
    ASSERT_FALSE(b.notes.empty());
    EXPECT_NE(b.notes[0].find("this machine shows no USB devices"), std::string::npos);
}

// One change to a good tree, and how the error must end. The copy's path differs from run to run,
// so a row can't hold the whole message.
struct broken_tree {
    const char* name;
    const char* device;     // the device folder (through bus/usb/devices) or "" for the root
    const char* file;       // removed, or overwritten with `content`
    const char* content;    // nullptr: remove
    size_t content_length;  // 0: up to the first zero byte
    const char* message;    // the end of the error, after the file's path
};
void PrintTo(const broken_tree& c, std::ostream* os) { *os << c.name; }

class SysfsBrokenTree : public testing::TestWithParam<broken_tree> {};

TEST_P(SysfsBrokenTree, IsRefusedNamingTheFile) {
    const broken_tree& c = GetParam();
    tree_copy t;
    const fs::path dir = fs::path(t.root()) / "bus/usb/devices" / c.device;
    // The link is resolved before the file name is added, so "../irq" for usb1 names the file in
    // the folder that really holds usb1, the controller's. With no file given, the target is the
    // entry in bus/usb/devices itself.
    const fs::path target = std::string(c.file).empty() ? dir : fs::canonical(dir) / c.file;
    if (c.content == nullptr) {
        // For a row without a file this removes the link and leaves the folder behind it, which is
        // enough for the importer to miss the interface.
        fs::remove_all(std::string(c.file).empty() ? dir : target);
    } else {
        // strlen stops at the first zero byte, which would cut the descriptor bytes after the
        // fourth one, so that row states its length of 21.
        const size_t length = c.content_length != 0 ? c.content_length : std::strlen(c.content);
        std::ofstream(target, std::ios::binary | std::ios::trunc).write(c.content, static_cast<std::streamsize>(length));
    }
    try {
        import_sysfs(t.root());
        ADD_FAILURE() << "accepted";
    } catch (const import_error& e) {
        const std::string text = e.what();
        const std::string end = c.message;
        // Compares the end of the message, and the size check keeps the subtraction from wrapping
        // when the message is shorter. The next check fixes the start, so just the folders in
        // between stay open.
        EXPECT_TRUE(text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0) << text;
        EXPECT_EQ(text.rfind(t.root(), 0), 0u) << "the message starts with the file's path: " << text;
    }
}

// In "descriptors_cut_short" the device descriptor is whole with its 18 bytes, and of the
// nine-byte configuration header that follows just three bytes are there, hence "at byte 18". The
// " 7" has a leading blank, as Linux pads this number, and must be read as 7.
INSTANTIATE_TEST_SUITE_P(Table, SysfsBrokenTree, testing::Values(
    broken_tree{"vendor_missing", "1-1.3", "idVendor", nullptr, 0, "/idVendor: missing (the sysfs tree is incomplete)"},
    broken_tree{"descriptors_missing", "1-1.3", "descriptors", nullptr, 0, "/descriptors: missing (the sysfs tree is incomplete)"},
    broken_tree{"descriptors_cut_short", "1-1.3", "descriptors", "\x12\x01\x01\x02\x00\x00\x00\x40\x6d\x04\x25\x08\x00\x01\x01\x02\x00\x01\x09\x02\x40", 21,
        "/descriptors: cut short inside a configuration descriptor at byte 18"},
    broken_tree{"no_such_configuration", "1-1.3", "bConfigurationValue", "2", 0, "/descriptors: holds no configuration 2 (the active one)"},
    broken_tree{"current_setting_not_described", "1-1.3:1.1", "bAlternateSetting", " 7", 0, "/bAlternateSetting: setting 7 is not in the descriptors"},
    broken_tree{"interface_folder_missing", "1-1.3:1.1", "", nullptr, 0, "1-1.3:1.1: missing: the descriptors name interface 1"},
    broken_tree{"class_not_hex", "2-1", "bDeviceClass", "zz", 0, "/bDeviceClass: \"zz\" is not a number"},
    broken_tree{"power_without_unit", "2-1", "bMaxPower", "100", 0, "/bMaxPower: \"100\" is not NNNmA"},
    broken_tree{"pci_controller_without_irq", "usb1", "../irq", nullptr, 0, "/irq: missing (the sysfs tree is incomplete)"},
    broken_tree{"root_hub_without_port_count", "usb2", "maxchild", nullptr, 0, "/maxchild: missing (the sysfs tree is incomplete)"},
    broken_tree{"devpath_disagrees", "1-1.2", "devpath", "1.4", 0, "/devpath: \"1.4\" does not match the device's name 1-1.2"}), row_name());

// What a hostile tree holds in place of an attribute, and the end of its refusal.
struct hostile_tree {
    const char* name;
    // Changes the fresh copy before the import. A function and not a file content, since a row may
    // need a FIFO, a link, a folder or a whole set of new buses.
    std::function<void(const tree_copy&)> make;
    std::string message;
};
void PrintTo(const hostile_tree& c, std::ostream* os) { *os << c.name; }

void write_attribute(const fs::path& file, const std::string& content) {
    // Removing the old entry first means that the content goes into a new regular file and isn't
    // written through a link that may stand there.
    fs::remove(file);
    std::ofstream(file, std::ios::binary) << content;
}

void link_to(const fs::path& file, const std::string& target) {
    // create_symlink fails if the name is taken. The target is stored as text and not checked, so
    // a link may point to itself, as "usb2" does in the table.
    fs::remove(file);
    fs::create_symlink(target, file);
}

// Nothing but a regular file of one page at most is read, so that no FIFO is waited on; no number
// wraps, and what the message quotes is short and printable.
fs::path devices_of(const tree_copy& t) { return fs::path(t.root()) / "bus/usb/devices"; }

class SysfsHostileTree : public testing::TestWithParam<hostile_tree> {};

TEST_P(SysfsHostileTree, IsRefusedNamingTheFile) {
    const hostile_tree& c = GetParam();
    tree_copy t;
    // Runs outside the try block, so an error while the tree is being altered isn't taken for the
    // importer's refusal.
    c.make(t);
    try {
        import_sysfs(t.root());
        ADD_FAILURE() << "accepted";
    } catch (const import_error& e) {
        const std::string text = e.what();
        EXPECT_TRUE(text.size() >= c.message.size() && text.compare(text.size() - c.message.size(), c.message.size(), c.message) == 0) << text;
        EXPECT_EQ(text.rfind(t.root(), 0), 0u) << "the message starts with the file's path: " << text;
    }
}

// Opening a FIFO to read waits until somebody writes, and /dev/zero has no end, so the kind of
// file must be known before reading. The numbers would be valid if cut to 32 bits: 4294967299
// would be address 3, and 10000046d would be 46Dh. The idVendor with 5000 leading zeros has a
// fitting value too, and it's refused for its length.
INSTANTIATE_TEST_SUITE_P(Table, SysfsHostileTree, testing::Values(
    hostile_tree{"devnum_a_fifo_nobody_writes", [](const tree_copy& t) { fs::remove(t.device("1-1.2") / "devnum"); mkfifo((t.device("1-1.2") / "devnum").c_str(), 0600); },
        "/devnum: cannot be read: a FIFO (named pipe), not a regular file"},
    hostile_tree{"descriptors_a_fifo", [](const tree_copy& t) { fs::remove(t.device("1-1.2") / "descriptors"); mkfifo((t.device("1-1.2") / "descriptors").c_str(), 0600); },
        "/descriptors: cannot be read: a FIFO (named pipe), not a regular file"},
    hostile_tree{"descriptors_a_link_to_dev_zero", [](const tree_copy& t) { link_to(t.device("1-1.2") / "descriptors", "/dev/zero"); },
        "/descriptors: cannot be read: a device, not a regular file"},
    hostile_tree{"id_vendor_a_link_to_dev_urandom", [](const tree_copy& t) { link_to(t.device("1-1.2") / "idVendor", "/dev/urandom"); },
        "/idVendor: cannot be read: a device, not a regular file"},
    hostile_tree{"id_vendor_a_folder", [](const tree_copy& t) { fs::remove(t.device("1-1.2") / "idVendor"); fs::create_directory(t.device("1-1.2") / "idVendor"); },
        "/idVendor: cannot be read: a folder, not a file"},
    hostile_tree{"id_vendor_of_more_than_a_page", [](const tree_copy& t) { write_attribute(t.device("1-1.2") / "idVendor", std::string(5000, '0') + "46d\n"); },
        "/idVendor: cannot be read: longer than 4096 bytes"},
    hostile_tree{"devnum_2_to_the_32_plus_3", [](const tree_copy& t) { write_attribute(t.device("1-1.2") / "devnum", "4294967299\n"); },
        "/devnum: 4294967299 is out of range (1 to 127)"},
    hostile_tree{"devnum_negative", [](const tree_copy& t) { write_attribute(t.device("1-1.2") / "devnum", "-4294967294\n"); },
        "/devnum: \"-4294967294\" is not a number"},
    hostile_tree{"id_vendor_past_32_bits", [](const tree_copy& t) { write_attribute(t.device("1-1.2") / "idVendor", "10000046d\n"); },
        "/idVendor: 10000046d is out of range (0 to 65535)"},
    hostile_tree{"id_vendor_with_a_terminal_escape", [](const tree_copy& t) { write_attribute(t.device("1-1.2") / "idVendor", "\x1B]0;x\x07\xFF\n"); },
        "/idVendor: \"\\x1B]0;x\\x07\\xFF\" is not a number"},
    hostile_tree{"root_hub_of_bus_2_to_the_32_plus_1", [](const tree_copy& t) { fs::create_directory_symlink(fs::read_symlink(devices_of(t) / "usb1"), devices_of(t) / "usb4294967297"); },
        "/usb4294967297: 4294967297 is out of range (1 to 4294967295)"},
    hostile_tree{"device_on_port_2_to_the_32_plus_1", [](const tree_copy& t) { fs::create_directory_symlink(fs::read_symlink(devices_of(t) / "1-1"), devices_of(t) / "1-4294967297"); },
        "/1-4294967297: 4294967297 is out of range (1 to 255)"},
    hostile_tree{"device_name_with_a_leading_zero", [](const tree_copy& t) { fs::create_directory_symlink(fs::read_symlink(devices_of(t) / "1-1"), devices_of(t) / "1-01"); },
        "/1-01: not a device name as Linux writes it (1-1)"},
    hostile_tree{"root_hub_linked_to_itself", [](const tree_copy& t) { link_to(devices_of(t) / "usb2", "usb2"); },
        "/usb2: Too many levels of symbolic links"},
    hostile_tree{"17_buses", [](const tree_copy& t) {
        // Buses 4 to 17 are 14 new names for the folder of usb3, which makes 17 with the three
        // already there. read_symlink returns the relative target, which stays right because the
        // new link is in the same folder.
        for (int bus = 4; bus <= 17; ++bus) fs::create_directory_symlink(fs::read_symlink(devices_of(t) / "usb3"), devices_of(t) / ("usb" + std::to_string(bus)));
    },
        "/bus/usb/devices: 17 USB buses; a machine holds at most 16 hosts"}), row_name());

// Names that are not UTF-8 reach the machine file as \xHH.
TEST(SysfsBus, AControllerAndARootWhoseNamesAreNotUtf8AreCarriedAsHex) {
    tree_copy t;
    const fs::path odd = fs::path(t.root() + "\xFF");
    fs::rename(t.root(), odd);
    const fs::path platform = odd / "devices/platform";
    // Renaming the controller's folder breaks the links that lead through it, so usb3 and its
    // interface 3-0:1.0 are linked anew below.
    fs::rename(platform / "xhci-hcd.0.auto", platform / "xhci\xFE.auto");
    link_to(odd / "bus/usb/devices/usb3", "../../../devices/platform/xhci\xFE.auto/usb3");
    link_to(odd / "bus/usb/devices/3-0:1.0", "../../../devices/platform/xhci\xFE.auto/usb3/3-0:1.0");
    const bus_import b = import_sysfs(odd.string());
    // The old name must be back before the copy is destroyed, as its destructor deletes the folder
    // by that name. The import is complete by then, so the rename doesn't affect the result.
    fs::rename(odd, t.root());
    const nlohmann::json machine = nlohmann::json::parse(machine_text(b));
    EXPECT_EQ(machine.at("description"), "USB bus of this Linux machine, read from " + t.root() + "\\xFF/bus/usb/devices");
    bool noted = false;
    for (const std::string& n : b.notes) noted = noted || n.find("the controller xhci\\xFE.auto is not on PCI") != std::string::npos;
    EXPECT_TRUE(noted);
}

TEST(SysfsBus, ARootThatIsNoSysfsTreeIsRefused) {
    EXPECT_THROW(import_sysfs("/nonexistent/sysfs"), import_error);
}

}  // namespace
