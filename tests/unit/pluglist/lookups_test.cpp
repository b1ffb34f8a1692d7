// The lookups: argument texts, where the programs are found, and what a missing one leaves.
#include "pluglist/lookups.h"

#include "frame/dos.h"
#include "frame/output.h"
#include "tests/unit/fakes/fake_platform.h"
#include "tests/unit/pluglist/pluglist_test_support.h"

namespace {
class lookup_text : public pluglist_test {};

// Vendor IDs go out as four hex digits with "h", so 0x0086 stays "0086h", while the six class
// codes are plain decimals.
TEST_F(lookup_text, argument_texts_keep_leading_zeros_of_ids_and_none_of_class_codes) {
    lookup_pci_vendor(0x0086);
    lookup_usb_vendor(0xABCD);
    lookup_device_description(3, 0, 255, 10, 100, 7);
    EXPECT_EQ(lookup_arguments(), (std::vector<std::string>{"PCI 0086h", "USB ABCDh",
                                                            "DeviceDescription 3 0 255 10 100 7"}));
}

TEST_F(lookup_text, call_back_address_is_appended_blank_padded_not_zero_padded) {
    // The initialiser gives the offset first, but the text puts the segment first: {0x0100,
    // 0x1234} becomes "1234: 100". Both halves are four columns wide, and an offset of 0 still
    // counts as an address when the segment is not 0.
    struct row { seg_off at; const char* argument; };
    const row rows[] = {{{0x0100, 0x1234}, "PCI 8086h 1234: 100"},
                        {{0xFFFF, 0x00A0}, "PCI 8086h   A0:FFFF"},
                        {{0x0000, 0x0001}, "PCI 8086h    1:   0"}};
    for (const row& r : rows) {
        SetUp();
        // This has to follow SetUp, which sets the address back to 0:0.
        callback_address = r.at;
        lookup_pci_vendor(0x8086);
        EXPECT_EQ(lookup_arguments(), std::vector<std::string>{r.argument});
    }
}

// write_text goes through a buffer and the child writes past it, so the buffer must be flushed
// before the child starts. Otherwise "before " would appear behind the vendor name.
TEST_F(lookup_text, child_text_lands_after_everything_written_before_it) {
    write_text("before ");
    lookup_usb_vendor(0x1234);
    write_text(" after");
    EXPECT_EQ(report(), "before Name USB 1234h                           after");
}

class lookup_search : public pluglist_test {};

TEST_F(lookup_search, own_directory_wins_over_the_current_directory_and_path) {
    fake.program_path = "C:\\UTILS\\PLUGLIST.EXE";
    // The assignment drops the copies that SetUp placed in C:\, but the bare name can still be
    // run, so the recorded path shows which one was chosen.
    fake.existing_files = {"C:\\UTILS\\NAMEBOOK.COM"};
    fake.children["C:\\UTILS\\NAMEBOOK.COM"] = [](const std::string&) { return uint8_t{0}; };
    lookup_usb_vendor(1);
    ASSERT_EQ(fake.execs.size(), 1u);
    EXPECT_EQ(fake.execs[0].path, "C:\\UTILS\\NAMEBOOK.COM");
}

TEST_F(lookup_search, program_missing_beside_pluglist_is_run_by_its_bare_name) {
    // The copy at the directory of the program path exists, but may not be used.
    struct row { const char* program_path; uint8_t dos_major; };
    // The last two rows differ in what is too long. In the third the program path alone has 75
    // characters. In the fourth it has 67 and fits, but 62 characters of directory plus the 12 of
    // "NAMEBOOK.COM" make 74.
    const row rows[] = {
        {"C:\\UTILS\\PLUGLIST.EXE", 5},  // only C:\NAMEBOOK.COM exists: the search finds it
        {"C:\\PLUGLIST.EXE", 2},  // DOS 2 has no program path: only the search is made
        // 70 characters and more: the path does not fit the buffer and is not used
        {"C:\\AAAAAAAA\\BBBBBBBB\\CCCCCCCC\\DDDDDDDD\\EEEEEEEE\\FFFFFFFF\\GGGGG\\PLUGLIST.EXE", 5},
        // 62 characters of directory: with "\NAMEBOOK.COM" it would not fit
        {"C:\\AAAAAAAA\\BBBBBBBB\\CCCCCCCC\\DDDDDDDD\\EEEEEEEE\\FFFFFFFF\\GGGG\\P.EXE", 5},
    };
    for (const row& r : rows) {
        SetUp();
        fake.program_path = r.program_path;
        fake.major_version = r.dos_major;
        std::string path = r.program_path;
        // Only the two long paths pass 30 characters. They get a copy beside the program, so a run
        // by bare name shows that the length ruled it out and not a missing file.
        if (path.size() > 30) fake.existing_files.insert(path.substr(0, path.rfind('\\') + 1) + "NAMEBOOK.COM");
        lookup_usb_vendor(1);
        ASSERT_EQ(fake.execs.size(), 1u) << r.program_path;
        EXPECT_EQ(fake.execs[0].path, "NAMEBOOK.COM") << r.program_path;
    }
}

TEST_F(lookup_search, own_directory_of_69_characters_is_used_when_the_name_fits) {
    // 56 characters of directory + "NAMEBOOK.COM" = 68, inside the 70-byte buffer with its NUL.
    std::string dir = "C:\\AAAAAAAA\\BBBBBBBB\\CCCCCCCC\\DDDDDDDD\\EEEEEEEE\\FFFFFFF\\";
    ASSERT_EQ(dir.size(), 56u);
    // The program path has 56 + 11 = 67 characters, so it fits the buffer as well and the
    // directory can be taken from it.
    fake.program_path = dir + "PLUGLIST.EX";
    fake.existing_files = {dir + "NAMEBOOK.COM"};
    fake.children[dir + "NAMEBOOK.COM"] = [](const std::string&) { return uint8_t{0}; };
    lookup_usb_vendor(1);
    ASSERT_EQ(fake.execs.size(), 1u);
    EXPECT_EQ(fake.execs[0].path, dir + "NAMEBOOK.COM");
}

// "A:NAMEBOOK.COM" without the backslash would mean the current directory of drive A, not its
// root.
TEST_F(lookup_search, directory_ending_in_a_colon_gets_a_backslash) {
    fake.program_path = "A:PLUGLIST.EXE";
    fake.existing_files = {"A:\\NAMEBOOK.COM"};
    fake.children["A:\\NAMEBOOK.COM"] = [](const std::string&) { return uint8_t{0}; };
    lookup_usb_vendor(1);
    ASSERT_EQ(fake.execs.size(), 1u);
    EXPECT_EQ(fake.execs[0].path, "A:\\NAMEBOOK.COM");
}

TEST_F(lookup_search, program_that_cannot_be_run_or_fails_along_path_leaves_its_name_and_bangs) {
    struct row { bool present; uint8_t code; const char* text; };
    // A program that was not started leaves only its name and the bangs. One that ran and returned
    // 1 keeps its own output with the name behind it, and one that returned 0 adds nothing.
    const row rows[] = {{false, 0, "NAMEBOOK.COM!!"}, {true, 1, "failedNAMEBOOK.COM!!"}, {true, 0, "failed"}};
    for (const row& r : rows) {
        SetUp();
        fake.existing_files.clear();
        fake.children.erase("C:\\NAMEBOOK.COM");
        if (r.present) {
            // The function stays in fake.children after this iteration, so it captures a copy of
            // the code and not a reference to the row.
            uint8_t code = r.code;
            fake.children["NAMEBOOK.COM"] = [code](const std::string&) {
                fake.written[STDOUT_HANDLE] += "failed";
                return code;
            };
        } else {
            fake.children.erase("NAMEBOOK.COM");
        }
        lookup_usb_vendor(1);
        EXPECT_EQ(report(), r.text);
    }
}

// Unlike a run along the PATH, code 7 here adds neither the name nor the bangs.
TEST_F(lookup_search, exit_code_of_the_copy_beside_pluglist_is_not_looked_at) {
    fake.children["C:\\NAMEBOOK.COM"] = [](const std::string&) { return uint8_t{7}; };
    lookup_usb_vendor(1);
    EXPECT_EQ(report(), "");
}

TEST_F(lookup_search, copy_beside_pluglist_that_cannot_be_started_leaves_its_name_and_bangs) {
    // Found by find-first, refused by EXEC (no memory, a damaged file); the search along the
    // PATH is not made in its place.
    fake.children.erase("C:\\NAMEBOOK.COM");
    lookup_usb_vendor(1);
    EXPECT_EQ(report(), "NAMEBOOK.COM!!");
    // SetUp left the bare "NAMEBOOK.COM" runnable, so an empty list proves that it was not tried.
    EXPECT_TRUE(fake.execs.empty());
}

TEST_F(lookup_search, missing_lookup_goes_through_the_call_back_too) {
    callback_address = {0x0100, 0x2000};
    fake.existing_files.clear();
    fake.children.clear();
    lookup_usb_vendor(1);
    // The name and the bangs reach the call-back as two pieces, and standard output stays empty.
    EXPECT_EQ(fake.callback_pieces, (std::vector<std::string>{"NAMEBOOK.COM", "!!"}));
    EXPECT_EQ(report(), "");
}
}  // namespace
