// The CRC-32 that zip files, PNG and the driver file carry (the polynomial 0xEDB88320, reflected,
// starting from all ones and inverted at the end). Written here so that the PC's models need no
// library: the web page has none to link. No I/O.
#pragma once

#include <cstdint>
#include <span>

namespace platform {

// The checksum of `bytes`, continued from `crc`, the checksum of what came before them (0 for
// none), so that a checksum can be taken in pieces.
std::uint32_t crc32_of(std::span<const std::uint8_t> bytes, std::uint32_t crc = 0);

}  // namespace platform
