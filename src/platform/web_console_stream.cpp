// Standard output as the console on a web page: the page's file system hands each byte the
// program writes to standard output to cpoint_console_byte (web/pc.js), which puts it into the
// text screen while the console lasts.
#include <emscripten.h>

#include <cstdio>
#include <string_view>

#include "platform/console_stream.h"
#include "platform/machine.h"

namespace platform {
namespace {

TextScreen* console_screen = nullptr;  // the screen of the console that lasts, if one does

class PageConsoleStream final : public ConsoleStream {
 public:
  explicit PageConsoleStream(TextScreen& screen) { console_screen = &screen; }
  ~PageConsoleStream() override { console_screen = nullptr; }
  PageConsoleStream(const PageConsoleStream&) = delete;
  PageConsoleStream& operator=(const PageConsoleStream&) = delete;
};

}  // namespace

std::unique_ptr<ConsoleStream> ConsoleStream::take_standard_output(TextScreen& screen) {
  std::fflush(stdout);
  return std::make_unique<PageConsoleStream>(screen);
}

}  // namespace platform

// One byte of standard output. The PC is put together by the first one if nothing else did it
// before; once it has shut down its screen stays as it was left, and the byte goes nowhere.
extern "C" EMSCRIPTEN_KEEPALIVE void cpoint_console_byte(int byte) {
  if (platform::Machine::booted() == nullptr) platform::Machine::current();
  platform::TextScreen* screen = platform::console_screen;
  if (screen == nullptr) return;
  // The C library's text mode: a line ends in CR LF on the PC.
  if (byte == '\n') {
    screen->teletype("\r\n");
  } else {
    const char c = static_cast<char>(byte);
    screen->teletype(std::string_view(&c, 1));
  }
}
