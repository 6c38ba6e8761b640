// Standard output as the console on Linux: stdout is, while the console lasts, a C stream whose
// bytes go into the text screen.
#include "platform/pc/console_stream.h"

#include <unistd.h>

#include <cstdio>
#include <string_view>

namespace platform {
namespace {

class CookieConsoleStream final : public ConsoleStream {
 public:
  explicit CookieConsoleStream(TextScreen& screen) : screen_(screen) {}
  ~CookieConsoleStream() override {
    if (file_ == nullptr) return;
    if (stdout == file_) stdout = saved_stdout_;
    std::fclose(file_);
  }
  CookieConsoleStream(const CookieConsoleStream&) = delete;
  CookieConsoleStream& operator=(const CookieConsoleStream&) = delete;

  bool take_standard_output() {
    cookie_io_functions_t functions{};
    functions.write = &CookieConsoleStream::write;
    file_ = fopencookie(this, "w", functions);
    if (file_ == nullptr) return false;
    std::setvbuf(file_, nullptr, _IONBF, 0);
    std::fflush(stdout);  // what was written before goes where it was meant to
    saved_stdout_ = stdout;
    stdout = file_;
    return true;
  }

 private:
  static ssize_t write(void* cookie, const char* data, std::size_t size) {
    TextScreen& screen = static_cast<CookieConsoleStream*>(cookie)->screen_;
    std::string_view bytes(data, size);
    // The C library's text mode: a line ends in CR LF on the PC.
    for (std::size_t lf; (lf = bytes.find('\n')) != std::string_view::npos;) {
      screen.teletype(bytes.substr(0, lf));
      screen.teletype("\r\n");
      bytes.remove_prefix(lf + 1);
    }
    screen.teletype(bytes);
    return static_cast<ssize_t>(size);
  }

  TextScreen& screen_;
  std::FILE* file_ = nullptr;
  std::FILE* saved_stdout_ = nullptr;
};

}  // namespace

std::unique_ptr<ConsoleStream> ConsoleStream::take_standard_output(TextScreen& screen) {
  auto stream = std::make_unique<CookieConsoleStream>(screen);
  if (!stream->take_standard_output()) return nullptr;
  return stream;
}

}  // namespace platform
