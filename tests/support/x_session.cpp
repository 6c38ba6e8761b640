#include "support/x_session.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <png.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "support/process.h"
#include "support/temp_dir.h"
#include "support/wait.h"

namespace test {
namespace {

constexpr int kDisplayNumberFd = 3;  // where Xvfb writes the display number it took

// The program with the display given, or none.
std::unique_ptr<ChildProgram> program_on(const std::vector<std::string>& argv,
                                         const std::string& display,
                                         std::map<std::string, std::string> env,
                                         std::vector<std::string> unset_env) {
  if (display.empty())
    unset_env.emplace_back("DISPLAY");
  else
    env["DISPLAY"] = display;
  return std::make_unique<ChildProgram>(argv, env, unset_env);
}

// Starts a program in a session of its own, its standard streams on /dev/null; `pass_fd`, when
// not -1, reaches it as kDisplayNumberFd.
pid_t spawn(const ChildProgram& program, int pass_fd = -1) {
  pid_t parent = getpid();
  pid_t pid = fork();
  if (pid == 0) {
    setsid();
    // Ends with the test, even one that crashes before its destructors run.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent) _exit(127);
    int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(null, 1);
    dup2(null, 2);
    if (pass_fd >= 0) {
      if (pass_fd == kDisplayNumberFd)
        fcntl(pass_fd, F_SETFD, 0);
      else
        dup2(pass_fd, kDisplayNumberFd);
    }
    program.exec();
  }
  return pid;
}

void stop(pid_t pid) {
  if (pid <= 0) return;
  kill(-pid, SIGKILL);
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
}

// Reads the display number Xvfb reports once it listens; empty when it dies or takes too long.
std::string read_display_number(int fd, int timeout_ms) {
  std::string number;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  while (number.find('\n') == std::string::npos) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    pollfd p{fd, POLLIN, 0};
    if (left.count() <= 0 || poll(&p, 1, static_cast<int>(left.count())) <= 0) return "";
    char buffer[16];
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n <= 0) return "";
    number.append(buffer, static_cast<std::size_t>(n));
  }
  return number.substr(0, number.find('\n'));
}

// A window can go between listing it and asking about it (kitty opens and closes one as it
// starts); Xlib's own handler would end the test for that.
int ignore_x_error(Display*, XErrorEvent*) { return 0; }

// The first viewable top-level window, or none.
WindowArea first_window(Display* d) {
  Window root_back = 0, parent = 0;
  Window* children = nullptr;
  unsigned count = 0;
  WindowArea found;
  if (XQueryTree(d, DefaultRootWindow(d), &root_back, &parent, &children, &count) == 0)
    return found;
  for (unsigned i = 0; i < count && found.width == 0; ++i) {
    XWindowAttributes a{};
    if (XGetWindowAttributes(d, children[i], &a) == 0) continue;
    if (a.map_state != IsViewable || a.override_redirect || a.width < 8 || a.height < 8) continue;
    found = {.id = children[i],
             .x = a.x,
             .y = a.y,
             .width = a.width + 2 * a.border_width,
             .height = a.height + 2 * a.border_width};
  }
  if (children != nullptr) XFree(children);
  return found;
}

}  // namespace

bool write_png(const Screenshot& shot, const std::string& path) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(shot.width);
  image.height = static_cast<png_uint_32>(shot.height);
  image.format = PNG_FORMAT_RGB;
  static_assert(sizeof(platform::Rgb) == 3);
  return png_image_write_to_file(&image, path.c_str(), 0, shot.pixels.data(), 0, nullptr) != 0;
}

