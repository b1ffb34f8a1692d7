// Host files are read only when they are regular files, and never past the reader's limit.
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "pcsim/host_file.h"

namespace {

namespace fs = std::filesystem;

// Gives each test a new folder under /tmp with one ten-byte file in it, and deletes the folder
// afterwards with whatever the test added.
class HostFolder : public testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/pcsim_host_file_XXXXXX";
        // mkdtemp writes the unique name over the six X's in place, so the pattern has to be a
        // writable array.
        dir = mkdtemp(pattern);
        // The unnamed stream closes at the end of this statement, so the ten bytes are in the file
        // before a test reads it.
        std::ofstream(dir + "/TEXT.TXT") << "0123456789";
    }
    void TearDown() override { fs::remove_all(dir); }
    std::string dir;
};

TEST_F(HostFolder, RegularFileIsReadUpToTheLimit) {
    // Starts as the opposite of the expected value, so the check below fails if the reader leaves
    // the flag alone.
    bool not_regular = true;
    const auto whole = pcsim::read_host_file(dir + "/TEXT.TXT", 100, &not_regular);
    ASSERT_TRUE(whole.has_value());
    EXPECT_EQ(std::string(whole->begin(), whole->end()), "0123456789");
    EXPECT_FALSE(not_regular);
    const auto start = pcsim::read_host_file(dir + "/TEXT.TXT", 4);
    ASSERT_TRUE(start.has_value());
    EXPECT_EQ(std::string(start->begin(), start->end()), "0123");
}

TEST_F(HostFolder, LinkToARegularFileIsRead) {
    fs::create_symlink(dir + "/TEXT.TXT", dir + "/LINK.TXT");
    const auto bytes = pcsim::read_host_file(dir + "/LINK.TXT", 100);
    ASSERT_TRUE(bytes.has_value());
    EXPECT_EQ(bytes->size(), 10u);
}

TEST_F(HostFolder, FolderDeviceAndPipeAreRefusedWithoutBeingRead) {
    fs::create_symlink("/dev/zero", dir + "/ZERO.COM");
    ASSERT_EQ(mkfifo((dir + "/PIPE").c_str(), 0600), 0);
    // The empty name is the folder itself. /dev/zero has no end, and opening a pipe that has no
    // writer can block, so a reader that simply tried them could hang the test.
    for (const std::string name : {"", "/ZERO.COM", "/PIPE"}) {
        bool not_regular = false;
        EXPECT_FALSE(pcsim::read_host_file(dir + name, pcsim::DOS_PROGRAM_FILE_MAX, &not_regular).has_value()) << name;
        EXPECT_TRUE(not_regular) << name;
    }
}

TEST_F(HostFolder, MissingFileIsNotThereRatherThanNotRegular) {
    bool not_regular = true;
    EXPECT_FALSE(pcsim::read_host_file(dir + "/MISSING.TXT", 100, &not_regular).has_value());
    EXPECT_FALSE(not_regular);
}

}  // namespace
