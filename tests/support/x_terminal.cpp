#include "support/x_terminal.h"

#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <map>
#include <vector>

#include "support/process.h"
#include "support/wait.h"

namespace test {
namespace {

// Room for the largest default window of them (mlterm's, 818 × 532).
constexpr int kScreenWidthPx = 1024;
constexpr int kScreenHeightPx = 768;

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
                                                          "LC_ALL",
                                                          "LC_CTYPE",
                                                          "SCREENDIR"};

std::vector<std::string> argv_of(Emulator emulator, const std::string& command,
                                 const std::string& screen_session) {
  std::vector<std::string> shell = {"/bin/sh", "-c", command};
  std::vector<std::string> argv;
  switch (emulator) {
    case Emulator::kXterm: argv = {"/usr/bin/xterm", "-e"}; break;
    case Emulator::kXtermVt340: argv = {"/usr/bin/xterm", "-ti", "vt340", "-e"}; break;
    case Emulator::kRxvtUnicode: argv = {"/usr/bin/urxvt", "-e"}; break;
    case Emulator::kScreenInXterm:
      argv = {"/usr/bin/xterm", "-e", "/usr/bin/screen", "-S", screen_session};
      break;
    case Emulator::kKitty: argv = {"/usr/bin/kitty", "--config", "NONE"}; break;
    case Emulator::kMlterm: argv = {"/usr/bin/mlterm", "-e"}; break;
  }
  argv.insert(argv.end(), shell.begin(), shell.end());
  return argv;
}

std::string unique_screen_session() {
  static std::atomic<int> count{0};
  return "cpoint-test-" + std::to_string(getpid()) + "-" + std::to_string(++count);
}

}  // namespace

bool installed(Emulator emulator) {
  std::vector<std::string> programs = {"/usr/bin/xdotool", "/usr/bin/Xvfb"};
  switch (emulator) {
    case Emulator::kXterm:
    case Emulator::kXtermVt340: programs.push_back("/usr/bin/xterm"); break;
    case Emulator::kRxvtUnicode: programs.push_back("/usr/bin/urxvt"); break;
    case Emulator::kScreenInXterm:
      programs.push_back("/usr/bin/xterm");
      programs.push_back("/usr/bin/screen");
      break;
    case Emulator::kKitty: programs.push_back("/usr/bin/kitty"); break;
    case Emulator::kMlterm: programs.push_back("/usr/bin/mlterm"); break;
  }
  for (const std::string& p : programs)
    if (access(p.c_str(), X_OK) != 0) return false;
  return true;
}

XTerminal::XTerminal(Emulator emulator, const std::string& command)
    : x_(kScreenWidthPx, kScreenHeightPx) {
  if (!x_.ready()) return;
  if (emulator == Emulator::kScreenInXterm) screen_session_ = unique_screen_session();
  std::map<std::string, std::string> env = {{"HOME", home_.path().string()}, {"LANG", "C.UTF-8"}};
  // kitty draws with OpenGL; Xvfb has none in hardware.
  if (emulator == Emulator::kKitty) env["LIBGL_ALWAYS_SOFTWARE"] = "1";
  // The emulator runs its command once its own window is up; a window it opens for a moment as it
  // starts (kitty does) is gone by then.
  const std::string started = home_.file("started");
  x_.launch(argv_of(emulator, ": > '" + started + "'; " + command, screen_session_), env,
            kOuterTerminalVariables);
  if (wait_until([&] { return std::filesystem::exists(started); }, 20'000))
    window_ = x_.focus_first_window();
}

XTerminal::~XTerminal() {
  if (screen_session_.empty()) return;
  ProcessOptions quit;
  quit.argv = {"/usr/bin/screen", "-S", screen_session_, "-X", "quit"};
  quit.timeout_ms = 10'000;
  run_process(quit);
}

}  // namespace test
