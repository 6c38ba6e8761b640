#include "platform/linux/window/x_connection.h"

#include <X11/Xlib.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>

namespace platform::x_connection {
namespace {

// The child's word to the parent: its try came to an end.
constexpr char kEnded = 'e';

// In the child: the X library tries the connection, and its end is told through `fd`. Whatever
// the X library says of a refusal is not the child's to say: the window's own try says it.
[[noreturn]] void try_in_child(void* x11, int fd) {
  prctl(PR_SET_PDEATHSIG, SIGKILL);  // never outlives the program
  int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (null >= 0) dup2(null, STDERR_FILENO);
  auto open_display = reinterpret_cast<decltype(&XOpenDisplay)>(dlsym(x11, "XOpenDisplay"));
  auto close_display = reinterpret_cast<decltype(&XCloseDisplay)>(dlsym(x11, "XCloseDisplay"));
  if (open_display != nullptr) {
    if (Display* display = open_display(nullptr); display != nullptr && close_display != nullptr)
      close_display(display);
  }
  ssize_t ignored = write(fd, &kEnded, 1);
  (void)ignored;
  _exit(0);
}

// Waits up to `within_ms` for the child's word, or for its end; false when the time ran out.
bool ended_in_time(int fd, int within_ms) {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(within_ms);
  for (;;) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    pollfd p{fd, POLLIN, 0};
    const int ready = poll(&p, 1, static_cast<int>(left > 0 ? left : 0));
    if (ready > 0) return true;  // its word, or the pipe closed by its end
    if (ready == 0) return false;
    if (errno != EINTR) return true;  // nothing to wait on: the window's own try decides
  }
}

}  // namespace

std::string why_it_does_not_complete(int within_ms) {
  // Loaded here, before the child is made, for the window's own try to use as well.
  void* x11 = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
  if (x11 == nullptr) return "";  // SDL says what is missing when the window opens
  int pipe_fds[2];
  if (pipe2(pipe_fds, O_CLOEXEC) != 0) return "";
  const pid_t child = fork();
  if (child == 0) {
    close(pipe_fds[0]);
    try_in_child(x11, pipe_fds[1]);
  }
  close(pipe_fds[1]);
  if (child < 0) {
    close(pipe_fds[0]);
    return "";
  }
  const bool ended = ended_in_time(pipe_fds[0], within_ms);
  close(pipe_fds[0]);
  if (!ended) kill(child, SIGKILL);
  while (waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
  }
  if (ended) return "";
  const char* display = std::getenv("DISPLAY");
  const char* authority = std::getenv("XAUTHORITY");
  std::string why = std::string("no connection to the X display ") +
                    (display != nullptr ? display : "") + " completed within " +
                    std::to_string(within_ms / 1000) + " s";
  if (authority != nullptr) why += std::string(", with XAUTHORITY=") + authority;
  return why;
}

}  // namespace platform::x_connection
