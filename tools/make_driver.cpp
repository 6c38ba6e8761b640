// Writes the graphics driver file EGAVGA.BGI: the EGA and VGA modes and the default palette.
#include <cstdio>
#include <vector>

#include "platform/models/driver/driver_file.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUTPUT\n", argv[0]);
    return 2;
  }
  std::vector<std::uint8_t> bytes =
      platform::encode_driver_file(platform::standard_egavga_driver());
  std::FILE* out = std::fopen(argv[1], "wb");
  if (out == nullptr || std::fwrite(bytes.data(), 1, bytes.size(), out) != bytes.size() ||
      std::fclose(out) != 0) {
    std::perror(argv[1]);
    return 1;
  }
  return 0;
}
