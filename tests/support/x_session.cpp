#include "support/x_session.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "support/process.h"

namespace test {
namespace {

pid_t spawn(const std::vector<std::string>& argv, const std::string& display) {
  pid_t pid = fork();
  if (pid == 0) {
    setsid();
    if (!display.empty()) setenv("DISPLAY", display.c_str(), 1);
    std::vector<char*> args;
    args.reserve(argv.size() + 1);
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(null, 1);
    dup2(null, 2);
    execv(args[0], args.data());
    _exit(127);
  }
  return pid;
}

void stop(pid_t pid) {
  if (pid <= 0) return;
  kill(-pid, SIGKILL);
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
}

}  // namespace

XSession::XSession(int width_px, int height_px) {
  // A display number nobody holds: its lock file is missing.
  for (int n = 90; n < 140; ++n) {
    struct stat ignored {};
    if (stat(("/tmp/.X" + std::to_string(n) + "-lock").c_str(), &ignored) == 0) continue;
    display_ = ":" + std::to_string(n);
    server_ = spawn(
        {"/usr/bin/Xvfb", display_, "-screen", "0",
         std::to_string(width_px) + "x" + std::to_string(height_px) + "x24", "-nolisten", "tcp"},
        "");
    break;
  }
  for (int tries = 0; tries < 200 && server_ > 0; ++tries) {
    if (Display* d = XOpenDisplay(display_.c_str())) {
      XCloseDisplay(d);
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  }
  stop(server_);
  server_ = -1;
}

XSession::~XSession() {
  for (pid_t child : children_) stop(child);
  stop(server_);
}

void XSession::launch(const std::vector<std::string>& argv) {
  children_.push_back(spawn(argv, display_));
}

void XSession::key(const std::string& keysym) {
  ProcessOptions options;
  options.argv = {"/usr/bin/xdotool", "key", "--delay", "0", keysym};
  options.env = {{"DISPLAY", display_}};
  run_process(options);
}

Screenshot XSession::screenshot() const {
  Screenshot shot;
  Display* d = XOpenDisplay(display_.c_str());
  if (d == nullptr) return shot;
  Window root = DefaultRootWindow(d);
  XWindowAttributes attributes{};
  XGetWindowAttributes(d, root, &attributes);
  XImage* image = XGetImage(d, root, 0, 0, static_cast<unsigned>(attributes.width),
                            static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
  if (image != nullptr) {
    shot.width = attributes.width;
    shot.height = attributes.height;
    shot.pixels.reserve(static_cast<std::size_t>(shot.width) * shot.height);
    for (int y = 0; y < shot.height; ++y) {
      for (int x = 0; x < shot.width; ++x) {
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
