// The graphics driver file, EGAVGA.BGI: what the graphics library learns from it about the adapter.
//
// The format is this program's own. All numbers are little-endian.
//
//   offset  size  field
//   0       8     signature "CPDRV\r\n\x1A" (the CR LF and Ctrl+Z catch text-mode copies)
//   8       2     format version, 1
//   10      8     family name in ASCII, padded with NULs: "EGAVGA"
//   18      1     start-up status: 0 when the driver is ready, else the error it reports
//   19      1     number of modes N, 1 to 16
//   20      6N    modes: driver number, mode number, width (2), height (2)
//   20+6N   48    default palette: sixteen colours as red, green, blue
//   68+6N   4     CRC-32 of every byte before it
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/models/video/rgb.h"

namespace platform {

inline constexpr std::size_t kDriverFileLimitBytes = 32767;  // a larger file is not a driver
inline constexpr int kDriverVersion = 1;

struct VideoMode {
  std::uint8_t driver = 0;  // the library's driver number: 3 EGA, 9 VGA
  std::uint8_t number = 0;
  std::uint16_t width_px = 0;
  std::uint16_t height_px = 0;
};

struct DriverContents {
  std::string family;
  std::uint8_t startup_status = 0;
  std::vector<VideoMode> modes;
  Palette palette{};
};

std::vector<std::uint8_t> encode_driver_file(const DriverContents& contents);

struct DriverDecodeResult {
  int error = 0;  // 0, or -4 for anything that is not a driver of the family asked for
  DriverContents contents;
};

DriverDecodeResult decode_driver_file(std::span<const std::uint8_t> bytes, std::string_view family);

// What the build writes: the EGA and VGA modes with the PC's default sixteen colours.
DriverContents standard_egavga_driver();

}  // namespace platform
