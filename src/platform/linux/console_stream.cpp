// Standard output as the console on Linux: stdout is, while the console lasts, a C stream whose
// bytes go into the text screen, and also where standard output was led, when that is a file or
// a pipe: someone reads it back there (a log, a script), while a person looks at the screen.
#include "platform/pc/console_stream.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string_view>

namespace platform {
namespace {

// A file or a pipe: led somewhere to be read back. Anything else (a terminal, /dev/null, the
// desktop's journal) nobody reads while the screen is up.
bool is_file_or_pipe(std::FILE* stream) {
  struct stat st {};
  return fstat(fileno(stream), &st) == 0 && (S_ISREG(st.st_mode) || S_ISFIFO(st.st_mode));
}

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
    if (is_file_or_pipe(saved_stdout_)) copy_to_ = saved_stdout_;
    stdout = file_;
    return true;
  }

 private:
  static ssize_t write(void* cookie, const char* data, std::size_t size) {
    auto* stream = static_cast<CookieConsoleStream*>(cookie);
    if (stream->copy_to_ != nullptr) {
      // As written: the file's reader sees the C library's lines, at once.
      std::fwrite(data, 1, size, stream->copy_to_);
      std::fflush(stream->copy_to_);
    }
    TextScreen& screen = stream->screen_;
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
  std::FILE* copy_to_ = nullptr;  // the former stdout, when it is a file or a pipe
};

}  // namespace

std::unique_ptr<ConsoleStream> ConsoleStream::take_standard_output(TextScreen& screen) {
  auto stream = std::make_unique<CookieConsoleStream>(screen);
  if (!stream->take_standard_output()) return nullptr;
  return stream;
}

}  // namespace platform
