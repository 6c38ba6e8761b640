/*
 * Runs a shell command inside a real terminal emulator on an X display of its own. The constructor
 * starts the display, changes its key map, launches the emulator, waits for a marker file the
 * command line creates, and then focuses the window. That window, kept in window_, is what
 * resize() and title() work on. For screen and tmux, session_ holds a name that ties together the
 * launch, pane_title() and the shutdown in the destructor. installed() tells beforehand whether
 * the programs an emulator needs are there.
 */
#include "support/x_terminal.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <initializer_list>
#include <map>
#include <vector>

#include "support/process.h"
#include "support/wait.h"

namespace test {
namespace {

// Room for the largest default window of them (Konsole's, 904 × 560).
constexpr int kScreenWidthPx = 1024;
constexpr int kScreenHeightPx = 768;

// Letters with accents on key codes the server leaves free, before the terminal reads the map:
// typing a keysym that is not in the map reaches most terminals too late.
const char* const kAccentKeys[] = {"keycode 93 = eacute Eacute",
                                   "keycode 97 = egrave Egrave",
                                   "keycode 103 = adiaeresis Adiaeresis",
                                   "keycode 120 = ntilde Ntilde",
                                   "keycode 132 = icircumflex Icircumflex",
                                   "keycode 149 = aacute Aacute",
                                   "keycode 154 = uacute Uacute"};

// Variables an outer terminal or multiplexer sets: each emulator sets its own.
const std::vector<std::string> kOuterTerminalVariables = {"TERM",
                                                          "COLORTERM",
                                                          "TERMINFO",
                                                          "TERM_PROGRAM",
                                                          "TERM_PROGRAM_VERSION",
                                                          "TMUX",
                                                          "TMUX_PANE",
                                                          "STY",
                                                          "WINDOW",
                                                          "WINDOWID",
                                                          "VTE_VERSION",
                                                          "COLORFGBG",
                                                          "KITTY_WINDOW_ID",
                                                          "KITTY_PID",
                                                          "KITTY_PUBLIC_KEY",
                                                          "KITTY_INSTALLATION_DIR",
                                                          "MLTERM",
                                                          "XTERM_VERSION",
                                                          "XTERM_LOCALE",
                                                          "XTERM_SHELL",
                                                          "KONSOLE_VERSION",
                                                          "KONSOLE_DBUS_SESSION",
                                                          "KONSOLE_DBUS_SERVICE",
                                                          "KONSOLE_DBUS_WINDOW",
                                                          "SHELL_SESSION_ID",
                                                          "PROFILEHOME",
                                                          "ALACRITTY_LOG",
                                                          "ALACRITTY_SOCKET",
                                                          "ALACRITTY_WINDOW_ID",
                                                          "DBUS_SESSION_BUS_ADDRESS",
                                                          "WAYLAND_DISPLAY",
                                                          "XDG_SESSION_TYPE",
                                                          "LC_ALL",
                                                          "LC_CTYPE",
                                                          "LOCPATH",
                                                          "SCREENDIR"};

// Terminals of desktop libraries that want a D-Bus session bus: each gets one of its own, which
// ends with it (a bus they start for themselves outlives them).
bool wants_a_bus(Emulator emulator) {
  return emulator == Emulator::kKonsole || emulator == Emulator::kXfce4Terminal;
}

// Joins up to three parts: the bus wrapper, the emulator with its options, and the shell with the
// command. Konsole gives dbus-run-session -- konsole --nofork -e /bin/sh -c command. The
// emulator's words must end just where it expects a program to run, because the shell is appended
// straight after them.
std::vector<std::string> argv_of(Emulator emulator, const std::string& command,
                                 const std::string& session) {
  // The command stays one word for sh -c, so it may hold several shell commands, as the
  // constructor's does.
  std::vector<std::string> shell = {"/bin/sh", "-c", command};
  std::vector<std::string> argv;
  // The -- ends dbus-run-session's own options, so the emulator's are left alone.
  if (wants_a_bus(emulator)) argv = {"/usr/bin/dbus-run-session", "--"};
  const auto add = [&argv](std::initializer_list<std::string> words) {
    argv.insert(argv.end(), words.begin(), words.end());
  };
  // A new emulator needs a case here and in program_of(). Without one here, the result would hold
  // the shell and no terminal around it.
  switch (emulator) {
    case Emulator::kXterm: add({"/usr/bin/xterm", "-e"}); break;
    // -ti sets the terminal type that xterm reports itself as.
    case Emulator::kXtermVt340: add({"/usr/bin/xterm", "-ti", "vt340", "-e"}); break;
    case Emulator::kRxvtUnicode: add({"/usr/bin/urxvt", "-e"}); break;
    case Emulator::kScreenInXterm:
      // The name given with -S is how the destructor finds this session again.
      add({"/usr/bin/xterm", "-e", "/usr/bin/screen", "-S", session});
      break;
    // -L gives tmux a server of its own under the session's name, so that kill-server later ends
    // this one and no other. -f /dev/null keeps the user's configuration out.
    case Emulator::kTmuxInXterm:
      // With -2 tmux draws in 256 colours in xterm from the start: else it does once xterm has
      // answered its own questions, which on a loaded machine can come after the first screen.
      add({"/usr/bin/xterm", "-e", "/usr/bin/tmux", "-2", "-L", session, "-f", "/dev/null",
           "new-session"});
      break;
    // kitty takes the words after its options as the program to run, with no -e. NONE makes it use
    // its built-in settings.
    case Emulator::kKitty: add({"/usr/bin/kitty", "--config", "NONE"}); break;
    case Emulator::kMlterm: add({"/usr/bin/mlterm", "-e"}); break;
    case Emulator::kSt: add({"/usr/bin/st", "-e"}); break;
    // --nofork keeps Konsole in the process that was started. If it went to the background,
    // dbus-run-session would see its program end and take the bus away.
    case Emulator::kKonsole: add({"/usr/bin/konsole", "--nofork", "-e"}); break;
    case Emulator::kXfce4Terminal:
      // --disable-server keeps the window in this process instead of handing it to a running
      // instance. -x takes all the remaining words as the command, where -e would take a single
      // string.
      add({"/usr/bin/xfce4-terminal", "--disable-server", "-x"});
      break;
    case Emulator::kAlacritty: add({"/usr/bin/alacritty", "-e"}); break;
    case Emulator::kEterm: add({"/usr/bin/Eterm", "-e"}); break;
    case Emulator::kZutty: add({"/usr/bin/zutty", "-e"}); break;
  }
  argv.insert(argv.end(), shell.begin(), shell.end());
  return argv;
}

// For screen and tmux this is the multiplexer, not the xterm around it; installed() adds the xterm
// itself.
const char* program_of(Emulator emulator) {
  switch (emulator) {
    case Emulator::kXterm:
    case Emulator::kXtermVt340: return "/usr/bin/xterm";
    case Emulator::kRxvtUnicode: return "/usr/bin/urxvt";
    case Emulator::kScreenInXterm: return "/usr/bin/screen";
    case Emulator::kTmuxInXterm: return "/usr/bin/tmux";
    case Emulator::kKitty: return "/usr/bin/kitty";
    case Emulator::kMlterm: return "/usr/bin/mlterm";
    case Emulator::kSt: return "/usr/bin/st";
    case Emulator::kKonsole: return "/usr/bin/konsole";
    case Emulator::kXfce4Terminal: return "/usr/bin/xfce4-terminal";
    case Emulator::kAlacritty: return "/usr/bin/alacritty";
    case Emulator::kEterm: return "/usr/bin/Eterm";
    case Emulator::kZutty: return "/usr/bin/zutty";
  }
  return "";
}

// Runs a tool on the session's display, for at most ten seconds. The result is dropped, so a
// caller sees a failure only by its missing effect.
void run_x_tool(const XSession& x, std::vector<std::string> argv) {
  ProcessOptions options;
  options.argv = std::move(argv);
  options.env = {{"DISPLAY", x.display()}};
  options.timeout_ms = 10'000;
  run_process(options);
}

// The process id keeps test programs running side by side apart, and the counter does so within
// one of them: process 4321 gets cpoint-test-4321-1, then cpoint-test-4321-2. The counter is
// atomic, so two threads cannot draw the same number.
std::string unique_screen_session() {
  static std::atomic<int> count{0};
  return "cpoint-test-" + std::to_string(getpid()) + "-" + std::to_string(++count);
}

}  // namespace

// Checks the same full paths that are launched later, so PATH plays no part. The first three
// programs are needed whatever the emulator: the server, the key map tool and the one that sends
// input.
bool installed(Emulator emulator) {
  std::vector<std::string> programs = {"/usr/bin/xdotool", "/usr/bin/Xvfb", "/usr/bin/xmodmap",
                                       program_of(emulator)};
  if (emulator == Emulator::kScreenInXterm || emulator == Emulator::kTmuxInXterm)
    programs.push_back("/usr/bin/xterm");
  if (wants_a_bus(emulator)) programs.push_back("/usr/bin/dbus-run-session");
  for (const std::string& p : programs)
    if (access(p.c_str(), X_OK) != 0) return false;
  return true;
}

// Does not report failure itself: if the display does not start or the marker does not appear in
// time, it ends without setting window_.
XTerminal::XTerminal(Emulator emulator, const std::string& command,
                     const std::map<std::string, std::string>& env)
    : emulator_(emulator), x_(kScreenWidthPx, kScreenHeightPx) {
  // Leaves session_ empty, so the destructor has no session to quit.
  if (!x_.ready()) return;
  if (emulator == Emulator::kScreenInXterm || emulator == Emulator::kTmuxInXterm)
    session_ = unique_screen_session();
  // All the keys go into one xmodmap run, each behind its own -e: seven keys make 15 words with
  // the program.
  std::vector<std::string> xmodmap = {"/usr/bin/xmodmap"};
  for (const char* key : kAccentKeys) {
    xmodmap.push_back("-e");
    xmodmap.push_back(key);
  }
  run_x_tool(x_, xmodmap);
  // HOME points to the test's own directory, so that settings in the user's home stay out. LANG
  // counts only because LC_ALL and LC_CTYPE, which would override it, are among the variables
  // removed at launch.
  std::map<std::string, std::string> all_env = {{"HOME", home_.path().string()},
                                                {"XDG_RUNTIME_DIR", home_.path().string()},
                                                {"LANG", "C.UTF-8"},
                                                // No accessibility bus of their own either.
                                                {"NO_AT_BRIDGE", "1"}};
  // kitty, alacritty and zutty draw with OpenGL; Xvfb has none in hardware.
  if (emulator == Emulator::kKitty || emulator == Emulator::kAlacritty ||
      emulator == Emulator::kZutty)
    all_env["LIBGL_ALWAYS_SOFTWARE"] = "1";
  // Comes last so that the caller's values win over the defaults above, LANG for example.
  for (const auto& [name, value] : env) all_env[name] = value;
  // The emulator runs its command once its own window is up; a window it opens for a moment as it
  // starts (kitty does) is gone by then.
  const std::string started = home_.file("started");
  x_.launch(argv_of(emulator, ": > '" + started + "'; " + command, session_), all_env,
            kOuterTerminalVariables);
  // Focusing before the marker exists could pick a window that is about to close. The two waits
  // follow each other, each up to 20 seconds.
  if (wait_until([&] { return std::filesystem::exists(started); }, 20'000))
    window_ = x_.focus_first_window();
}

// The servers of screen and tmux detach from the terminal that started them, so killing the
// emulator does not end them; they have to be told by name. This body runs before the members are
// destroyed, so the display is still up.
XTerminal::~XTerminal() {
  if (session_.empty()) return;
  ProcessOptions quit;
  // Only screen and tmux get a session name, so whatever is not tmux here is screen.
  quit.argv = emulator_ == Emulator::kTmuxInXterm
                  ? std::vector<std::string>{"/usr/bin/tmux", "-L", session_, "kill-server"}
                  : std::vector<std::string>{"/usr/bin/screen", "-S", session_, "-X", "quit"};
  quit.timeout_ms = 10'000;
  run_process(quit);
}

void XTerminal::resize(int width_px, int height_px) {
  // --sync waits until the window has really changed size; the time limit in run_x_tool() bounds
  // that wait.
  run_x_tool(x_, {"/usr/bin/xdotool", "windowsize", "--sync", std::to_string(window_.id),
                  std::to_string(width_px), std::to_string(height_px)});
  // The stored area is out of date after the change. This reads it again, and also moves the
  // pointer to the new middle and renews the focus.
  window_ = x_.focus_first_window();
}

namespace {
// The window can go while it is asked about; Xlib's own handler would end the test for that.
int ignore_x_errors(::Display*, XErrorEvent*) { return 0; }
}  // namespace

// Reads the title as a text property and converts it to UTF-8 from whatever encoding the terminal
// stored, so accented letters compare equal to UTF-8 text in a test. Without a connection or a
// title the result is empty.
std::string XTerminal::title() const {
  ::Display* d = XOpenDisplay(x_.display().c_str());
  if (d == nullptr) return "";
  // The handler belongs to the whole process, so the previous one is put back below. XGetWMName
  // waits for the server's answer, so an error about a vanished window arrives while this one is
  // in place.
  XErrorHandler previous = XSetErrorHandler(ignore_x_errors);
  std::string title;
  XTextProperty property{};
  if (XGetWMName(d, window_.id, &property) != 0 && property.value != nullptr) {
    char** list = nullptr;
    int count = 0;
    // A positive result counts characters that could not be converted, and the list is still
    // usable; only negative values are errors.
    if (Xutf8TextPropertyToTextList(d, &property, &list, &count) >= Success && count > 0 &&
        list != nullptr)
      title = list[0];
    // The list and the property are separate allocations, and each has its own way of being freed.
    if (list != nullptr) XFreeStringList(list);
    XFree(property.value);
  }
  XSetErrorHandler(previous);
  XCloseDisplay(d);
  return title;
}

// Asks the tmux server itself, since tmux keeps a title for each pane apart from the title of the
// xterm window that title() reads. It works only for kTmuxInXterm, whose server carries the name
// in session_.
std::string XTerminal::pane_title() const {
  ProcessOptions options;
  options.argv = {"/usr/bin/tmux", "-L", session_, "display", "-p", "#{pane_title}"};
  options.timeout_ms = 10'000;
  // tmux ends its answer with a newline, which is not part of the title.
  std::string title = run_process(options).out;
  while (!title.empty() && title.back() == '\n') title.pop_back();
  return title;
}

}  // namespace test
