// Our CRC-32 against zlib's, the one every PNG and zip reader checks against.
#include "platform/models/video/crc32.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <string>
#include <vector>

#include "platform/models/driver/driver_file.h"

namespace platform {
namespace {

// The running value starts at 0, zlib's own start for a new checksum, so the result compares
// directly with crc32_of called on the bytes alone.
std::uint32_t zlib_crc(std::span<const std::uint8_t> bytes) {
  return static_cast<std::uint32_t>(crc32(0L, bytes.data(), static_cast<uInt>(bytes.size())));
}

std::vector<std::uint8_t> bytes_of(const std::string& text) { return {text.begin(), text.end()}; }

TEST(Crc32, AgreesWithZlib) {
  std::vector<std::uint8_t> every_value(256);
  for (int i = 0; i < 256; ++i)
    every_value[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i);
  std::vector<std::uint8_t> long_run(70'000);
  // The cast keeps the low eight bits. With i * 7 alone the bytes would repeat every 256; i >> 9
  // adds one more every 512, so byte 0 is 0 and byte 512 is 3584 + 1, which is 1.
  for (std::size_t i = 0; i < long_run.size(); ++i)
    long_run[i] = static_cast<std::uint8_t>(i * 7 + (i >> 9));
  const std::vector<std::vector<std::uint8_t>> cases = {
      {},
      {0},
      {0xFF},
      bytes_of("123456789"),
      every_value,
      long_run,
      encode_driver_file(standard_egavga_driver())};
  for (const auto& bytes : cases) EXPECT_EQ(crc32_of(bytes), zlib_crc(bytes)) << bytes.size();
  EXPECT_EQ(crc32_of(bytes_of("123456789")), 0xCBF43926u);  // the check value of the standard
}

TEST(Crc32, TakenInPiecesIsTakenWhole) {
  std::vector<std::uint8_t> bytes = bytes_of("Zadanie: Realizovat class cpoint.");
  std::span<const std::uint8_t> all(bytes);
  // The second argument carries the checksum of the first piece into the next. Cuts at 0 and at
  // the full length leave one piece empty, which must pass the running value on unchanged.
  for (std::size_t cut : {std::size_t{0}, std::size_t{1}, std::size_t{16}, bytes.size()})
    EXPECT_EQ(crc32_of(all.subspan(cut), crc32_of(all.first(cut))), crc32_of(all)) << cut;
}

}  // namespace
}  // namespace platform
