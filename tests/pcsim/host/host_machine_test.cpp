// pcsim --machine host: LPT1-LPT9 bridged to the printers lp0-lp8 of a folder, LPT9 served even without one.
#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

#include "pcsim/host/host_printer_ports.h"
#include "pcsim/import/bus_import.h"
#include "pcsim/import/host_machine.h"

namespace {

namespace fs = std::filesystem;
using namespace pcsim::devices;

// These tests check how a host's printers and USB bus become a virtual machine's devices.
// Temporary folders play the part of the host: one holds printer nodes, the other is a copied
// sysfs tree with one attribute spoiled. The last test covers the step before that, where the
// machine argument is turned into the two folders to read. Folder names carry the process id, so
// test processes running side by side don't share them.
TEST(HostMachine, EachPrinterInTheFolderIsBridgedToItsPortAndLpt9IsAlwaysServed) {
    const fs::path folder = fs::temp_directory_path() / ("host_printers_" + std::to_string(getpid()));
    fs::create_directories(folder);
    ASSERT_EQ(mkfifo((folder / "lp1").c_str(), 0600), 0);   // opens like a device node, answers no Device ID
    std::vector<std::string> notes;
    printer_driver_model m = pcsim::host::host_printer_ports(folder.string(), notes);
    // The folder goes before the port is used, so the checks below rest on what was opened while
    // the ports were set up, not on the path.
    fs::remove_all(folder);
    EXPECT_FALSE(m.ports[0].listed) << "no lp0: LPT1 is not served";
    ASSERT_TRUE(m.ports[1].printer);
    EXPECT_TRUE(m.ports[1].served());
    EXPECT_EQ(m.ports[1].open, lpt_open::character);
    EXPECT_EQ(xps_status(m, 1), XPS_STATUS_READY);
    EXPECT_EQ(xps_device_id(m, 1, 1024).ax, XPS_TIMEOUT);
    EXPECT_TRUE(m.ports[8].served());
    EXPECT_FALSE(m.ports[8].printer);
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0], "LPT2 is the printer " + (folder / "lp1").string());
}

// A copy of a sysfs tree whose attribute is a FIFO that nobody writes: refused by name, never waited on.
TEST(HostMachine, HostRootWithAFifoForAnAttributeIsRefusedAtOnce) {
    const fs::path root = fs::temp_directory_path() / ("host_root_" + std::to_string(getpid()));
    fs::copy(std::string(FIXTURES_DIR) + "/sysfs/desktop", root, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
    // Links were copied as links, so the path is resolved to the real folder before its file is
    // swapped. The refusal is still expected to name the file by its path under bus/usb/devices.
    const fs::path devnum = fs::canonical(root / "bus/usb/devices/2-1") / "devnum";
    fs::remove(devnum);
    ASSERT_EQ(mkfifo(devnum.c_str(), 0600), 0);
    std::vector<std::string> notes;
    try {
        pcsim::import::host_machine(root.string(), (root / "dev/usb").string(), notes);
        ADD_FAILURE() << "accepted";
    } catch (const pcsim::import::import_error& e) {
        EXPECT_EQ(std::string(e.what()), root.string() + "/bus/usb/devices/2-1/devnum: cannot be read: a FIFO (named pipe), not a regular file");
    }
    fs::remove_all(root);
}

TEST(HostMachine, HostAndHostRootNameWhereTheBusAndPrintersAreRead) {
    const auto live = pcsim::import::host_machine_root("host");
    ASSERT_TRUE(live);
    EXPECT_EQ(live->sysfs_root, "/sys");
    EXPECT_EQ(live->printer_folder, "/dev/usb");
    const auto copy = pcsim::import::host_machine_root("host:/tmp/tree");
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->sysfs_root, "/tmp/tree");
    EXPECT_EQ(copy->printer_folder, "/tmp/tree/dev/usb");
    // An empty root after the colon and an ordinary machine file path both give no result, which
    // tells the caller that neither names a host.
    EXPECT_FALSE(pcsim::import::host_machine_root("host:"));
    EXPECT_FALSE(pcsim::import::host_machine_root("machines/host.json"));
}

}  // namespace
