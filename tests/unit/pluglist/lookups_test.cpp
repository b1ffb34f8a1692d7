// The lookups: argument texts, where the programs are found, and what a missing one leaves.
#include "pluglist/lookups.h"

#include "frame/dos.h"
#include "frame/output.h"
#include "tests/unit/fakes/fake_platform.h"
#include "tests/unit/pluglist/pluglist_test_support.h"
#include "tests/unit/row_name.h"

namespace {
// These tests drive the vendor and device lookups, which run child programs, and check three
// things: the argument text a child gets, which path it is started from, and what is printed when
// it cannot be run. A test prepares the fake machine first (program path, existing files,
// children, call-back address), then makes a lookup. It reads the outcome from the recorded starts
// and arguments, the report text or the call-back pieces. The tests rely on the children that the
// shared set-up puts in C:\, and replace or erase them where a case needs it.
class LookupText : public pluglist_test {};

// Ids are four hex digits with an h, so 0x0086 must become "0086h". Class codes are plain decimals
// without padding, so 0 stays "0" and 10 stays "10".
TEST_F(LookupText, ArgumentTextsKeepLeadingZerosOfIdsAndNoneOfClassCodes) {
    lookup_pci_vendor(0x0086);
    lookup_usb_vendor(0xABCD);
    lookup_device_description(3, 0, 255, 10, 100, 7);
    EXPECT_EQ(lookup_arguments(), (std::vector<std::string>{"PCI 0086h", "USB ABCDh",
                                                            "DeviceDescription 3 0 255 10 100 7"}));
}

struct callback_case {
    const char* name;
    // The offset comes first in the initializer: {0x0100, 0x1234} is printed as "1234: 100".
    seg_off at;
    const char* argument;
};
void PrintTo(const callback_case& c, std::ostream* os) { *os << c.name; }

class LookupCallBackAddress : public pluglist_test, public testing::WithParamInterface<callback_case> {};

// Both halves of the address take four columns filled with blanks, so segment 0x00A0 gives "  A0"
// and offset 0 gives "   0". The segment alone is enough to make an address count as set, as the
// offset_0 case shows.
TEST_P(LookupCallBackAddress, IsAppendedBlankPaddedNotZeroPadded) {
    callback_address = GetParam().at;
    lookup_pci_vendor(0x8086);
    EXPECT_EQ(lookup_arguments(), std::vector<std::string>{GetParam().argument});
}

INSTANTIATE_TEST_SUITE_P(Table, LookupCallBackAddress, testing::Values(
    callback_case{"four_digit_segment", {0x0100, 0x1234}, "PCI 8086h 1234: 100"},
    callback_case{"two_digit_segment", {0xFFFF, 0x00A0}, "PCI 8086h   A0:FFFF"},
    callback_case{"offset_0", {0x0000, 0x0001}, "PCI 8086h    1:   0"}), row_name());

// The child writes to standard output by itself, so text of the parent that was still held back
// when it starts would come out behind the child's. "Name USB 1234h" has 14 characters and is
// padded to 40 columns, hence the 26 blanks before " after".
TEST_F(LookupText, ChildTextLandsAfterEverythingWrittenBeforeIt) {
    write_text("before ");
    lookup_usb_vendor(0x1234);
    write_text(" after");
    EXPECT_EQ(report(), "before Name USB 1234h                           after");
}

class LookupSearch : public pluglist_test {};

TEST_F(LookupSearch, OwnDirectoryWinsOverTheCurrentDirectoryAndPath) {
    fake.program_path = "C:\\UTILS\\PLUGLIST.EXE";
    // The assignment drops the files of the shared set-up, so the copy in C:\UTILS is the only one
    // that can be found.
    fake.existing_files = {"C:\\UTILS\\NAMEBOOK.COM"};
    fake.children["C:\\UTILS\\NAMEBOOK.COM"] = [](const std::string&) { return uint8_t{0}; };
    lookup_usb_vendor(1);
    // One start only: once the copy beside the program has run, the search by bare name must not
    // follow.
    ASSERT_EQ(fake.execs.size(), 1u);
    EXPECT_EQ(fake.execs[0].path, "C:\\UTILS\\NAMEBOOK.COM");
}

// The copy at the directory of the program path exists, but may not be used.
struct bare_name_case {
    const char* name;
    const char* program_path;
    uint8_t dos_major;
};
void PrintTo(const bare_name_case& c, std::ostream* os) { *os << c.name; }

class LookupByBareName : public pluglist_test, public testing::WithParamInterface<bare_name_case> {};

// The cases differ in why the copy beside the program is passed over: it does not exist, the DOS
// version is too low, or a length is too great. The outcome is the same for all, a single start
// under the bare name.
TEST_P(LookupByBareName, MissingBesidePluglistRunsByItsBareName) {
    const bare_name_case& c = GetParam();
    fake.program_path = c.program_path;
    fake.major_version = c.dos_major;
    std::string path = c.program_path;
    // Only the two long paths have more than 30 characters. For them a copy is placed in the
    // program's own directory, so that nothing but the length can keep it from being used. The
    // short cases rely on the files of the shared set-up.
    if (path.size() > 30) fake.existing_files.insert(path.substr(0, path.rfind('\\') + 1) + "NAMEBOOK.COM");
    lookup_usb_vendor(1);
    ASSERT_EQ(fake.execs.size(), 1u);
    EXPECT_EQ(fake.execs[0].path, "NAMEBOOK.COM");
}

INSTANTIATE_TEST_SUITE_P(Table, LookupByBareName, testing::Values(
    // only C:\NAMEBOOK.COM exists: the search finds it
    bare_name_case{"not_beside_the_program", "C:\\UTILS\\PLUGLIST.EXE", 5},
    // DOS 2 has no program path: only the search is made
    bare_name_case{"dos_2_without_a_program_path", "C:\\PLUGLIST.EXE", 2},
    // 70 characters and more: the path does not fit the buffer and is not used
    bare_name_case{"program_path_too_long", "C:\\AAAAAAAA\\BBBBBBBB\\CCCCCCCC\\DDDDDDDD\\EEEEEEEE\\FFFFFFFF\\GGGGG\\PLUGLIST.EXE", 5},
    // 62 characters of directory: with "\NAMEBOOK.COM" it would not fit
    bare_name_case{"directory_too_long_for_the_name", "C:\\AAAAAAAA\\BBBBBBBB\\CCCCCCCC\\DDDDDDDD\\EEEEEEEE\\FFFFFFFF\\GGGG\\P.EXE", 5}),
    row_name());

TEST_F(LookupSearch, OwnDirectoryOf69CharactersIsUsedWhenTheNameFits) {
    // 56 characters of directory + "NAMEBOOK.COM" = 68, inside the 70-byte buffer with its NUL.
    std::string dir = "C:\\AAAAAAAA\\BBBBBBBB\\CCCCCCCC\\DDDDDDDD\\EEEEEEEE\\FFFFFFF\\";
    // The case sits close to the limit of the buffer, so a directory of another length would no
    // longer test it.
    ASSERT_EQ(dir.size(), 56u);
    // With 11 characters of file name the program path has 67, so it fits the buffer too and is
    // not rejected for its own length.
    fake.program_path = dir + "PLUGLIST.EX";
    fake.existing_files = {dir + "NAMEBOOK.COM"};
    fake.children[dir + "NAMEBOOK.COM"] = [](const std::string&) { return uint8_t{0}; };
    lookup_usb_vendor(1);
    ASSERT_EQ(fake.execs.size(), 1u);
    EXPECT_EQ(fake.execs[0].path, dir + "NAMEBOOK.COM");
}

// "A:" without a backslash means the current directory of drive A, so the name cannot simply be
// put behind the colon. The expected path names the root directory.
TEST_F(LookupSearch, DirectoryEndingInAColonGetsABackslash) {
    fake.program_path = "A:PLUGLIST.EXE";
    fake.existing_files = {"A:\\NAMEBOOK.COM"};
    fake.children["A:\\NAMEBOOK.COM"] = [](const std::string&) { return uint8_t{0}; };
    lookup_usb_vendor(1);
    ASSERT_EQ(fake.execs.size(), 1u);
    EXPECT_EQ(fake.execs[0].path, "A:\\NAMEBOOK.COM");
}

struct along_path_case {
    const char* name;
    // Whether a child is registered under the bare name; without one the start fails and the code
    // is not used.
    bool present;
    uint8_t code;
    const char* text;
};
void PrintTo(const along_path_case& c, std::ostream* os) { *os << c.name; }

class LookupAlongPath : public pluglist_test, public testing::WithParamInterface<along_path_case> {};

// With no copy beside the program, the lookup goes by bare name, and there the exit code counts.
// Code 1 leaves the child's own "failed" with "NAMEBOOK.COM!!" behind it, while code 0 leaves
// "failed" alone.
TEST_P(LookupAlongPath, ProgramThatCannotBeRunOrFailsLeavesItsNameAndBangs) {
    const along_path_case& c = GetParam();
    fake.existing_files.clear();
    fake.children.erase("C:\\NAMEBOOK.COM");
    if (c.present) {
        // The lambda is stored in the fake and called later, so it takes its own copy of the code.
        uint8_t code = c.code;
        fake.children["NAMEBOOK.COM"] = [code](const std::string&) {
            fake.written[STDOUT_HANDLE] += "failed";
            return code;
        };
    } else {
        fake.children.erase("NAMEBOOK.COM");
    }
    lookup_usb_vendor(1);
    EXPECT_EQ(report(), c.text);
}

INSTANTIATE_TEST_SUITE_P(Table, LookupAlongPath, testing::Values(
    along_path_case{"cannot_be_run", false, 0, "NAMEBOOK.COM!!"},
    along_path_case{"ends_with_a_code_not_0", true, 1, "failedNAMEBOOK.COM!!"},
    along_path_case{"ends_with_0", true, 0, "failed"}), row_name());

// Unlike a start by bare name, a copy beside the program may end with code 7 and nothing is added
// to the report.
TEST_F(LookupSearch, ExitCodeOfTheCopyBesidePluglistIsNotLookedAt) {
    fake.children["C:\\NAMEBOOK.COM"] = [](const std::string&) { return uint8_t{7}; };
    lookup_usb_vendor(1);
    EXPECT_EQ(report(), "");
}

TEST_F(LookupSearch, CopyBesidePluglistThatCannotBeStartedLeavesItsNameAndBangs) {
    // Found by find-first, refused by EXEC (no memory, a damaged file); the search along the
    // PATH is not made in its place.
    fake.children.erase("C:\\NAMEBOOK.COM");
    lookup_usb_vendor(1);
    EXPECT_EQ(report(), "NAMEBOOK.COM!!");
    // A start by bare name is recorded in execs, as LookupByBareName shows, so an empty list
    // proves that no second try was made.
    EXPECT_TRUE(fake.execs.empty());
}

// With a call-back address set, the message goes to the call-back as two pieces, name and bangs,
// and nothing reaches standard output.
TEST_F(LookupSearch, MissingLookupGoesThroughTheCallBackToo) {
    callback_address = {0x0100, 0x2000};
    fake.existing_files.clear();
    fake.children.clear();
    lookup_usb_vendor(1);
    EXPECT_EQ(fake.callback_pieces, (std::vector<std::string>{"NAMEBOOK.COM", "!!"}));
    EXPECT_EQ(report(), "");
}
}  // namespace
