// The window as a person meets it: the real program in its window on an X display of its own
// (Xvfb, 1920 x 1080, so the window opens at twice the PC's size), keys sent to the window as the
// X server delivers them, each timed until the program sleeps again in its wait for a key with
// its frame taken by the server. Beside it on the same display, two bare SDL2 programs with a
// window of the same size: the floor, which redraws one cell a key, or fills the whole window
// where a picture comes or goes; and the peer, which there converts the same picture from its
// palette and scales it to the window with SDL. The three take turns, in rounds, so that all
// meet the same machine; the spread of the rounds' ratios is the noise.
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
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "figures.h"
#include "menu_rows.h"
#include "platform/models/video/vga_raster.h"
#include "pty_session.h"  // Clock
#include "support/pictures.h"

extern char** environ;

namespace bench {
namespace {

constexpr int kScreenWidthPx = 1920;
constexpr int kScreenHeightPx = 1080;
constexpr int kWarmPasses = 50;
constexpr int kMenuPasses = 500;
constexpr int kPicturePasses = 100;
constexpr int kRounds = 5;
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

// A key sent to a window that has gone (its program ended at the 6 before the key's release
// went) is no failure of the benchmark's; Xlib's own handler would end it.
int window_gone(Display*, XErrorEvent* error) {
  if (error->error_code == BadWindow) return 0;
  std::fprintf(stderr, "bench: the X server refused a request (error %d)\n", error->error_code);
  std::exit(2);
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
    XSetErrorHandler(window_gone);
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
  WindowProgram(XDisplay& x, const std::vector<std::string>& argv, const std::string& title)
      : x_(x) {
    if (x_.display() == nullptr) return;
    program_ = spawn(argv, program_environment({"DISPLAY=" + x_.name(), "CPOINT_DISPLAY=window"}),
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
  Display* display() const { return x_.display(); }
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

// Until the program sleeps again having woken since `switches`, and stays asleep over a round
// trip of ours to the X server. A program sleeps too while it waits for the server to take its
// frame: the server answers it, and so wakes it, before it answers a round trip asked after it.
void settle(Display* display, pid_t pid, long switches) {
  for (;;) {
    ProcessState asleep;
    do {
      asleep = state_of(pid);
    } while (!asleep.sleeping || asleep.voluntary_switches <= switches);
    XSync(display, False);
    const ProcessState after = state_of(pid);
    if (after.sleeping && after.voluntary_switches == asleep.voluntary_switches) return;
    switches = asleep.voluntary_switches;
  }
}

struct Timed {
  std::vector<double> us;
  long long cpu_ns = 0;
  void add(const Timed& other) {
    us.insert(us.end(), other.us.begin(), other.us.end());
    cpu_ns += other.cpu_ns;
  }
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
  settle(w.display(), w.pid(), switches);
  if (into == nullptr) return;
  into->us.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
  into->cpu_ns += cpu_ns_of(w.pid()) - cpu;
}

// A picture as the peer reads it: width and height (16 bits each, little-endian), the sixteen
// colours as RGB, a byte a pixel.
std::string write_picture(const platform::ScreenImage& image, const std::string& path) {
  std::string bytes;
  for (int v : {image.width_px, image.height_px}) {
    bytes += static_cast<char>(v & 0xFF);
    bytes += static_cast<char>(v >> 8);
  }
  for (const platform::Rgb& c : image.palette)
    bytes += {static_cast<char>(c.r), static_cast<char>(c.g), static_cast<char>(c.b)};
  bytes.append(image.pixels.begin(), image.pixels.end());
  std::ofstream(path, std::ios::binary) << bytes;
  return path;
}

// The two pictures a key brings in the window: item 3's, and the main screen as the VGA draws
// it.
std::vector<std::string> picture_files(const std::string& folder) {
  platform::ScreenImage image;
  platform::draw_graphics_mode(test::item_three_picture(), image);
  const std::string graphics = write_picture(image, folder + "/graphics");
  platform::TextScreen screen(80, 25);
  screen.textbackground(8);
  screen.clear();
  screen.textcolor(7);
  for (const char* row : kMenuRows) screen.write(std::string(row) + "\r\n");
  screen.textcolor(2);
  platform::draw_text_mode(platform::text_mode_view(screen), 0, image);
  return {graphics, write_picture(image, folder + "/text")};
}

std::string spread(const std::vector<double>& values) {
  auto [low, high] = std::minmax_element(values.begin(), values.end());
  char text[64];
  std::snprintf(text, sizeof text, "%.2f to %.2f", *low, *high);
  return text;
}

}  // namespace

void window_figures(Table& table) {
  std::string folder = (std::filesystem::temp_directory_path() / "cpoint-window-XXXXXX").string();
  if (mkdtemp(folder.data()) == nullptr) throw std::runtime_error("no folder for the peer");
  const std::vector<std::string> pictures = picture_files(folder);
  XDisplay x;
  WindowProgram ours(x, {CPOINT_DEMO}, "cpoint-demo");
  WindowProgram floor(x, {SDL_WINDOW_FLOOR}, "cpoint-demo floor");
  WindowProgram peer(x, {SDL_WINDOW_FLOOR, pictures[0], pictures[1]}, "cpoint-demo peer");
  std::filesystem::remove_all(folder);
  if (!ours.ready() || !floor.ready() || !peer.ready()) {
    std::fprintf(stderr, "bench: the windows did not open under Xvfb\n");
    return;
  }
  WindowProgram* windows[] = {&ours, &floor, &peer};
  for (WindowProgram* w : windows) settle(x.display(), w->pid(), 0);

  // Rounds of keys, the three programs taking turns: a round's medians against each other, and
  // the spread of those ratios over the rounds, which is the machine's noise.
  Timed menu[3], picture[3], back[3];
  std::vector<double> menu_ratios, back_ratios;
  for (int pass = 0; pass < kWarmPasses; ++pass)
    for (WindowProgram* w : windows) time_key(*w, XK_a, nullptr);
  for (int round = 0; round < kRounds; ++round) {
    Timed round_menu[3], round_back[3];
    for (int pass = 0; pass < kMenuPasses / kRounds; ++pass)
      for (int k = 0; k < 3; ++k) time_key(*windows[k], XK_a, &round_menu[k]);  // only a redraw
    for (int pass = 0; pass < kPicturePasses / kRounds; ++pass) {
      for (int k = 0; k < 3; ++k) time_key(*windows[k], XK_3, &picture[k]);
      for (int k = 0; k < 3; ++k) time_key(*windows[k], XK_x, &round_back[k]);
    }
    menu_ratios.push_back(round_menu[0].median_us() / round_menu[1].median_us());
    back_ratios.push_back(round_back[0].median_us() / round_back[1].median_us());
    for (int k = 0; k < 3; ++k) {
      menu[k].add(round_menu[k]);
      back[k].add(round_back[k]);
    }
  }
  const int width = ours.width();
  for (WindowProgram* w : windows) w->key(XK_6);

  const std::string size = std::to_string(width) + " px wide";
  const double menu_us = menu[0].median_us(), floor_us = menu[1].median_us();
  table.add(Row("window: key to the menu redrawn, median", {menu_us, "µs", 1})
                .above({floor_us, "µs", 1, "bare SDL2, one cell redrawn"})
                .aiming("<= 1.2 x the floor", menu_us <= 1.2 * floor_us)
                .noise("ours/floor by round " + spread(menu_ratios),
                       *std::min_element(menu_ratios.begin(), menu_ratios.end()) <= 1.2));
  table.add(Row("window: processor time of a menu pass", {menu[0].cpu_us(), "µs", 1})
                .above({menu[1].cpu_us(), "µs", 1, "bare SDL2, one cell redrawn"}));
  table.add(Row("window: key 3 to item 3's picture presented, median",
                {picture[0].median_us(), "µs", 1, size})
                .against({picture[2].median_us(), "µs", 1, "bare SDL2 converting and scaling it"})
                .above({picture[1].median_us(), "µs", 1, "bare SDL2, the whole window filled"}));
  const double back_us = back[0].median_us(), fill_us = back[1].median_us();
  table.add(Row("window: key to the main screen presented again, median", {back_us, "µs", 1, size})
                .against({back[2].median_us(), "µs", 1, "bare SDL2 converting and scaling it"})
                .above({fill_us, "µs", 1, "bare SDL2, the whole window filled"})
                .aiming("<= 1.5 x the floor", back_us <= 1.5 * fill_us)
                .noise("ours/floor by round " + spread(back_ratios),
                       *std::min_element(back_ratios.begin(), back_ratios.end()) <= 1.5));
  table.note("the window on Xvfb " + std::to_string(kScreenWidthPx) + " x " +
             std::to_string(kScreenHeightPx) + ", each frame timed until the X server has it; " +
             std::to_string(kMenuPasses) + " menu passes, " + std::to_string(kPicturePasses) +
             " pictures, in " + std::to_string(kRounds) +
             " rounds; the bare SDL2 programs (bench/peers/sdl_window.cpp) with a window of 1440 x "
             "960 on the same display, taking each wait's events as ours does; the peer blits an "
             "8-bit surface of the same picture, its palette, to the window (SDL_BlitScaled)");
}

}  // namespace bench
