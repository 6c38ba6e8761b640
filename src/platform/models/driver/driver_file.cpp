/*
 * Turns a DriverContents into the bytes of a driver file and back. The encoder appends the fields
 * in file order and then a CRC of all it has written; the decoder checks size, signature, version,
 * mode count and CRC before it reads any field, then compares the family and copies the modes and
 * palette. Both sides share the byte counts below, so a change of layout must be made in both.
 */
#include "platform/models/driver/driver_file.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "platform/models/video/crc32.h"

namespace platform {
namespace {

constexpr char kSignature[8] = {'C', 'P', 'D', 'R', 'V', '\r', '\n', '\x1A'};
constexpr std::size_t kFamilyBytes = 8;
constexpr std::size_t kHeaderBytes = 20;
constexpr std::size_t kModeBytes = 6;
constexpr std::size_t kPaletteBytes = 48;
constexpr std::size_t kChecksumBytes = 4;
constexpr std::size_t kMaxModes = 16;
constexpr int kMaxSidePx = 4096;

void put16(std::vector<std::uint8_t>& out, unsigned v) {
  out.push_back(static_cast<std::uint8_t>(v & 0xFF));
  out.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
}

unsigned get16(const std::uint8_t* p) { return p[0] | (p[1] << 8); }

std::uint32_t get32(const std::uint8_t* p) {
  // Each byte is widened before its shift: as an int, a top byte of 0x80 or more shifted by 24
  // would not fit.
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

}  // namespace

std::vector<std::uint8_t> encode_driver_file(const DriverContents& contents) {
  std::vector<std::uint8_t> out(kSignature, kSignature + sizeof kSignature);
  put16(out, kDriverVersion);
  // Takes exactly eight bytes: a shorter name is filled with zeros, a longer one is cut.
  for (std::size_t i = 0; i < kFamilyBytes; ++i)
    out.push_back(i < contents.family.size() ? static_cast<std::uint8_t>(contents.family[i]) : 0);
  out.push_back(contents.startup_status);
  out.push_back(static_cast<std::uint8_t>(contents.modes.size()));
  for (const VideoMode& m : contents.modes) {
    out.push_back(m.driver);
    out.push_back(m.number);
    put16(out, m.width_px);
    put16(out, m.height_px);
  }
  for (const Rgb& c : contents.palette) {
    out.push_back(c.r);
    out.push_back(c.g);
    out.push_back(c.b);
  }
  std::uint32_t crc = crc32_of(out);
  // Low byte first, the order get32 reads back.
  for (int shift = 0; shift < 32; shift += 8)
    out.push_back(static_cast<std::uint8_t>(crc >> shift));
  return out;
}

DriverDecodeResult decode_driver_file(std::span<const std::uint8_t> bytes,
                                      std::string_view family) {
  constexpr int kInvalid = -4;
  DriverDecodeResult result;
  // Set before any check, so that each early return reports failure; only the last step clears it.
  result.error = kInvalid;
  if (bytes.size() < kHeaderBytes + kPaletteBytes + kChecksumBytes ||
      bytes.size() > kDriverFileLimitBytes)
    return result;
  const std::uint8_t* p = bytes.data();
  if (std::memcmp(p, kSignature, sizeof kSignature) != 0) return result;
  if (get16(p + 8) != kDriverVersion) return result;
  std::size_t mode_count = p[19];
  std::size_t expected = kHeaderBytes + mode_count * kModeBytes + kPaletteBytes + kChecksumBytes;
  // The size must match exactly, so trailing bytes are refused and the reads below stay in range.
  // Five modes make 20 + 30 + 48 + 4 = 102 bytes.
  if (mode_count == 0 || mode_count > kMaxModes || bytes.size() != expected) return result;
  if (get32(p + expected - kChecksumBytes) != crc32_of(bytes.first(expected - kChecksumBytes)))
    return result;

  const char* name = reinterpret_cast<const char*>(p + 10);
  // A name that fills all eight bytes has no NUL after it, hence the bounded length.
  std::string file_family(name, strnlen(name, kFamilyBytes));
  if (file_family != family) return result;

  DriverContents& c = result.contents;
  c.family = std::move(file_family);
  c.startup_status = p[18];
  const std::uint8_t* m = p + kHeaderBytes;
  c.modes.reserve(mode_count);
  for (std::size_t i = 0; i < mode_count; ++i, m += kModeBytes) {
    VideoMode mode{m[0], m[1], static_cast<std::uint16_t>(get16(m + 2)),
                   static_cast<std::uint16_t>(get16(m + 4))};
    // A bad size fails the whole file, though contents may by then hold the family and earlier
    // modes: look at error first.
    if (mode.width_px == 0 || mode.height_px == 0 || mode.width_px > kMaxSidePx ||
        mode.height_px > kMaxSidePx)
      return result;
    c.modes.push_back(mode);
  }
  // The mode loop has left m just past the last mode, where the palette begins.
  for (Rgb& colour : c.palette) {
    colour = Rgb{m[0], m[1], m[2]};
    m += 3;
  }
  result.error = 0;
  return result;
}

DriverContents standard_egavga_driver() {
  DriverContents c;
  c.family = "EGAVGA";
  c.modes = {
      {3, 0, 640, 200},  // EGA low
      {3, 1, 640, 350},  // EGA high
      {9, 0, 640, 200},  // VGA low
      {9, 1, 640, 350},  // VGA medium
      {9, 2, 640, 480},  // VGA high
  };
  c.palette = kTextModeColors;  // the default palette is the sixteen colours of the text mode
  return c;
}

}  // namespace platform