XSession::XSession(int width_px, int height_px) {
  // Xvfb picks the display number itself (-displayfd): it takes the first one whose lock file it
  // can create, so servers started at the same moment by parallel tests never share one. Without
  // -noreset it would reset whenever its last client leaves, refusing connections meanwhile.
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return;
  server_ =
      spawn(*program_on({"/usr/bin/Xvfb", "-displayfd", std::to_string(kDisplayNumberFd), "-screen",
                         "0", std::to_string(width_px) + "x" + std::to_string(height_px) + "x24",
                         "-nolisten", "tcp", "-noreset"},
                        "", {}, {}),
            fds[1]);
  close(fds[1]);
  std::string number = read_display_number(fds[0], 30'000);
  close(fds[0]);
  if (!number.empty()) {
    display_ = ":" + number;
    if (Display* d = XOpenDisplay(display_.c_str())) {
      XCloseDisplay(d);
      return;
    }
  }
  stop(server_);
  server_ = -1;
}

void XSession::kill_server() {
  stop(server_);
  server_ = -1;
}

XSession::~XSession() {
  for (pid_t child : children_) stop(child);
  stop(server_);
}

pid_t XSession::launch(const std::vector<std::string>& argv,
                       const std::map<std::string, std::string>& env,
                       const std::vector<std::string>& unset_env) {
  pid_t pid = spawn(*program_on(argv, display_, env, unset_env));
  children_.push_back(pid);
  return pid;
}

WindowArea XSession::focus_first_window(int timeout_ms) {
  Display* d = XOpenDisplay(display_.c_str());
  if (d == nullptr) return {};
  XErrorHandler previous = XSetErrorHandler(ignore_x_error);
  WindowArea found;
  wait_until(
      [&] {
        found = first_window(d);
        return found.width > 0;
      },
      timeout_ms, 20);
  if (found.width > 0) {
    XWarpPointer(d, None, DefaultRootWindow(d), 0, 0, 0, 0, found.x + found.width / 2,
                 found.y + found.height / 2);
    XSetInputFocus(d, found.id, RevertToPointerRoot, CurrentTime);
  }
  XSync(d, False);
  XSetErrorHandler(previous);
  XCloseDisplay(d);
  return found;
}

bool XSession::start_window_manager(int timeout_ms) {
  // openbox runs its startup command once it manages the screen and every window on it.
  TempDir dir;
  const std::string ready = dir.file("ready");
  launch({"/usr/bin/openbox", "--sm-disable", "--startup", "/usr/bin/touch " + ready});
  return wait_until([&] { return std::filesystem::exists(ready); }, timeout_ms);
}

void XSession::double_click() {
  ProcessOptions options;
  options.argv = {"/usr/bin/xdotool", "click", "--repeat", "2", "--delay", "50", "1"};
  options.env = {{"DISPLAY", display_}};
  run_process(options);
}

void XSession::key(const std::string& keysym) {
  ProcessOptions options;
  options.argv = {"/usr/bin/xdotool", "key", "--delay", "0", keysym};
  options.env = {{"DISPLAY", display_}};
  run_process(options);
}

void XSession::nudge() {
  ProcessOptions options;
  options.argv = {
      "/usr/bin/xdotool", "mousemove_relative", "1", "0", "mousemove_relative", "--", "-1", "0"};
  options.env = {{"DISPLAY", display_}};
  run_process(options);
}

std::string XSession::title(const WindowArea& window) const {
  Display* d = XOpenDisplay(display_.c_str());
  if (d == nullptr) return "";
  XErrorHandler previous = XSetErrorHandler(ignore_x_error);
  char* name = nullptr;
  std::string title;
  if (XFetchName(d, window.id, &name) != 0 && name != nullptr) {
    title = name;
    XFree(name);
  }
  XSetErrorHandler(previous);
  XCloseDisplay(d);
  return title;
}

Screenshot XSession::screenshot() const {
  Screenshot shot;
  Display* d = XOpenDisplay(display_.c_str());
  if (d == nullptr) return shot;
  XWindowAttributes root{};
  XGetWindowAttributes(d, DefaultRootWindow(d), &root);
  XCloseDisplay(d);
  return screenshot({.x = 0, .y = 0, .width = root.width, .height = root.height});
}

Screenshot XSession::screenshot(const WindowArea& area) const {
  Screenshot shot;
  Display* d = XOpenDisplay(display_.c_str());
  if (d == nullptr) return shot;
  Window root = DefaultRootWindow(d);
  XWindowAttributes screen{};
  XGetWindowAttributes(d, root, &screen);
  // The area as far as it lies on the screen, from the screen's top-left corner.
  int width = std::min(area.x + area.width, screen.width);
  int height = std::min(area.y + area.height, screen.height);
  XImage* image = width > 0 && height > 0
                      ? XGetImage(d, root, 0, 0, static_cast<unsigned>(width),
                                  static_cast<unsigned>(height), AllPlanes, ZPixmap)
                      : nullptr;
  if (image != nullptr) {
    shot.width = width;
    shot.height = height;
    shot.pixels.reserve(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        unsigned long p = XGetPixel(image, x, y);
        shot.pixels.push_back(platform::Rgb{static_cast<std::uint8_t>((p >> 16) & 0xFF),
                                            static_cast<std::uint8_t>((p >> 8) & 0xFF),
                                            static_cast<std::uint8_t>(p & 0xFF)});
      }
    }
    XDestroyImage(image);
  }
  XCloseDisplay(d);
  return shot;
}

}  // namespace test
