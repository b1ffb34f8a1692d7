// The printer's descriptors byte for byte (USB 2.0 chapter 9 tables 9-8, 9-10, 9-12, 9-13, 9-15 and
// the printer class's interface codes), and the identity a Device ID gives.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pcsim/usbredir/printer_descriptors.h"
#include "tests/unit/row_name.h"

namespace pcsim::usbredir {
namespace {

using bytes = std::vector<uint8_t>;

// The SN value is 14 characters long, and the string test below counts on that number.
const char HP_ID[] = "MFG:HP;MDL:Photosmart 8250 series;CLS:PRINTER;SN:MY59M1F0D804B4;";

TEST(PrinterDescriptors, DeviceDescriptorNamesTheMakerAndTheThreeStrings) {
    // The second argument is the vendor ID to fall back on. It is 0 here, so the F0 03 expected
    // below has to come from MFG:HP.
    const printer_identity id = identity_from_device_id(HP_ID, 0, 0x0001, PRINTER_PROTOCOL_BIDIRECTIONAL);
    // length 18, type 1, USB 1.10, class 0/0/0 (per interface), ep0 64 bytes, 03F0h:0001h, release 1.00,
    // strings 1-3, one configuration
    EXPECT_EQ(device_descriptor(id), (bytes{0x12, 0x01, 0x10, 0x01, 0x00, 0x00, 0x00, 0x40, 0xF0, 0x03, 0x01, 0x00,
                                            0x00, 0x01, 0x01, 0x02, 0x03, 0x01}));
}

TEST(PrinterDescriptors, BidirectionalConfigurationHasBulkOutAndBulkIn) {
    const printer_identity id = identity_from_device_id(HP_ID, 0, 0x0001, PRINTER_PROTOCOL_BIDIRECTIONAL);
    // The total length 20h covers the whole block, not the first descriptor alone: 9 + 9 + 7 + 7 =
    // 32.
    EXPECT_EQ(configuration_descriptor(id),
              (bytes{0x09, 0x02, 0x20, 0x00, 0x01, 0x01, 0x00, 0xC0, 0x01,     // 32 bytes, 1 interface, value 1, self-powered, 2 mA
                     0x09, 0x04, 0x00, 0x00, 0x02, 0x07, 0x01, 0x02, 0x00,     // interface 0, 2 endpoints, printer 7/1/2
                     0x07, 0x05, 0x01, 0x02, 0x40, 0x00, 0x00,                 // 01h bulk OUT, 64 bytes
                     0x07, 0x05, 0x82, 0x02, 0x40, 0x00, 0x00}));              // 82h bulk IN, 64 bytes
}

TEST(PrinterDescriptors, UnidirectionalConfigurationHasBulkOutOnly) {
    const printer_identity id = identity_from_device_id(HP_ID, 0, 0x0001, PRINTER_PROTOCOL_UNIDIRECTIONAL);
    // Without the IN endpoint the total drops by 7 to 19h (25), and both the endpoint count and
    // the interface protocol become 1.
    EXPECT_EQ(configuration_descriptor(id),
              (bytes{0x09, 0x02, 0x19, 0x00, 0x01, 0x01, 0x00, 0xC0, 0x01,
                     0x09, 0x04, 0x00, 0x00, 0x01, 0x07, 0x01, 0x01, 0x00,
                     0x07, 0x05, 0x01, 0x02, 0x40, 0x00, 0x00}));
}

TEST(PrinterDescriptors, StringsComeFromTheDeviceIdInUtf16) {
    const printer_identity id = identity_from_device_id(HP_ID, 0, 0x0001, PRINTER_PROTOCOL_BIDIRECTIONAL);
    // Index 0 is the list of languages, not a text: one entry, 0409h, US English.
    EXPECT_EQ(string_descriptor(id, 0), (bytes{0x04, 0x03, 0x09, 0x04}));
    EXPECT_EQ(string_descriptor(id, 1), (bytes{0x06, 0x03, 'H', 0, 'P', 0}));
    const auto serial = string_descriptor(id, 3);
    ASSERT_TRUE(serial);
    // Two header bytes, then two for each of the 14 characters: 30.
    EXPECT_EQ(serial->size(), 2u + 2 * 14);
    // The explicit length 4 keeps the zero high bytes; built from the literal alone, the string
    // would end at the first NUL.
    EXPECT_EQ(std::string(serial->begin() + 2, serial->begin() + 6), std::string("M\0Y\0", 4));
    EXPECT_FALSE(string_descriptor(id, 4));
}

TEST(PrinterDescriptors, ALongModelIsCutToWhatOneDescriptorHolds) {
    const std::string model(300, 'x');
    const printer_identity id = identity_from_device_id("MFG:ACME;MDL:" + model + ";", 0x1234, 2, 2);
    const auto text = string_descriptor(id, 2);
    ASSERT_TRUE(text);
    // The length field is one byte and the text grows two bytes a character, so 254 is the largest
    // size that fits: 2 + 2 * 126. The other 174 characters are dropped.
    EXPECT_EQ(text->size(), 254u);
    EXPECT_EQ((*text)[0], 254);
    EXPECT_EQ(device_descriptor(id)[16], 0);   // no SN: no serial string
}

struct maker_row {
    const char* name;
    const char* device_id;
    uint16_t vendor_id;
};

class MakerVendor : public testing::TestWithParam<maker_row> {};

TEST_P(MakerVendor, Table) {
    // The fallback ABCDh differs from the makers' own IDs in the table, so a row that expects it
    // shows that no maker was recognised.
    EXPECT_EQ(identity_from_device_id(GetParam().device_id, 0xABCD, 1, 2).vendor_id, GetParam().vendor_id);
}

// The last row has HP in the model field, which must not count as the maker.
INSTANTIATE_TEST_SUITE_P(Table, MakerVendor,
                         testing::Values(maker_row{"hp", "MFG:HP;MDL:x;", 0x03F0},
                                         maker_row{"hewlett_packard_long_key", "MANUFACTURER:HEWLETT-PACKARD;MDL:x;", 0x03F0},
                                         maker_row{"epson", "MFG:EPSON;CMD:ESCPL2;", 0x04B8},
                                         maker_row{"other_maker_takes_the_fallback", "MFG:IOMEGA;", 0xABCD},
                                         maker_row{"no_mfg_takes_the_fallback", "MDL:HP;", 0xABCD}),
                         row_name{});

}  // namespace
}  // namespace pcsim::usbredir
