// The window as a person meets it: the real program in its window on an X display of its own
// (Xvfb, 1920 x 1080, so the window opens at twice the PC's size), keys sent to the window as the
// X server delivers them, each timed until the program sleeps again with its frame handed to the
// server (the window waits for the server to take every frame). Beside it on the same display,
// the floor: a bare SDL2 program with a window of the same size that redraws one cell a key, or
// the whole window where a picture comes or goes. The two take turns, so that both meet the same
// machine.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "figures.h"
#include "pty_session.h"  // Clock

extern char** environ;

namespace bench {
namespace {

constexpr int kScreenWidthPx = 1920;
constexpr int kScreenHeightPx = 1080;
constexpr int kWarmPasses = 50;
constexpr int kMenuPasses = 500;
constexpr int kPicturePasses = 100;
constexpr int kStartTimeoutMs = 10'000;

struct ProcessState {
  bool sleeping = false;
  long voluntary_switches = 0;
};

ProcessState state_of(pid_t pid) {
  ProcessState s;
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.starts_with("State:")) s.sleeping = line.find("S (sleeping)") != std::string::npos;
    if (line.starts_with("voluntary_ctxt_switches:"))
      s.voluntary_switches = std::atol(line.c_str() + 24);
  }
  return s;
}

long long cpu_ns_of(pid_t pid) {
  std::ifstream schedstat("/proc/" + std::to_string(pid) + "/schedstat");
  long long ns = 0;
  schedstat >> ns;
  return ns;
}

pid_t spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env,
            const std::string& cwd, int keep_fd = -1) {
  std::vector<std::string> a = argv, e = env;
  std::vector<char*> args, envp;
  for (std::string& s : a) args.push_back(s.data());
  for (std::string& s : e) envp.push_back(s.data());
  args.push_back(nullptr);
  envp.push_back(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    setsid();  // no controlling terminal
    int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(null, 1);
    dup2(null, 2);
    if (keep_fd >= 0) dup2(keep_fd, 3);
    if (chdir(cwd.c_str()) != 0) _exit(127);
    execve(args[0], args.data(), envp.data());
    _exit(127);
  }
  return pid;
}

