// Our zlib streams read back by zlib itself: every byte as it went in, whatever its runs.
#include "platform/models/video/zlib_stream.h"

#include <zlib.h>

#include <gtest/gtest.h>

#include <functional>
#include <random>

namespace platform {
namespace {

std::vector<std::uint8_t> inflated(const std::vector<std::uint8_t>& stream, std::size_t size) {
  std::vector<std::uint8_t> out(size + 1);
  uLongf length = out.size();
  const int status = uncompress(out.data(), &length, stream.data(), stream.size());
  EXPECT_EQ(status, Z_OK);
  out.resize(status == Z_OK ? length : 0);
  return out;
}

// The bytes, given to the deflater in pieces, some as runs and some as they are.
std::vector<std::uint8_t> deflated(const std::vector<std::uint8_t>& bytes, std::mt19937& random) {
  RunDeflater deflater;
  for (std::size_t at = 0; at < bytes.size();) {
    const std::size_t piece = std::min<std::size_t>(bytes.size() - at, 1 + random() % 700);
    if (random() % 2 == 0) {
      deflater.add(std::span(bytes).subspan(at, piece));
    } else {
      for (std::size_t i = at; i < at + piece;) {
        std::size_t end = i + 1;
        while (end < at + piece && bytes[end] == bytes[i]) ++end;
        deflater.add(bytes[i], end - i);
        i = end;
      }
    }
    at += piece;
  }
  return deflater.finish();
}

TEST(RunDeflater, EveryByteComesBackWhateverItsRuns) {
  std::mt19937 random(7);
  // Bytes a run at a time, each `value` for `length` bytes.
  struct Case {
    const char* name;
    std::size_t bytes;
    std::function<std::uint8_t()> value;
    std::function<std::size_t()> length;
  } cases[] = {
      {"one byte", 1, [] { return 0; }, [] { return 1; }},
      // Runs around the longest copy (258) and the shortest (3), which leave one or two over.
      {"runs of every length to 600", 200'000, [&] { return random() % 3; },
       [&] { return 1 + random() % 600; }},
      {"noise, no runs", 50'000, [&] { return random() % 256; }, [] { return 1; }},
      // The PC's pictures: long runs of the background, a byte here and there.
      {"a picture's rows", 77'280, [&] { return random() % 50 == 0 ? 0x40 : 0; },
       [&] { return 1 + random() % 2000; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::uint8_t> bytes;
    while (bytes.size() < c.bytes) bytes.insert(bytes.end(), c.length(), c.value());
    bytes.resize(c.bytes);
    EXPECT_EQ(inflated(deflated(bytes, random), bytes.size()), bytes);
  }
}

// Bytes as often as the Fibonacci numbers make the deepest Huffman tree there is: its longest
// codes would need far more than the 15 bits deflate allows.
TEST(RunDeflater, CodesOfSkewedBytesStayWithinDeflatesLongest) {
  std::mt19937 random(11);
  std::vector<std::size_t> left = {1, 1};
  while (left.size() < 26) left.push_back(left[left.size() - 1] + left[left.size() - 2]);
  std::vector<std::uint8_t> bytes;
  for (bool more = true; more;) {
    more = false;
    for (std::size_t v = 0; v < left.size(); ++v) {
      if (left[v] == 0) continue;
      bytes.push_back(static_cast<std::uint8_t>(v));  // round the values: no two the same in a row
      --left[v];
      more = true;
    }
  }
  EXPECT_EQ(inflated(deflated(bytes, random), bytes.size()), bytes);
}

// The PC's pictures compress as well as zlib's own run coding makes them.
TEST(RunDeflater, APictureIsAsSmallAsZlibsRunCodingMakesIt) {
  // 640 × 480 at two bits, a filter byte a row.
  std::vector<std::uint8_t> rows(std::size_t{480} * 161, 0);
  for (int i = 0; i < 30; ++i) rows[static_cast<std::size_t>(100 + 10 * i) * 161 + 30 + i] = 0x10;
  std::mt19937 random(3);
  const std::vector<std::uint8_t> ours = deflated(rows, random);

  z_stream z{};
  ASSERT_EQ(deflateInit2(&z, 9, Z_DEFLATED, 15, 8, Z_RLE), Z_OK);
  std::vector<std::uint8_t> theirs(deflateBound(&z, rows.size()));
  z.next_in = rows.data();
  z.avail_in = static_cast<uInt>(rows.size());
  z.next_out = theirs.data();
  z.avail_out = static_cast<uInt>(theirs.size());
  ASSERT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
  theirs.resize(z.total_out);
  deflateEnd(&z);
  EXPECT_LE(ours.size(), theirs.size());
  EXPECT_EQ(inflated(ours, rows.size()), rows);
}

TEST(ZlibStored, EveryByteComesBackInBlocksOfAtMost65535) {
  for (std::size_t size : {std::size_t{0}, std::size_t{1}, std::size_t{65'535}, std::size_t{65'536},
                           std::size_t{200'000}}) {
    SCOPED_TRACE(size);
    std::vector<std::uint8_t> bytes(size);
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(i * 31 + i / 7);
    EXPECT_EQ(inflated(zlib_stored(bytes), size), bytes);
  }
}

}  // namespace
}  // namespace platform
