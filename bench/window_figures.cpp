// The window as a person meets it: the real program in its window on an X display of its own
// (Xvfb, 1920 x 1080, so the window opens at twice the PC's size), keys sent to the window as the
// X server delivers them, each timed until the program sleeps again with its frame handed to the
// server (the window waits for the server to take every frame). Beside each figure, the same
// key in the terminal: the program on a pseudo-terminal, timed until it sleeps again with all it
// wrote read. The two take turns, so that both meet the same machine.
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
#include "pty_session.h"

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

// Xvfb on a display number it picks itself, and the program's window on it.
class WindowSession {
 public:
  WindowSession() {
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
    display_name_ = ":" + number;
    display_ = XOpenDisplay(display_name_.c_str());
    if (display_ == nullptr) return;
    program_ = spawn({CPOINT_DEMO},
                     program_environment({"DISPLAY=" + display_name_, "CPOINT_DISPLAY=window"}),
                     CPOINT_BUILD_DIR);
    auto deadline = Clock::now() + std::chrono::milliseconds(kStartTimeoutMs);
    while (window_ == 0 && Clock::now() < deadline) {
      window_ = find_window();
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  ~WindowSession() {
    if (program_ > 0) {
      kill(program_, SIGKILL);
      waitpid(program_, nullptr, 0);
    }
    if (display_ != nullptr) XCloseDisplay(display_);
    if (server_ > 0) {
      kill(server_, SIGTERM);
      waitpid(server_, nullptr, 0);
    }
  }
  WindowSession(const WindowSession&) = delete;
  WindowSession& operator=(const WindowSession&) = delete;

  bool ready() const { return window_ != 0; }
  pid_t pid() const { return program_; }
  int width() const { return attributes().width; }

  // A key pressed and let go in the window, with the Shift, Ctrl or Alt state given.
  void key(KeySym keysym, unsigned state = 0) {
    for (int type : {KeyPress, KeyRelease}) {
      XEvent event{};
      event.xkey.type = type;
      event.xkey.display = display_;
      event.xkey.window = window_;
      event.xkey.root = DefaultRootWindow(display_);
      event.xkey.time = CurrentTime;
      event.xkey.state = state;
      event.xkey.keycode = XKeysymToKeycode(display_, keysym);
      event.xkey.same_screen = True;
      XSendEvent(display_, window_, True, KeyPressMask | KeyReleaseMask, &event);
    }
    XFlush(display_);
  }

 private:
  XWindowAttributes attributes() const {
    XWindowAttributes a{};
    XGetWindowAttributes(display_, window_, &a);
    return a;
  }
  Window find_window() {
    Window root_back = 0, parent = 0, found = 0;
    Window* children = nullptr;
    unsigned count = 0;
    XQueryTree(display_, DefaultRootWindow(display_), &root_back, &parent, &children, &count);
    for (unsigned i = 0; i < count && found == 0; ++i) {
      char* name = nullptr;
      XWindowAttributes a{};
      if (XFetchName(display_, children[i], &name) != 0 && name != nullptr &&
          std::string(name) == "cpoint-demo" && XGetWindowAttributes(display_, children[i], &a) &&
          a.map_state == IsViewable)
        found = children[i];
      if (name != nullptr) XFree(name);
    }
    if (children != nullptr) XFree(children);
    return found;
  }

  pid_t server_ = -1;
  pid_t program_ = -1;
  std::string display_name_;
  Display* display_ = nullptr;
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
void time_window_key(WindowSession& w, KeySym key, Timed* into) {
  const long switches = state_of(w.pid()).voluntary_switches;
  const long long cpu = cpu_ns_of(w.pid());
  const auto start = Clock::now();
  w.key(key);
  settle(w.pid(), switches);
  if (into == nullptr) return;
  into->us.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
  into->cpu_ns += cpu_ns_of(w.pid()) - cpu;
}

// The same key in the terminal, timed until all it wrote is read.
void time_terminal_key(PtySession& t, const std::string& key, Timed* into) {
  const long switches = t.switches();
  const long long cpu = t.cpu_ns();
  const auto start = Clock::now();
  t.send(key);
  t.settle(switches);
  if (into == nullptr) return;
  into->us.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
  into->cpu_ns += t.cpu_ns() - cpu;
}

}  // namespace

void window_figures(Table& table) {
  WindowSession window;
  if (!window.ready()) {
    std::fprintf(stderr, "bench: the window did not open under Xvfb\n");
    return;
  }
  PtySession terminal({CPOINT_DEMO}, program_environment({"CPOINT_GRAPHICS=sixel"}),
                      CPOINT_BUILD_DIR, {80, 25, 800, 500});
  settle(window.pid(), 0);
  terminal.settle(0);

  Timed window_menu, terminal_menu;
  for (int pass = 0; pass < kWarmPasses + kMenuPasses; ++pass) {
    const bool measured = pass >= kWarmPasses;
    time_window_key(window, XK_a, measured ? &window_menu : nullptr);  // only a redraw
    time_terminal_key(terminal, "a", measured ? &terminal_menu : nullptr);
  }
  Timed window_picture, terminal_picture, window_back, terminal_back;
  for (int pass = 0; pass < kPicturePasses; ++pass) {
    time_window_key(window, XK_3, &window_picture);
    time_terminal_key(terminal, "3", &terminal_picture);
    time_window_key(window, XK_x, &window_back);
    time_terminal_key(terminal, "x", &terminal_back);
  }
  const int width = window.width();
  window.key(XK_6);
  terminal.send("6");
  terminal.wait_exit();

  const std::string size = std::to_string(width) + " px wide";
  table.add(Row("window: key to the menu redrawn, median", {window_menu.median_us(), "us", 1})
                .against({terminal_menu.median_us(), "us", 1, "the terminal"}));
  table.add(Row("window: processor time of a menu pass", {window_menu.cpu_us(), "us", 1})
                .against({terminal_menu.cpu_us(), "us", 1, "the terminal"}));
  table.add(Row("window: key 3 to item 3's picture presented, median",
                {window_picture.median_us(), "us", 1, size})
                .against({terminal_picture.median_us(), "us", 1, "the terminal, sixel"}));
  table.add(Row("window: key to the main screen presented again, median",
                {window_back.median_us(), "us", 1, size})
                .against({terminal_back.median_us(), "us", 1, "the terminal, sixel"}));
  table.note("the window on Xvfb " + std::to_string(kScreenWidthPx) + " x " +
             std::to_string(kScreenHeightPx) + ", its frames in the X server when timed; " +
             std::to_string(kMenuPasses) + " menu passes, " + std::to_string(kPicturePasses) +
             " pictures");
}

}  // namespace bench
