// The driver file on any bytes: decoded as it is and with its checksum made right (so that the
// fuzzer reaches past the checksum), and read from disk by initgraph. Only 0 or the codes of the
// library's fault list may come out; the sanitizers catch any read out of bounds.
#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/graphics.h"
#include "platform/models/driver/driver_file.h"
#include "platform/pc/key_source.h"
#include "platform/pc/machine.h"

namespace {

class NoKeys : public platform::KeySource {
 public:
  Status read(Input, int) override { return Status::end; }
};

void check_decoded(const std::vector<std::uint8_t>& bytes) {
  platform::DriverDecodeResult r = platform::decode_driver_file(bytes, "EGAVGA");
  if (r.error != 0 && r.error != -4) __builtin_trap();
  if (r.error == 0) {
    if (r.contents.modes.empty() || r.contents.family != "EGAVGA") __builtin_trap();
    for (const platform::VideoMode& m : r.contents.modes)
      if (m.width_px == 0 || m.height_px == 0 || m.width_px > 4096 || m.height_px > 4096)
        __builtin_trap();
  }
}

bool known_code(int code) {
  return code == 0 || code == -3 || code == -4 || code == -5 || code == -12 ||
         (code >= 1 && code <= 255);
}

char g_dir[] = "/tmp/cpoint-fuzz-XXXXXX";

void remove_folder() {
  std::remove((std::string(g_dir) + "/EGAVGA.BGI").c_str());
  rmdir(g_dir);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // A folder of its own for the driver file, and a PC with no display and no keys.
  if (mkdtemp(g_dir) == nullptr || chdir(g_dir) != 0) std::abort();
  std::atexit(remove_folder);
  platform::Machine::Hardware hardware;
  hardware.keys = std::make_unique<NoKeys>();
  platform::Machine::install(std::make_unique<platform::Machine>(std::move(hardware)));
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::uint8_t> bytes(data, data + size);
  check_decoded(bytes);
  if (bytes.size() >= 4) {
    std::vector<std::uint8_t> fixed = bytes;
    uLong crc = crc32(0L, fixed.data(), static_cast<uInt>(fixed.size() - 4));
    for (int k = 0; k < 4; ++k)
      fixed[fixed.size() - 4 + static_cast<std::size_t>(k)] =
          static_cast<std::uint8_t>(crc >> (8 * k));
    check_decoded(fixed);
    bytes = fixed;
  }
  if (std::FILE* f = std::fopen("EGAVGA.BGI", "wb")) {
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }
  std::int16_t driver = 0, mode = 0;
  initgraph(&driver, &mode, "");
  int code = graphresult();
  if (!known_code(code) || driver != (code == 0 ? driver : code)) __builtin_trap();
  if (code == 0) closegraph();
  return 0;
}
