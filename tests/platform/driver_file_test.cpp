/*
 * Checks that driver contents survive encoding and decoding, that the built driver file matches
 * the encoder's output, and that damaged or unacceptable contents are refused with error -4. The
 * cases start from the standard driver and, where they decode, ask for the family EGAVGA.
 */
#include "platform/models/driver/driver_file.h"

#include <gtest/gtest.h>

#include "support/temp_dir.h"

namespace platform {
namespace {

TEST(DriverFile, WhatIsWrittenReadsBack) {
  DriverContents written = standard_egavga_driver();
  written.startup_status = 3;
  written.palette[5] = {1, 2, 3};
  DriverDecodeResult read = decode_driver_file(encode_driver_file(written), "EGAVGA");
  ASSERT_EQ(read.error, 0);
  EXPECT_EQ(read.contents.family, "EGAVGA");
  EXPECT_EQ(read.contents.startup_status, 3);
  // Stops here on a different count, since the loop indexes both lists by the written one's size.
  ASSERT_EQ(read.contents.modes.size(), written.modes.size());
  for (std::size_t i = 0; i < written.modes.size(); ++i) {
    EXPECT_EQ(read.contents.modes[i].driver, written.modes[i].driver);
    EXPECT_EQ(read.contents.modes[i].number, written.modes[i].number);
    EXPECT_EQ(read.contents.modes[i].width_px, written.modes[i].width_px);
    EXPECT_EQ(read.contents.modes[i].height_px, written.modes[i].height_px);
  }
  EXPECT_EQ(read.contents.palette, written.palette);
}

TEST(DriverFile, TheBuildWritesTheStandardDriver) {
  // Compared byte for byte, so a change to the encoder or to the standard contents needs the file
  // built again.
  std::vector<std::uint8_t> built = test::read_bytes(CPOINT_DRIVER_FILE);
  EXPECT_EQ(built, encode_driver_file(standard_egavga_driver()));
  EXPECT_LE(built.size(), kDriverFileLimitBytes);
}

// Every single byte of a good file matters: changing any one of them is noticed.
TEST(DriverFile, AnyChangedByteIsNoticed) {
  std::vector<std::uint8_t> good = encode_driver_file(standard_egavga_driver());
  for (std::size_t i = 0; i < good.size(); ++i) {
    std::vector<std::uint8_t> bad = good;
    // XOR with a nonzero value changes whatever byte is there: 0x00 becomes 0x5A and 0x5A becomes
    // 0x00. The fresh copy keeps it to one changed byte a round.
    bad[i] ^= 0x5A;
    EXPECT_EQ(decode_driver_file(bad, "EGAVGA").error, -4) << "byte " << i;
  }
}

TEST(DriverFile, OutOfRangeModesAreRefused) {
  for (std::uint16_t side : {std::uint16_t{0}, std::uint16_t{4097}}) {
    DriverContents c = standard_egavga_driver();
    c.modes[0].width_px = side;
    EXPECT_EQ(decode_driver_file(encode_driver_file(c), "EGAVGA").error, -4) << side;
  }
  // An empty mode list is refused too, not read as a driver without modes.
  DriverContents none = standard_egavga_driver();
  none.modes.clear();
  EXPECT_EQ(decode_driver_file(encode_driver_file(none), "EGAVGA").error, -4);
}

}  // namespace
}  // namespace platform