// Xvfb on a display number it picks itself.
class XDisplay {
 public:
  XDisplay() {
    int pipe_fds[2];
    if (pipe(pipe_fds) != 0) return;
    server_ = spawn({"/usr/bin/Xvfb", "-displayfd", "3", "-screen", "0",
                     std::to_string(kScreenWidthPx) + "x" + std::to_string(kScreenHeightPx) + "x24",
                     "-nolisten", "tcp"},
                    {}, "/", pipe_fds[1]);
    close(pipe_fds[1]);
    std::string number;
    char c;
    while (read(pipe_fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(pipe_fds[0]);
    if (number.empty()) return;
    name_ = ":" + number;
    display_ = XOpenDisplay(name_.c_str());
  }
  ~XDisplay() {
    if (display_ != nullptr) XCloseDisplay(display_);
    if (server_ > 0) {
      kill(server_, SIGTERM);
      waitpid(server_, nullptr, 0);
    }
  }
  XDisplay(const XDisplay&) = delete;
  XDisplay& operator=(const XDisplay&) = delete;

  Display* display() const { return display_; }
  const std::string& name() const { return name_; }

 private:
  pid_t server_ = -1;
  std::string name_;
  Display* display_ = nullptr;
};

// A program's window on the display, found by its title.
class WindowProgram {
 public:
  WindowProgram(XDisplay& x, const std::string& program, const std::string& title) : x_(x) {
    if (x_.display() == nullptr) return;
    program_ =
        spawn({program}, program_environment({"DISPLAY=" + x_.name(), "CPOINT_DISPLAY=window"}),
              CPOINT_BUILD_DIR);
    auto deadline = Clock::now() + std::chrono::milliseconds(kStartTimeoutMs);
    while (window_ == 0 && Clock::now() < deadline) {
      window_ = find_window(title);
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  ~WindowProgram() {
    if (program_ > 0) {
      kill(program_, SIGKILL);
      waitpid(program_, nullptr, 0);
    }
  }
  WindowProgram(const WindowProgram&) = delete;
  WindowProgram& operator=(const WindowProgram&) = delete;

  bool ready() const { return window_ != 0; }
  pid_t pid() const { return program_; }
  int width() const {
    XWindowAttributes a{};
    XGetWindowAttributes(x_.display(), window_, &a);
    return a.width;
  }

  // A key pressed and let go in the window.
  void key(KeySym keysym) {
    Display* d = x_.display();
    for (int type : {KeyPress, KeyRelease}) {
      XEvent event{};
      event.xkey.type = type;
      event.xkey.display = d;
      event.xkey.window = window_;
      event.xkey.root = DefaultRootWindow(d);
      event.xkey.time = CurrentTime;
      event.xkey.keycode = XKeysymToKeycode(d, keysym);
      event.xkey.same_screen = True;
      XSendEvent(d, window_, True, KeyPressMask | KeyReleaseMask, &event);
    }
    XFlush(d);
  }

 private:
  Window find_window(const std::string& title) {
    Display* d = x_.display();
    Window root_back = 0, parent = 0, found = 0;
    Window* children = nullptr;
    unsigned count = 0;
    XQueryTree(d, DefaultRootWindow(d), &root_back, &parent, &children, &count);
    for (unsigned i = 0; i < count && found == 0; ++i) {
      char* name = nullptr;
      XWindowAttributes a{};
      if (XFetchName(d, children[i], &name) != 0 && name != nullptr && title == name &&
          XGetWindowAttributes(d, children[i], &a) && a.map_state == IsViewable)
        found = children[i];
      if (name != nullptr) XFree(name);
    }
    if (children != nullptr) XFree(children);
    return found;
  }

  XDisplay& x_;
  pid_t program_ = -1;
  Window window_ = 0;
};

// Until the program sleeps again having woken since `switches`.
void settle(pid_t pid, long switches) {
  for (;;) {
    ProcessState s = state_of(pid);
    if (s.sleeping && s.voluntary_switches > switches) return;
  }
}

struct Timed {
  std::vector<double> us;
  long long cpu_ns = 0;
  double median_us() {
    std::sort(us.begin(), us.end());
    return us.empty() ? 0 : us[us.size() / 2];
  }
  double cpu_us() const {
    return us.empty() ? 0 : static_cast<double>(cpu_ns) / static_cast<double>(us.size()) / 1e3;
  }
};

// One key in the window, timed until the frame is with the X server.
void time_key(WindowProgram& w, KeySym key, Timed* into) {
  const long switches = state_of(w.pid()).voluntary_switches;
  const long long cpu = cpu_ns_of(w.pid());
  const auto start = Clock::now();
  w.key(key);
  settle(w.pid(), switches);
  if (into == nullptr) return;
  into->us.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
  into->cpu_ns += cpu_ns_of(w.pid()) - cpu;
}

}  // namespace

void window_figures(Table& table) {
  XDisplay x;
  WindowProgram ours(x, CPOINT_DEMO, "cpoint-demo");
  WindowProgram floor(x, SDL_WINDOW_FLOOR, "cpoint-demo floor");
  if (!ours.ready() || !floor.ready()) {
    std::fprintf(stderr, "bench: the windows did not open under Xvfb\n");
    return;
  }
  settle(ours.pid(), 0);
  settle(floor.pid(), 0);
  WindowProgram* windows[] = {&ours, &floor};

  Timed menu[2];
  for (int pass = 0; pass < kWarmPasses + kMenuPasses; ++pass)
    for (int k = 0; k < 2; ++k)
      time_key(*windows[k], XK_a, pass >= kWarmPasses ? &menu[k] : nullptr);  // only a redraw
  Timed picture[2], back[2];
  for (int pass = 0; pass < kPicturePasses; ++pass) {
    for (int k = 0; k < 2; ++k) time_key(*windows[k], XK_3, &picture[k]);
    for (int k = 0; k < 2; ++k) time_key(*windows[k], XK_x, &back[k]);
  }
  const int width = ours.width();
  ours.key(XK_6);
  floor.key(XK_6);

  const std::string size = std::to_string(width) + " px wide";
  const double menu_us = menu[0].median_us(), floor_us = menu[1].median_us();
  table.add(Row("window: key to the menu redrawn, median", {menu_us, "us", 1})
                .above({floor_us, "us", 1, "bare SDL2, one cell redrawn"})
                .aiming("<= 1.2 x the floor", menu_us <= 1.2 * floor_us));
  table.add(Row("window: processor time of a menu pass", {menu[0].cpu_us(), "us", 1})
                .above({menu[1].cpu_us(), "us", 1, "bare SDL2, one cell redrawn"}));
  table.add(Row("window: key 3 to item 3's picture presented, median",
                {picture[0].median_us(), "us", 1, size})
                .above({picture[1].median_us(), "us", 1, "bare SDL2, the whole window drawn"}));
  table.add(Row("window: key to the main screen presented again, median",
                {back[0].median_us(), "us", 1, size})
                .above({back[1].median_us(), "us", 1, "bare SDL2, the whole window drawn"}));
  table.note("the window on Xvfb " + std::to_string(kScreenWidthPx) + " x " +
             std::to_string(kScreenHeightPx) + ", its frames in the X server when timed; " +
             std::to_string(kMenuPasses) + " menu passes, " + std::to_string(kPicturePasses) +
             " pictures; the bare SDL2 program with a window of 1440 x 960 on the same display");
}

}  // namespace bench
