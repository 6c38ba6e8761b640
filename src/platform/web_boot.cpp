// The PC of a web page: the page's canvas and keyboard, standard output written into the text
// screen as the PC's console writes it, and a recording folder in the page's file system when the
// page asks for one (the teacher's view reads its trace).
#include <emscripten.h>

#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "platform/boot.h"
#include "platform/web_display.h"

namespace platform {
namespace {

[[noreturn]] void refuse(const std::string& why) {
  std::fprintf(stderr, "cpoint-demo: %s\n", why.c_str());
  std::exit(2);
}

}  // namespace

std::unique_ptr<Machine> boot_from_environment() {
  SettingsResult read = read_settings([](const char* name) { return std::getenv(name); });
  if (!read.error.empty()) refuse(read.error);
  const Settings& settings = read.settings;
  if (settings.display)
    refuse("CPOINT_DISPLAY is set, but a web page shows the PC on its own canvas alone");

  // Standard output is the console: what printf writes shows at once (see below).
  std::setvbuf(stdout, nullptr, _IONBF, 0);

  Machine::Hardware hardware;
  hardware.adapter = settings.adapter;
  if (settings.record_dir) {
    std::string error;
    hardware.recorder = Recorder::open(*settings.record_dir, error);
    if (!hardware.recorder) refuse(error);
  }
  auto display = std::make_unique<WebDisplay>();
  hardware.keys = std::make_unique<WebKeySource>(*display);
  hardware.display = std::move(display);
  return std::make_unique<Machine>(std::move(hardware));
}

}  // namespace platform

// Each byte the program writes to standard output, which the page's file system hands here
// (web/pc.js): it goes into the text screen at the cursor, as on the PC, where the C library
// writes "\n" as CR LF.
extern "C" EMSCRIPTEN_KEEPALIVE void cpoint_console_byte(int byte) {
  platform::TextScreen& screen = platform::Machine::current().screen();
  if (byte == '\n') {
    screen.write("\r\n");
  } else {
    const char c = static_cast<char>(byte);
    screen.write(std::string_view(&c, 1));
  }
}
