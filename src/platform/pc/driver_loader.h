// Reading the driver file from disk, with the graphics library's codes for what went wrong.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace platform {

struct LoadedFile {
  int error = 0;  // 0; -3 missing; -4 empty or too large; -5 no memory; -12 unreadable
  std::unique_ptr<std::uint8_t[]> bytes;
  std::size_t size = 0;
};

LoadedFile load_driver_file(const std::string& path);

}  // namespace platform
