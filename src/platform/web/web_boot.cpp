// The PC of a web page: the page's canvas and keyboard, standard output written into the text
// screen as the PC's console writes it, and a recording folder in the page's file system when the
// page asks for one (the teacher's view reads its trace).
#include <cstdio>
#include <cstdlib>

#include "platform/monitor/monitor_key_source.h"
#include "platform/pc/boot.h"
#include "platform/pc/messages.h"
#include "platform/web/web_surface.h"

namespace platform {

// The page's C library tells its handlers no status, so the page shows the status the program
// ended with, whatever became of the recording (the page's own memory holds it).
void shut_down_at_exit_once() {
  static bool registered = false;
  if (!registered) {
    std::atexit([] {
      if (Machine* machine = Machine::booted()) machine->shutdown();
    });
  }
  registered = true;
}

std::unique_ptr<Machine> boot_from_environment() {
  SettingsResult read = read_settings([](const char* name) { return std::getenv(name); });
  if (!read.error.empty()) messages::refuse_to_start(read.error);
  const Settings& settings = read.settings;
  if (settings.display)
    messages::refuse_to_start(
        "CPOINT_DISPLAY is set, but a web page shows the PC on its own canvas alone");

  // Standard output is the console: what printf writes shows at once.
  std::setvbuf(stdout, nullptr, _IONBF, 0);

  Machine::Hardware hardware;
  hardware.adapter = settings.adapter;
  if (settings.record_dir) {
    std::string error;
    hardware.recorder = Recorder::open(*settings.record_dir, error);
    if (!hardware.recorder) messages::refuse_to_start(error);
  }
  auto display = std::make_unique<MonitorDisplay>(std::make_unique<WebSurface>());
  hardware.keys = std::make_unique<MonitorKeySource>(*display);
  hardware.display = std::move(display);
  hardware.standard_output_on_screen = true;
  return std::make_unique<Machine>(std::move(hardware));
}

}  // namespace platform
