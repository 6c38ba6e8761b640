// zlib streams (RFC 1950) of our own, so that the PC's pictures need no library: the bytes stored
// as they are, or their runs compressed by deflate (RFC 1951). No I/O.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace platform {

// The zlib checksum of a stream's bytes, taken a run at a time: a run of a thousand equal bytes
// costs what one byte does.
class Adler32 {
 public:
  void add(std::uint8_t value, std::size_t count);
  void add(std::span<const std::uint8_t> bytes);
  std::uint32_t value() const { return (b_ << 16) | a_; }

 private:
  std::uint32_t a_ = 1;
  std::uint32_t b_ = 0;
};

// The bytes in stored deflate blocks: every reader reads them, and nothing is compressed.
std::vector<std::uint8_t> zlib_stored(std::span<const std::uint8_t> bytes);

// Bytes given as runs of one value, compressed as zlib's run coding does it: each byte that
// differs from the one before it as itself, each run of the same byte as copies of the byte
// before it. One block, in Huffman codes made for it or in deflate's fixed ones, whichever is
// shorter. The PC's pictures are long runs of the background: they are coded a run at a time,
// and a run of a thousand bytes costs what a byte does. Throws std::bad_alloc when memory runs
// out.
class RunDeflater {
 public:
  RunDeflater();
  // `count` bytes of `value` next.
  void add(std::uint8_t value, std::size_t count);
  // Bytes as they come; the runs among them are found here.
  void add(std::span<const std::uint8_t> bytes);
  // The zlib stream of everything added.
  std::vector<std::uint8_t> finish();

 private:
  void literal(std::uint8_t value);
  void flush_copies();

  // What the block holds: a literal byte (0 to 255), or a copy of the byte before of so many
  // bytes (kCopy + 3 to kCopy + 258).
  static constexpr std::uint16_t kCopy = 256;
  std::vector<std::uint16_t> symbols_;
  bool started_ = false;
  std::uint8_t last_ = 0;   // the byte before
  std::size_t copies_ = 0;  // bytes equal to it, not yet coded
  Adler32 adler_;
};

}  // namespace platform
