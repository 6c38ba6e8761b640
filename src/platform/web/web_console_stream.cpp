// Standard output as the console on a web page: while the console lasts, the page hands each byte
// the program writes to standard output back to this stream (web/pc.js), which puts it into the
// text screen.
#include <emscripten.h>

#include <cstdio>
#include <string_view>

#include "platform/pc/console_stream.h"
#include "platform/web/web_page.h"

namespace platform {
namespace {

class PageConsoleStream final : public ConsoleStream {
 public:
  explicit PageConsoleStream(TextScreen& screen) : screen_(screen) {
    page::take_standard_output(this);
  }
  ~PageConsoleStream() override { page::give_standard_output_back(); }
  PageConsoleStream(const PageConsoleStream&) = delete;
  PageConsoleStream& operator=(const PageConsoleStream&) = delete;

  void put(char byte) {
    // The C library's text mode: a line ends in CR LF on the PC.
    if (byte == '\n') {
      screen_.teletype("\r\n");
    } else {
      screen_.teletype(std::string_view(&byte, 1));
    }
  }

 private:
  TextScreen& screen_;
};

}  // namespace

std::unique_ptr<ConsoleStream> ConsoleStream::take_standard_output(TextScreen& screen) {
  std::fflush(stdout);
  return std::make_unique<PageConsoleStream>(screen);
}

}  // namespace platform

// One byte of standard output, for the stream that took it.
extern "C" EMSCRIPTEN_KEEPALIVE void cpoint_console_byte(void* stream, int byte) {
  static_cast<platform::PageConsoleStream*>(stream)->put(static_cast<char>(byte));
}
