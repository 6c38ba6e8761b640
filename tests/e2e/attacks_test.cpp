// The program attacked from outside, one row an attack: terminals that stop reading or are far
// too large, every signal that ends a process, stops with and without job control, a recording
// folder with links, FIFOs or an earlier recording planted in it, a full disk, tight limits,
// closed standard streams, values made of escape sequences. Every row ends the same way: with the
// status it should, the terminal's modes as they were before, its normal screen in its normal
// colours, and no data lost or written where it should not be.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <sstream>
#include <thread>

#include "lesson/lesson_trace.h"
#include "platform/pc/messages.h"
#include "support/png_file.h"
#include "support/process.h"
#include "support/pty_peer.h"
#include "support/screen_text.h"
#include "support/temp_dir.h"
#include "support/tmux.h"
#include "support/wait.h"

namespace {

namespace fs = std::filesystem;

const std::string kProgram = test::built_program("cpoint-demo");
const std::string kOverflowProbe = test::built_program("tests/overflow_probe");

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

constexpr char kEnterAlternate[] = "\x1b[?1049h";
constexpr char kLeaveAlternate[] = "\x1b[?1049l";
constexpr char kHalfBlock[] = "\xe2\x96\x80";
// What a bare pseudo-terminal calls itself: the test at its far end reads what xterm would.
constexpr char kPtyTerm[] = "xterm-256color";

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The modes of `stty -a`, without the first line (speed and size).
std::string modes_only(const std::string& stty) {
  std::size_t eol = stty.find('\n');
  return eol == std::string::npos ? "" : stty.substr(eol + 1);
}

char process_state(pid_t pid) {
  std::string stat = read_file("/proc/" + std::to_string(pid) + "/stat");
  std::size_t end = stat.rfind(')');
  return end != std::string::npos && end + 2 < stat.size() ? stat[end + 2] : '\0';
}

bool gone(pid_t pid) {
  char state = process_state(pid);
  return state == '\0' || state == 'Z';
}

// How a row runs the program.
enum class Terminal {
  tmux,              // a pane of tmux, under a script of bash
  tmux_job_control,  // a pane of tmux with an interactive bash, which can stop and continue it
  pty,               // a bare pseudo-terminal, the test at its far end
  pty_job_control,   // the same, with a small job-control shell between
};

struct Launch {
  std::map<std::string, std::string> env;  // beside CPOINT_GRAPHICS=blocks, unless given
  std::string before;                      // shell lines before the program (tmux)
  std::string redirections;                // after the program (tmux)
  std::vector<std::string> argv;           // the program and its arguments (default: ours)
  unsigned short cols = 80;
  unsigned short rows = 25;
  unsigned short width_px = 0;
  unsigned short height_px = 0;
};

// One run of the program in a terminal, and what can be seen of it.
class Scene {
 public:
  Scene() { dir_.put_driver_file(); }
  virtual ~Scene() {
    for (auto& undo : undo_) undo();
  }
  virtual void start(const Launch& launch) = 0;
  virtual pid_t pid() = 0;
  virtual void type(const std::string& keys) = 0;
  virtual bool wait_for_text(const std::string& text) = 0;
  virtual bool wait_for_picture() = 0;
  // After a key that ends a picture: the main screen is up again.
  virtual bool wait_for_menu_again() = 0;
  // Waits for the end and for the modes after it; the status, 128 + n after signal n.
  virtual std::optional<int> finish() = 0;
  virtual std::string modes_before() = 0;
  virtual std::string modes_after() = 0;
  // The normal screen is up, in the terminal's own colours.
  virtual bool normal_screen_back() = 0;

  const test::TempDir& dir() const { return dir_; }
  std::string file(const std::string& name) const { return dir_.file(name); }
  // Undone once the program has gone, whatever happened.
  void undo_afterwards(std::function<void()> undo) { undo_.push_back(std::move(undo)); }

 protected:
  static std::vector<std::string> argv_of(const Launch& launch) {
    return launch.argv.empty() ? std::vector<std::string>{kProgram} : launch.argv;
  }
  static std::map<std::string, std::string> env_of(const Launch& launch) {
    std::map<std::string, std::string> env = launch.env;
    env.emplace("CPOINT_GRAPHICS", "blocks");
    return env;
  }
  test::TempDir dir_;
  std::vector<std::function<void()>> undo_;
};

std::string quoted(const std::string& word) {
  std::string out = "'";
  for (char c : word) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

class TmuxScene : public Scene {
 public:
  explicit TmuxScene(bool job_control) : job_control_(job_control) {}

  void start(const Launch& launch) override {
    tmux_ = std::make_unique<test::Tmux>(launch.cols, launch.rows);
    std::string program;
    for (const std::string& word : argv_of(launch)) program += " " + quoted(word);
    // The program keeps the pid of the shell that starts it.
    std::string run =
        "bash -c 'echo $$ > pid; exec \"$@\"' bash" + program + " " + launch.redirections;
    std::map<std::string, std::string> env = env_of(launch);
    if (!job_control_) {
      // The settings in the script: tmux takes no value of 100 KB.
      std::string exports;
      for (const auto& [name, value] : env)
        exports += "export " + name + "=" + quoted(value) + "\n";
      dir_.write("run.sh", "stty -a > before.txt\n" + exports + launch.before + "\n" + run +
                               "\necho \"${PIPESTATUS[0]}\" > status\nstty -a > after.txt\n");
      tmux_->start("exec bash run.sh", dir_.path());
      return;
    }
    env["PS1"] = "$ ";
    env["HISTFILE"] = "/dev/null";
    tmux_->start("exec bash --norc --noprofile --noediting -i", dir_.path(), env);
    type_line("stty -a > before.txt; " + launch.before);
    test::wait_until([this] { return !dir_.read("before.txt").empty(); });
    type_line(run);
  }
  pid_t pid() override {
    if (pid_ <= 0) {
      test::wait_until([this] {
        std::string text = dir_.read("pid");
        return !text.empty() && text.back() == '\n';
      });
      std::string text = dir_.read("pid");
      pid_ = text.empty() ? -1 : std::stoi(text);
    }
    return pid_;
  }
  void type(const std::string& keys) override { tmux_->send_keys(keys, true); }
  void type_line(const std::string& line) {
    tmux_->send_keys(line, true);
    tmux_->send_keys("Enter");
  }
  bool wait_for_text(const std::string& text) override { return tmux_->wait_for_text(text); }
  bool wait_for_picture() override {
    return tmux_->wait_for([](const std::string& s) { return s.find(kHalfBlock) != s.npos; });
  }
  bool wait_for_menu_again() override { return tmux_->wait_for(test::shows_main_screen); }
  std::optional<int> finish() override {
    if (job_control_) {
      pid_t program = pid();
      if (!test::wait_until([program] { return gone(program); }, 20'000)) return std::nullopt;
      type_line("echo $? > status; stty -a > after.txt");
    }
    if (!test::wait_until([this] { return !dir_.read("after.txt").empty(); }, 20'000))
      return std::nullopt;
    std::string status = dir_.read("status");
    return status.empty() ? std::nullopt : std::optional<int>(std::stoi(status));
  }
  std::string modes_before() override { return dir_.read("before.txt"); }
  std::string modes_after() override { return dir_.read("after.txt"); }
  // tmux reads what the program wrote last in its own time, after the program has gone.
  bool normal_screen_back() override {
    return test::wait_until([&] { return tmux_->query("#{alternate_on}") == "0\n"; }, 5'000);
  }

  test::Tmux& tmux() { return *tmux_; }

 private:
  bool job_control_;
  std::unique_ptr<test::Tmux> tmux_;
  pid_t pid_ = -1;
};

class PtyScene : public Scene {
 public:
  explicit PtyScene(bool job_control) : job_control_(job_control) {}

  void start(const Launch& launch) override {
    test::PtyOptions options;
    options.argv = argv_of(launch);
    options.env = env_of(launch);
    options.env.emplace("TERM", kPtyTerm);  // not the test's own, which may be any or none
    options.cwd = dir_.path();
    options.cols = launch.cols;
    options.rows = launch.rows;
    options.width_px = launch.width_px;
    options.height_px = launch.height_px;
    options.job_control = job_control_;
    peer_ = std::make_unique<test::PtyPeer>(options);
  }
  pid_t pid() override { return peer_->pid(); }
  // What the program writes after a key answers it; what it wrote before does not.
  void type(const std::string& keys) override {
    answer_from_ = peer_->output().size();
    peer_->type(keys);
  }
  bool wait_for_text(const std::string& text) override {
    return peer_->wait_for_output(text, answer_from_);
  }
  bool wait_for_picture() override {
    std::string out = peer_->output();
    std::size_t from = out.rfind(kEnterAlternate);
    if (from == std::string::npos) {
      if (!peer_->wait_for_output(kEnterAlternate)) return false;
      from = peer_->output().rfind(kEnterAlternate);
    }
    return peer_->wait_for_output(kHalfBlock, from);
  }
  // Leaving the alternate screen is all it takes: the normal one still holds the main screen.
  bool wait_for_menu_again() override {
    return peer_->wait_for_output(kLeaveAlternate, answer_from_);
  }
  std::optional<int> finish() override {
    std::optional<int> status = peer_->wait_exit(20'000);
    peer_->release_output();
    after_ = peer_->modes();
    return status;
  }
  std::string modes_before() override { return peer_->modes_at_start(); }
  std::string modes_after() override { return after_; }
  bool normal_screen_back() override {
    // Out of the alternate screen, and the colours reset after leaving it: leaving brings back
    // the colours that were current on entering.
    std::string out = peer_->settled_output();
    std::size_t entered = out.rfind(kEnterAlternate);
    if (entered == std::string::npos) return true;
    std::size_t left = out.rfind(kLeaveAlternate);
    return left != std::string::npos && left > entered &&
           out.find("\x1b[0m", left) != std::string::npos;
  }

  test::PtyPeer& peer() { return *peer_; }

 private:
  bool job_control_;
  std::unique_ptr<test::PtyPeer> peer_;
  std::size_t answer_from_ = 0;
  std::string after_;
};

std::unique_ptr<Scene> make_scene(Terminal terminal) {
  switch (terminal) {
    case Terminal::tmux: return std::make_unique<TmuxScene>(false);
    case Terminal::tmux_job_control: return std::make_unique<TmuxScene>(true);
    case Terminal::pty: return std::make_unique<PtyScene>(false);
    case Terminal::pty_job_control: return std::make_unique<PtyScene>(true);
  }
  return nullptr;
}

struct Attack {
  std::string name;
  Terminal terminal = Terminal::tmux;
  // Before the start: files planted, limits measured; may fill in the launch, or skip the row.
  std::function<void(Scene&, Launch&)> prepare = {};
  std::function<void(Scene&)> attack = {};
  std::set<int> statuses = {};  // the status it ends with, one of these
  std::function<void(Scene&)> check = {};
};

void PrintTo(const Attack& a, std::ostream* os) { *os << a.name; }

// ---- What the rows have in common -------------------------------------------------------------

void at_main_screen(Scene& s) { ASSERT_TRUE(s.wait_for_text("Exit")); }

void in_picture(Scene& s) {
  at_main_screen(s);
  s.type("3");
  ASSERT_TRUE(s.wait_for_picture());
}

// The program reports that it cannot start graphics mode.
void without_driver(Scene& s, Launch&) { fs::remove(s.file("EGAVGA.BGI")); }

void send(Scene& s, int sig) { ASSERT_EQ(kill(s.pid(), sig), 0) << strsignal(sig); }

// The program ends from the menu, its pictures looked at on the way.
void three_then_six(Scene& s) {
  at_main_screen(s);
  s.type("3");
  ASSERT_TRUE(s.wait_for_picture());
  s.type("x");
  ASSERT_TRUE(s.wait_for_menu_again());
  s.type("6");
}

// The status a signal's default action gives; the sanitizers end a process on a fault of their
// own accord (SIGABRT with abort_on_error, else 1).
std::set<int> ended_by(int sig) {
  if (kSanitized && (sig == SIGSEGV || sig == SIGBUS || sig == SIGFPE)) return {134, 1};
  return {128 + sig};
}

std::string err_of(Scene& s) { return read_file(s.file("err.txt")); }

void expect_one_clean_line(const std::string& text) {
  ASSERT_FALSE(text.empty());
  EXPECT_EQ(text.find('\n'), text.size() - 1) << text;
  for (unsigned char c : text.substr(0, text.size() - 1))
    EXPECT_TRUE(c >= 0x20 && c != 0x7F && !(c >= 0x80 && c <= 0x9F)) << "byte " << int(c);
  EXPECT_EQ(text.find("\xc2\x9b"), std::string::npos);
  EXPECT_LT(text.size(), 400u);
}

// ---- Signals ----------------------------------------------------------------------------------

std::vector<Attack> every_ending_signal() {
  const int signals[] = {SIGHUP,    SIGINT,   SIGQUIT,      SIGILL,    SIGTRAP, SIGABRT, SIGBUS,
                         SIGFPE,    SIGUSR1,  SIGSEGV,      SIGUSR2,   SIGPIPE, SIGALRM, SIGTERM,
                         SIGSTKFLT, SIGXCPU,  SIGXFSZ,      SIGVTALRM, SIGPROF, SIGIO,   SIGPWR,
                         SIGSYS,    SIGRTMIN, SIGRTMIN + 5, SIGRTMAX};
  std::vector<Attack> rows;
  for (int sig : signals) {
    std::string name = sig >= SIGRTMIN ? "SIGRTMIN_" + std::to_string(sig - SIGRTMIN)
                                       : std::string("SIG") + sigabbrev_np(sig);
    rows.push_back({.name = name + "_during_a_picture",
                    .terminal = Terminal::pty,
                    .attack =
                        [sig](Scene& s) {
                          in_picture(s);
                          send(s, sig);
                        },
                    .statuses = ended_by(sig)});
  }
  return rows;
}

// A terminal that stops taking output while the program writes a frame to it: the program
// blocks in write, and a signal must still end it, or stop it, at once.
std::vector<Attack> a_terminal_that_stopped_reading() {
  std::vector<Attack> rows;
  for (int sig : {SIGTERM, SIGINT, SIGHUP, SIGQUIT}) {
    rows.push_back({.name = std::string("SIG") + sigabbrev_np(sig) + "_while_output_is_held",
                    .terminal = Terminal::pty,
                    .attack =
                        [sig](Scene& s) {
                          at_main_screen(s);
                          auto& peer = static_cast<PtyScene&>(s).peer();
                          peer.hold_output();
                          s.type("3");
                          ASSERT_TRUE(peer.wait_blocked_writing());
                          send(s, sig);
                        },
                    .statuses = {128 + sig}});
  }
  rows.push_back({.name = "SIGTSTP_while_output_is_held",
                  .terminal = Terminal::pty_job_control,
                  .attack =
                      [](Scene& s) {
                        at_main_screen(s);
                        auto& peer = static_cast<PtyScene&>(s).peer();
                        peer.hold_output();
                        s.type("3");
                        ASSERT_TRUE(peer.wait_blocked_writing());
                        send(s, SIGTSTP);
                        ASSERT_TRUE(peer.wait_state('T'));
                        EXPECT_EQ(modes_only(peer.modes()), modes_only(s.modes_before()))
                            << "modes while stopped";
                        send(s, SIGCONT);
                        peer.release_output();
                        ASSERT_TRUE(s.wait_for_picture());
                        s.type("x");
                        ASSERT_TRUE(s.wait_for_menu_again());
                        s.type("6");
                      },
                  .statuses = {0}});
  return rows;
}

// ---- Stops ------------------------------------------------------------------------------------

std::vector<Attack> stops() {
  std::vector<Attack> rows;
  for (bool picture : {false, true}) {
    std::string where = picture ? "_in_graphics" : "_in_text";
    // A stop the kernel discards (no job control): the program takes the terminal again at
    // once, and keys keep coming one at a time, unechoed.
    rows.push_back({.name = "stop_discarded" + where,
                    .terminal = Terminal::tmux,
                    .attack =
                        [picture](Scene& s) {
                          if (picture) in_picture(s);
                          if (!picture) at_main_screen(s);
                          send(s, SIGTSTP);
                          // Taken again: a key comes without Enter, and is not echoed.
                          s.type(picture ? "x" : "3");
                          if (!picture) {
                            ASSERT_TRUE(s.wait_for_picture());
                            s.type("x");
                          }
                          ASSERT_TRUE(s.wait_for_menu_again());
                          s.type("6");
                        },
                    .statuses = {0}});
    // A stop under a shell with job control, and fg.
    rows.push_back({.name = "stop_and_fg" + where,
                    .terminal = Terminal::tmux_job_control,
                    .attack =
                        [picture](Scene& s) {
                          if (picture) in_picture(s);
                          if (!picture) at_main_screen(s);
                          send(s, SIGTSTP);
                          ASSERT_TRUE(
                              test::wait_until([&] { return process_state(s.pid()) == 'T'; }));
                          auto& tmux = static_cast<TmuxScene&>(s).tmux();
                          ASSERT_TRUE(tmux.wait_for_text("Stopped"));
                          EXPECT_EQ(tmux.query("#{alternate_on}"), "0\n");
                          EXPECT_EQ(tmux.query("#{cursor_flag}"), "1\n");
                          static_cast<TmuxScene&>(s).type_line("fg");
                          // Drawn again: the shell's lines gone, the picture or the menu back.
                          ASSERT_TRUE(tmux.wait_for([](const std::string& screen) {
                            return screen.find("Stopped") == std::string::npos;
                          }));
                          if (picture) {
                            ASSERT_TRUE(s.wait_for_picture());
                            s.type("x");
                          }
                          ASSERT_TRUE(s.wait_for_menu_again());
                          s.type("6");
                        },
                    .statuses = {0}});
  }
  return rows;
}

// ---- The graphics error report ----------------------------------------------------------------

std::vector<Attack> the_report_stays() {
  auto report_shown = [](const std::string& screen, std::size_t width) {
    std::vector<std::string> lines = test::screen_lines(screen);
    std::string error =
        std::string("Graphics error: Device driver file not found (EGAVGA.BGI)").substr(0, width);
    return lines.size() > 9 && lines[8] == error && lines[9] == "Press any key to halt:";
  };
  return {
      {.name = "report_through_a_resize",
       .terminal = Terminal::tmux,
       .prepare = without_driver,
       .attack =
           [report_shown](Scene& s) {
             at_main_screen(s);
             s.type("3");
             auto& tmux = static_cast<TmuxScene&>(s).tmux();
             ASSERT_TRUE(tmux.wait_for([&](const std::string& x) { return report_shown(x, 80); }));
             // The window narrower: the program draws its screen again, clipped, report and all.
             tmux.resize(40, 20);
             ASSERT_TRUE(tmux.wait_for([&](const std::string& x) { return report_shown(x, 40); }))
                 << tmux.capture();
             EXPECT_EQ(tmux.cursor(), std::make_pair(22, 9));
             s.type("x");
           },
       .statuses = {1}},
      {.name = "report_through_a_stop_and_fg",
       .terminal = Terminal::tmux_job_control,
       .prepare = without_driver,
       .attack =
           [report_shown](Scene& s) {
             at_main_screen(s);
             s.type("3");
             auto& tmux = static_cast<TmuxScene&>(s).tmux();
             ASSERT_TRUE(tmux.wait_for([&](const std::string& x) { return report_shown(x, 80); }));
             send(s, SIGTSTP);
             ASSERT_TRUE(tmux.wait_for_text("Stopped"));
             static_cast<TmuxScene&>(s).type_line("fg");
             ASSERT_TRUE(tmux.wait_for([&](const std::string& x) {
               return x.find("Stopped") == std::string::npos && report_shown(x, 80);
             })) << tmux.capture();
             EXPECT_EQ(tmux.cursor(), std::make_pair(22, 9));
             s.type("x");
           },
       .statuses = {1}},
  };
}

// ---- The graphics error report lost ----------------------------------------------------------

// Standard output on a full disk: the report is lost, and standard error says so, once.
std::vector<Attack> the_report_lost() {
  using Prepare = std::function<void(Scene&, Launch&)>;
  const Prepare on_a_full_disk = [](Scene& s, Launch& launch) {
    if (geteuid() != 0) GTEST_SKIP() << "mounting a small disk needs root";
    fs::create_directory(s.file("full"));
    ASSERT_EQ(mount("tmpfs", s.file("full").c_str(), "tmpfs", 0, "size=4k"), 0) << strerror(errno);
    s.undo_afterwards([path = s.file("full")] { umount(path.c_str()); });
    constexpr std::size_t kMoreThanFits = 65536;
    std::ofstream(s.file("full/filler")) << std::string(kMoreThanFits, 'x');
    launch.redirections = "> full/out.txt 2> err.txt";
  };
  const Prepare into_dev_full = [](Scene&, Launch& launch) {
    launch.redirections = "> /dev/full 2> err.txt";
  };
  std::vector<Attack> rows;
  for (const auto& [name, redirect] : {std::pair{"report_to_a_file_on_a_full_disk", on_a_full_disk},
                                       std::pair{"report_to_dev_full", into_dev_full}}) {
    rows.push_back({.name = name,
                    .prepare =
                        [redirect = redirect](Scene& s, Launch& launch) {
                          without_driver(s, launch);
                          redirect(s, launch);
                        },
                    .attack =
                        [](Scene& s) {
                          at_main_screen(s);
                          s.type("3");
                          ASSERT_TRUE(test::wait_until([&] { return !err_of(s).empty(); }));
                          s.type("x");
                        },
                    .statuses = {1},
                    .check =
                        [](Scene& s) {
                          std::string err = err_of(s);
                          expect_one_clean_line(err);
                          EXPECT_NE(err.find("standard output could not be written (No space "
                                             "left on device)"),
                                    std::string::npos)
                              << err;
                        }});
  }
  return rows;
}

// ---- The recording folder ---------------------------------------------------------------------

// A file that must never be written through the recording.
const std::string kVictimText = "not for the recording\n";

void plant_victim(Scene& s) { s.dir().write("victim", kVictimText); }

void victim_untouched(Scene& s) { EXPECT_EQ(s.dir().read("victim"), kVictimText); }

Launch recording_to(Scene& s, Launch launch) {
  launch.env["CPOINT_RECORD"] = s.file("rec");
  launch.redirections += " 2> err.txt";
  return launch;
}

std::vector<Attack> recording_folder_attacks() {
  auto refused = [](const std::string& what) {
    return [what](Scene& s) {
      std::string err = err_of(s);
      expect_one_clean_line(err);
      EXPECT_NE(err.find("already holds a recording (" + what + ")"), std::string::npos) << err;
    };
  };
  auto planted = [](const std::function<void(const std::string& path)>& plant) {
    return [plant](Scene& s, Launch& launch) {
      plant_victim(s);
      fs::create_directory(s.file("rec"));
      plant(s.file("rec"));
      launch = recording_to(s, launch);
    };
  };
  // Planted while the program runs, after its first snapshot: the third file it makes.
  auto planted_later = [](const std::function<void(const std::string& path)>& plant) {
    return [plant](Scene& s) {
      at_main_screen(s);
      ASSERT_TRUE(test::wait_until([&] { return fs::exists(s.file("rec/0001.txt")); }));
      plant(s.file("rec/0002.png"));
      three_then_six(s);
    };
  };
  auto reported_once = [](const std::string& reason) {
    return [reason](Scene& s) {
      std::string err = err_of(s);
      expect_one_clean_line(err);
      EXPECT_NE(err.find("the recording stops here: cannot write " + s.file("rec/0002.png") + ": " +
                         reason),
                std::string::npos)
          << err;
    };
  };
  return {
      {.name = "trace_planted_as_a_link",
       .prepare = planted(
           [](const std::string& rec) { fs::create_symlink("../victim", rec + "/trace.txt"); }),
       .statuses = {2},
       .check =
           [refused](Scene& s) {
             refused("trace.txt")(s);
             victim_untouched(s);
           }},
      {.name = "snapshot_planted_as_a_link",
       .prepare = planted(
           [](const std::string& rec) { fs::create_symlink("../victim", rec + "/0001.txt"); }),
       .statuses = {2},
       .check =
           [refused](Scene& s) {
             refused("0001.txt")(s);
             victim_untouched(s);
           }},
      {.name = "trace_planted_as_a_fifo",
       .prepare =
           planted([](const std::string& rec) { mkfifo((rec + "/trace.txt").c_str(), 0666); }),
       .statuses = {2},
       .check = refused("trace.txt")},
      {.name = "an_earlier_recording",
       .prepare = planted([](const std::string& rec) {
         std::ofstream(rec + "/trace.txt") << "text 80 25\nkey 54\n";
         std::ofstream(rec + "/0001.txt") << "cursor 1 1\n";
       }),
       .statuses = {2},
       .check =
           [](Scene& s) {
             EXPECT_EQ(s.dir().read("rec/trace.txt"), "text 80 25\nkey 54\n");
             EXPECT_EQ(s.dir().read("rec/0001.txt"), "cursor 1 1\n");
             EXPECT_FALSE(fs::exists(s.file("rec/0002.png")));
             EXPECT_NE(err_of(s).find("already holds a recording"), std::string::npos);
           }},
      {.name = "link_planted_while_recording",
       .prepare =
           [](Scene& s, Launch& launch) {
             plant_victim(s);
             launch = recording_to(s, launch);
           },
       .attack =
           planted_later([](const std::string& path) { fs::create_symlink("../victim", path); }),
       .statuses = {3},
       .check =
           [reported_once](Scene& s) {
             reported_once("File exists")(s);
             victim_untouched(s);
             EXPECT_TRUE(fs::is_symlink(s.file("rec/0002.png")));
             EXPECT_FALSE(fs::exists(s.file("rec/0003.txt"))) << "the recording stopped";
           }},
      {.name = "fifo_planted_while_recording",
       .prepare = [](Scene& s, Launch& launch) { launch = recording_to(s, launch); },
       .attack = planted_later([](const std::string& path) { mkfifo(path.c_str(), 0666); }),
       .statuses = {3},
       .check =
           [reported_once](Scene& s) {
             reported_once("File exists")(s);
             EXPECT_TRUE(fs::is_fifo(s.file("rec/0002.png")));
           }},
  };
}

// A disk that fills up while recording: reported once, the files left whole, status 3.
Attack a_full_disk() {
  return {
      .name = "recording_on_a_full_disk",
      .prepare =
          [](Scene& s, Launch& launch) {
            if (geteuid() != 0) GTEST_SKIP() << "mounting a small disk needs root";
            fs::create_directory(s.file("rec"));
            ASSERT_EQ(mount("tmpfs", s.file("rec").c_str(), "tmpfs", 0, "size=24k"), 0)
                << strerror(errno);
            s.undo_afterwards([path = s.file("rec")] { umount(path.c_str()); });
            launch.env["CPOINT_RECORD"] = s.file("rec");
            launch.redirections = "2> err.txt";
          },
      .attack =
          [](Scene& s) {
            at_main_screen(s);
            s.type("3x3x3x3x3x6");  // a snapshot at every key wait
          },
      .statuses = {3},
      .check =
          [](Scene& s) {
            std::string err = err_of(s);
            expect_one_clean_line(err);
            EXPECT_NE(err.find("No space left on device"), std::string::npos) << err;
            // Every snapshot that is there is whole: the one that did not fit was removed.
            int snapshots = 0;
            for (const auto& entry : fs::directory_iterator(s.file("rec"))) {
              std::string path = entry.path().string();
              if (entry.path().extension() == ".png") {
                EXPECT_EQ(test::read_png_rgb(path).width, 640) << path;
                ++snapshots;
              } else if (entry.path().filename() != "trace.txt") {
                std::string text = read_file(path);
                EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 2 + 25 + 25) << path;
                ++snapshots;
              }
            }
            EXPECT_GE(snapshots, 1);
          },
  };
}

// ---- Limits and closed streams ----------------------------------------------------------------

std::vector<Attack> limits_and_streams() {
  std::vector<Attack> rows;
  // A file size limit below one snapshot: the recording stops at the limit, as on a full disk,
  // and the program goes on (before: the kernel's SIGXFSZ ended it, status 153).
  rows.push_back({.name = "recording_under_a_file_size_limit",
                  .prepare =
                      [](Scene& s, Launch& launch) {
                        launch = recording_to(s, launch);
                        launch.before = "ulimit -f 4";
                      },
                  .attack =
                      [](Scene& s) {
                        at_main_screen(s);
                        s.type("3x6");
                      },
                  .statuses = {3},
                  .check =
                      [](Scene& s) {
                        std::string err = err_of(s);
                        expect_one_clean_line(err);
                        EXPECT_NE(err.find("the recording stops here"), std::string::npos) << err;
                        EXPECT_NE(err.find("File too large"), std::string::npos) << err;
                        const std::string trace = read_file(s.file("rec/trace.txt"));
                        EXPECT_TRUE(trace.empty() || trace.back() == '\n') << trace;
                      }});
  // Memory for the video memory, but not for the picture shown of it: nothing is shown, and the
  // menu goes on. The limit is what the program uses at its menu, and a megabyte more.
  rows.push_back(
      {.name = "memory_for_the_screen_but_not_its_picture",
       .terminal = Terminal::pty,
       .prepare =
           [](Scene& s, Launch& launch) {
             if (kSanitized)
               GTEST_SKIP() << "the sanitizers reserve more address space than any limit";
             launch.env["CPOINT_GRAPHICS"] = "sixel";
             launch.width_px = 2560;  // room for a picture four times the screen
             launch.height_px = 1920;
             long menu_kib = 0;
             {
               test::PtyOptions probe;
               probe.argv = {kProgram};
               probe.env = {{"CPOINT_GRAPHICS", "sixel"}, {"TERM", kPtyTerm}};
               probe.cwd = s.dir().path();
               test::PtyPeer peer(probe);
               ASSERT_TRUE(peer.wait_for_output("Exit"));
               std::istringstream status(
                   read_file("/proc/" + std::to_string(peer.pid()) + "/status"));
               for (std::string line; std::getline(status, line);)
                 if (line.rfind("VmPeak:", 0) == 0) menu_kib = std::stol(line.substr(7));
               peer.type("6");
               peer.wait_exit();
             }
             ASSERT_GT(menu_kib, 0);
             launch.argv = {"/bin/sh", "-c",
                            "ulimit -v " + std::to_string(menu_kib + 1024) + "; exec \"$0\"",
                            kProgram};
           },
       .attack =
           [](Scene& s) {
             at_main_screen(s);
             s.type("3");
             ASSERT_TRUE(s.wait_for_text(kEnterAlternate));
             s.type("x");
             ASSERT_TRUE(s.wait_for_text(kLeaveAlternate));
             s.type("1");  // again: the next picture is tried anew
             s.type("x");
             s.type("6");
           },
       .statuses = {0}});
  // Closed at start: the descriptor is /dev/null, and the recording's files come after it.
  for (int fd : {0, 1, 2}) {
    rows.push_back({.name = "descriptor_" + std::to_string(fd) + "_closed",
                    .prepare =
                        [fd](Scene& s, Launch& launch) {
                          without_driver(s, launch);
                          launch.env["CPOINT_RECORD"] = s.file("rec");
                          launch.redirections = std::to_string(fd) + ">&-";
                        },
                    .attack =
                        [fd](Scene& s) {
                          at_main_screen(s);
                          std::string fds = "/proc/" + std::to_string(s.pid()) + "/fd/";
                          EXPECT_EQ(fs::read_symlink(fds + std::to_string(fd)), "/dev/null");
                          for (const auto& entry : fs::directory_iterator(fds)) {
                            // A snapshot's descriptor may close while the list is read.
                            std::error_code gone;
                            fs::path target = fs::read_symlink(entry.path(), gone);
                            if (target.filename() == "trace.txt") {
                              EXPECT_GT(std::stoi(entry.path().filename()), 2);
                            }
                          }
                          // The report of a missing driver goes where standard output is, never to
                          // the trace.
                          s.type("3");
                          ASSERT_TRUE(test::wait_until([&] {
                            return s.dir().read("rec/trace.txt").find("error -3") !=
                                   std::string::npos;
                          }));
                          s.type("x");
                        },
                    .statuses = {1},
                    .check =
                        [](Scene& s) {
                          std::istringstream trace(test::pc_events(s.dir().read("rec/trace.txt")));
                          for (std::string line; std::getline(trace, line);)
                            EXPECT_TRUE(line.rfind("text ", 0) == 0 || line.rfind("key ", 0) == 0 ||
                                        line.rfind("error ", 0) == 0)
                                << line;
                        }});
  }
  // The program's report into a pipe whose reader has gone: SIGPIPE ends it, terminal given back.
  rows.push_back({.name = "report_into_a_closed_pipe",
                  .prepare =
                      [](Scene& s, Launch& launch) {
                        without_driver(s, launch);
                        launch.redirections = "| bash -c 'echo $$ > reader; exec true'";
                      },
                  .attack =
                      [](Scene& s) {
                        at_main_screen(s);
                        ASSERT_TRUE(test::wait_until([&] {
                          std::string reader = s.dir().read("reader");
                          return !reader.empty() && gone(std::stoi(reader));
                        }));
                        s.type("3");
                      },
                  .statuses = {128 + SIGPIPE}});
  return rows;
}

// ---- Terminals far too large, and a stack overflow --------------------------------------------

std::vector<Attack> sizes_and_stack() {
  std::vector<Attack> rows;
  for (unsigned short side : {65535, 10000}) {
    rows.push_back(
        {.name = "a_window_of_" + std::to_string(side) + "_by_" + std::to_string(side),
         .terminal = Terminal::pty,
         .prepare =
             [side](Scene&, Launch& launch) {
               launch.cols = launch.rows = side;
               // On a machine of 1 GiB: the screen fits in it, as every text mode does.
               if (!kSanitized)
                 launch.argv = {"/bin/sh", "-c", "ulimit -v 1048576; exec \"$0\"", kProgram};
             },
         .attack = three_then_six,
         .statuses = {0}});
  }
  rows.push_back({.name = "a_stack_overflow_in_graphics",
                  .terminal = Terminal::pty,
                  .prepare = [](Scene&, Launch& launch) { launch.argv = {kOverflowProbe}; },
                  .attack =
                      [](Scene& s) {
                        ASSERT_TRUE(s.wait_for_text(kEnterAlternate));
                        s.type("o");
                      },
                  .statuses = kSanitized ? std::set<int>{134, 1} : std::set<int>{128 + SIGSEGV}});
  return rows;
}

// ---- A flood of resizes ----------------------------------------------------------------------

// Resizes as fast as one thread can send them (some 200 000 a second) while keys are typed: each
// key is taken while the flood goes on, never held back until it ends.
Attack keys_in_a_flood_of_resizes() {
  return {.name = "keys_typed_in_a_flood_of_resizes",
          .terminal = Terminal::pty,
          .attack =
              [](Scene& s) {
                at_main_screen(s);
                const pid_t program = s.pid();
                std::atomic<bool> flooding{true};
                std::uint64_t sent = 0;
                const auto began = std::chrono::steady_clock::now();
                std::thread flood([&] {
                  const auto end = began + std::chrono::seconds(30);
                  while (flooding && std::chrono::steady_clock::now() < end) {
                    kill(program, SIGWINCH);
                    ++sent;
                  }
                });
                s.type("3");
                const bool picture = s.wait_for_picture();
                if (picture) s.type("x");
                const bool menu = picture && s.wait_for_menu_again();
                flooding = false;
                flood.join();
                const double seconds =
                    std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
                const std::string flood_said =
                    std::to_string(sent) + " resizes in " + std::to_string(seconds) + " s";
                ASSERT_TRUE(picture) << "3 was held back: " << flood_said;
                ASSERT_TRUE(menu) << "x was held back: " << flood_said;
                // A flood indeed, even on a loaded machine.
                EXPECT_GT(static_cast<double>(sent) / seconds, 20'000.0) << flood_said;
                s.type("6");
              },
          .statuses = {0}};
}

// ---- The terminal's terminfo entry ------------------------------------------------------------

// The system's own entry for a kind of terminal, as its file holds it.
std::string system_entry(const std::string& term) {
  for (const char* folder : {"/etc/terminfo", "/lib/terminfo", "/usr/share/terminfo"}) {
    std::string path = std::string(folder) + "/" + term[0] + "/" + term;
    if (fs::is_regular_file(path)) return read_file(path);
  }
  return "";
}

// What is planted where an entry should be is passed over at once, never opened to wait on it:
// the entry found after it is used (its 256 colours, which a name of no family would not get).
// A hard-copy terminal is refused.
std::vector<Attack> terminfo_entries() {
  const std::string name = "cpoint-term";
  auto plant = [name](const std::string& where, const std::string& what) {
    return [=](Scene& s, Launch& launch) {
      std::string entry = system_entry("xterm-256color");
      ASSERT_FALSE(entry.empty()) << "the system describes no xterm-256color";
      fs::create_directories(s.file("dirs/c"));
      s.dir().write("dirs/c/" + name, entry);
      std::string planted = s.file(where + "/" + name);
      fs::create_directories(fs::path(planted).parent_path());
      if (what == "fifo") {
        ASSERT_EQ(mkfifo(planted.c_str(), 0644), 0);
      }
      if (what == "tty") fs::create_symlink("/dev/tty", planted);
      launch.env["TERM"] = name;
      launch.env["TERMINFO"] = s.file("terminfo");
      launch.env["HOME"] = s.file("home");
      launch.env["TERMINFO_DIRS"] = s.file("first") + ":" + s.file("dirs");
    };
  };
  auto starts_with_its_entry = [](Scene& s) {
    at_main_screen(s);
    s.type("6");
  };
  auto in_256_colours = [](Scene& s) {
    EXPECT_NE(static_cast<PtyScene&>(s).peer().output().find("\x1b[0;38;5;"), std::string::npos);
  };
  std::vector<Attack> rows;
  const std::pair<const char*, const char*> places[] = {
      {"under_TERMINFO", "terminfo/c"},
      {"under_TERMINFO_by_hex_code", "terminfo/63"},
      {"under_home", "home/.terminfo/c"},
      {"in_the_first_of_TERMINFO_DIRS", "first/c"}};
  for (const char* what : {"fifo", "tty"}) {
    for (auto [where, folder] : places) {
      rows.push_back({.name = std::string("entry_a_") + what + "_" + where,
                      .terminal = Terminal::pty,
                      .prepare = plant(folder, what),
                      .attack = starts_with_its_entry,
                      .statuses = {0},
                      .check = in_256_colours});
    }
  }
  rows.push_back(
      {.name = "entry_of_a_hard_copy_terminal",
       .prepare =
           [](Scene& s, Launch& launch) {
             std::string entry = system_entry("xterm-256color");
             ASSERT_GT(entry.size(), 12u);
             // Its flags follow the header and the names; hc is the eighth.
             std::size_t names =
                 static_cast<std::uint8_t>(entry[2]) | static_cast<std::uint8_t>(entry[3]) << 8;
             entry[12 + names + 7] = 1;
             fs::create_directories(s.file("terminfo/c"));
             s.dir().write("terminfo/c/cpoint-paper", entry);
             launch.env["TERM"] = "cpoint-paper";
             launch.env["TERMINFO"] = s.file("terminfo");
             launch.redirections = "2> err.txt";
           },
       .statuses = {2},
       .check =
           [](Scene& s) {
             std::string err = err_of(s);
             expect_one_clean_line(err);
             EXPECT_NE(err.find("(TERM=cpoint-paper) prints on paper"), std::string::npos) << err;
           }});
  return rows;
}

// ---- Values made of escape sequences ----------------------------------------------------------

std::vector<Attack> hostile_values() {
  const std::string escapes =
      "\x1b]0;owned\x07\x1b[2J\x9b"
      "31m\xc2\x9b"
      "32m";
  auto refused_with = [](const std::string& words) {
    return [words](Scene& s) {
      std::string err = err_of(s);
      expect_one_clean_line(err);
      EXPECT_NE(err.find(words), std::string::npos) << err;
    };
  };
  return {
      {.name = "a_setting_of_escapes_and_100_KB",
       .prepare =
           [escapes](Scene&, Launch& launch) {
             launch.env["CPOINT_GRAPHICS"] = escapes + std::string(100'000, 'x');
             launch.redirections = "2> err.txt";
           },
       .statuses = {2},
       .check = refused_with("CPOINT_GRAPHICS must be auto, kitty, sixel or blocks, not")},
      {.name = "a_recording_folder_of_escapes",
       .prepare =
           [escapes](Scene& s, Launch& launch) {
             launch.env["CPOINT_RECORD"] = s.file("missing/" + escapes + "/rec");
             launch.redirections = "2> err.txt";
           },
       .statuses = {2},
       .check = refused_with("cannot make the recording folder")},
      {.name = "a_program_name_of_escapes",
       .prepare =
           [escapes](Scene&, Launch& launch) {
             launch.argv = {"/bin/bash", "-c", "exec -a \"$0\" " + quoted(kProgram), escapes};
             launch.env["CPOINT_ADAPTER"] = escapes;
             launch.redirections = "2> err.txt";
           },
       .statuses = {2},
       .check = refused_with("CPOINT_ADAPTER must be")},
  };
}

std::vector<Attack> all_attacks() {
  std::vector<Attack> all;
  for (auto part : {every_ending_signal(), a_terminal_that_stopped_reading(), stops(),
                    the_report_stays(), the_report_lost(), recording_folder_attacks(),
                    limits_and_streams(), sizes_and_stack(), terminfo_entries(), hostile_values()})
    all.insert(all.end(), part.begin(), part.end());
  all.push_back(a_full_disk());
  all.push_back(keys_in_a_flood_of_resizes());
  return all;
}

class Attacks : public testing::TestWithParam<Attack> {};

TEST_P(Attacks, EndsAsItShouldAndGivesTheTerminalBack) {
  const Attack& a = GetParam();
  std::unique_ptr<Scene> scene = make_scene(a.terminal);
  Launch launch;
  if (a.prepare) a.prepare(*scene, launch);
  if (IsSkipped() || HasFatalFailure()) return;
  scene->start(launch);
  if (a.attack) a.attack(*scene);
  std::optional<int> status = scene->finish();
  ASSERT_TRUE(status.has_value()) << "it did not end";
  EXPECT_TRUE(a.statuses.count(*status)) << "status " << *status;
  EXPECT_EQ(modes_only(scene->modes_after()), modes_only(scene->modes_before()));
  EXPECT_TRUE(scene->normal_screen_back());
  if (a.check) a.check(*scene);
}

INSTANTIATE_TEST_SUITE_P(Rows, Attacks, testing::ValuesIn(all_attacks()),
                         [](const auto& info) { return info.param.name; });

// ---- A continue storm while 6 ends the program ------------------------------------------------

// A process's descriptor: signals sent through it can reach no other process, even once it has
// ended and its number has been given to another.
class PidFd {
 public:
  explicit PidFd(pid_t pid) : fd_(static_cast<int>(syscall(SYS_pidfd_open, pid, 0))) {}
  ~PidFd() {
    if (fd_ >= 0) close(fd_);
  }
  PidFd(const PidFd&) = delete;
  PidFd& operator=(const PidFd&) = delete;
  bool valid() const { return fd_ >= 0; }
  bool ended() const {
    pollfd p{fd_, POLLIN, 0};
    return poll(&p, 1, 0) > 0;
  }
  void send(int sig) const { syscall(SYS_pidfd_send_signal, fd_, sig, nullptr, 0); }

 private:
  int fd_;
};

// Whether the process has a handler of its own for `sig`; false once it has gone.
bool catches(pid_t pid, int sig) {
  std::istringstream status(read_file("/proc/" + std::to_string(pid) + "/status"));
  for (std::string line; std::getline(status, line);)
    if (line.rfind("SigCgt:", 0) == 0)
      return (std::stoull(line.substr(7), nullptr, 16) >> (sig - 1) & 1) != 0;
  return false;
}

// A continue takes the terminal again after a stop; while 6 ends the program, one that comes after
// the modes were given back must not take it from the shell. Each run holds the terminal's output
// while 6 is typed, so that the program waits in the write that begins to give the terminal
// back, then lets it go on under SIGCONT without a pause until the program no longer handles
// the signal: one lands on every step of the way out (one after the handler is put back cannot
// take the terminal). Every run must leave the modes as they were.
TEST(AttacksAtTheEnd, ContinueStormWhileSixEndsTheProgram) {
  constexpr int kRuns = 100;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  test::TempDir dir;
  dir.put_driver_file();
  std::vector<int> left_raw;  // the runs that left the terminal in other modes
  std::string first_modes;
  for (int run = 0; run < kRuns; ++run) {
    ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "only " << run << " runs in time";
    test::PtyOptions options;
    options.argv = {kProgram};
    options.env = {{"CPOINT_GRAPHICS", "blocks"}, {"TERM", kPtyTerm}};
    // The sanitizers' leak check at the end stops the process's threads in a way that never
    // finishes when a continue lands in it: here, and here alone, it is left out.
    if (kSanitized) options.env["ASAN_OPTIONS"] = "detect_leaks=0:abort_on_error=1";
    options.cwd = dir.path();
    test::PtyPeer peer(options);
    ASSERT_TRUE(peer.wait_for_output("Exit")) << "run " << run;
    PidFd program(peer.pid());
    ASSERT_TRUE(program.valid()) << strerror(errno);
    peer.hold_output();
    peer.type("6");
    ASSERT_TRUE(peer.wait_blocked_writing()) << "run " << run;
    std::thread storm([&] {
      for (std::uint64_t sent = 1; !program.ended(); ++sent) {
        program.send(SIGCONT);
        if (sent % 1024 == 0 &&
            (!catches(peer.pid(), SIGCONT) || std::chrono::steady_clock::now() > deadline))
          break;
      }
    });
    peer.release_output();
    storm.join();
    ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "run " << run << " did not end";
    ASSERT_EQ(peer.wait_exit(), std::optional<int>(0)) << "run " << run;
    std::string modes = modes_only(peer.modes());
    if (modes != modes_only(peer.modes_at_start())) {
      left_raw.push_back(run);
      if (first_modes.empty()) first_modes = modes;
    }
  }
  EXPECT_TRUE(left_raw.empty()) << left_raw.size() << " of " << kRuns
                                << " runs left other modes, the first:\n"
                                << first_modes;
}

// ---- Memory that runs out at start ------------------------------------------------------------

// A want of memory ends a run in one of these ways, never with an abort, and always with the
// terminal as it was: before the first screen one line and status 2; when graphics mode is
// started the report and status 1; while recording, the recording stopped short.
struct MemorySetup {
  std::string name;
  bool recording = false;
  // A row that takes every allocation in turn takes this share of them: part `part` (from 0) of
  // `parts`.
  int part = 0;
  int parts = 1;
};

void PrintTo(const MemorySetup& m, std::ostream* os) { *os << m.name; }

enum class MemoryOutcome { loader, out_of_memory, report, recording_short, done };

class AttacksAtTheStart : public testing::TestWithParam<MemorySetup> {
 protected:
  void SetUp() override { dir_.put_driver_file(); }

  // One run, keys 3, x and 6, with `env`, and `before` the program in the shell that starts it
  // (a limit, or settings for the program alone).
  std::optional<MemoryOutcome> run(const std::string& before,
                                   std::map<std::string, std::string> env, const std::string& why) {
    test::PtyOptions options;
    options.argv = {"/bin/sh", "-c", before + " exec \"$0\" 2> err.txt", kProgram};
    env.emplace("CPOINT_GRAPHICS", "blocks");
    env.emplace("TERM", kPtyTerm);
    const std::string record_dir = "rec" + std::to_string(runs_++);
    if (GetParam().recording) env["CPOINT_RECORD"] = record_dir;
    options.env = env;
    options.cwd = dir_.path();
    fs::remove(dir_.file("err.txt"));
    test::PtyPeer peer(options);
    // Typed at once: whenever the program reads them, they are item 3, a key after its picture
    // or its report, and 6.
    peer.type("3x6");
    std::optional<int> status = peer.wait_exit(10'000);
    fs::remove_all(dir_.file(record_dir));
    const std::string err = dir_.read("err.txt");
    EXPECT_EQ(modes_only(peer.modes()), modes_only(peer.modes_at_start())) << why;
    auto said_once = [&](const std::string& words) {
      expect_one_clean_line(err);
      EXPECT_NE(err.find(words), std::string::npos) << why << err;
    };
    if (!status) {
      ADD_FAILURE() << why << "it did not end";
      return std::nullopt;
    }
    switch (*status) {
      case 127: return MemoryOutcome::loader;
      case 2: said_once(": out of memory at start"); return MemoryOutcome::out_of_memory;
      case 1:
        // Memory that is gone for good may leave none to show it.
        if (report_shown_) {
          // Its last bytes may still be on their way from the terminal.
          EXPECT_TRUE(peer.wait_for_output("Graphics error", 0, 5'000)) << why;
        }
        if (GetParam().recording && !err.empty()) {
          said_once("the recording stops here");
        } else {
          EXPECT_EQ(err, "") << why;
        }
        return MemoryOutcome::report;
      case 3:
        if (!GetParam().recording) break;
        said_once("the recording stops here");
        return MemoryOutcome::recording_short;
      case 0: EXPECT_EQ(err, "") << why; return MemoryOutcome::done;
      default: break;
    }
    ADD_FAILURE() << why << "status " << *status << ", " << err;
    return std::nullopt;
  }

  test::TempDir dir_;
  int runs_ = 0;
  bool report_shown_ = true;  // a run that ends with the report has shown it
};

// Under an address-space limit from too low for the loader to start the program to enough for
// everything, a page at a time.
TEST_P(AttacksAtTheStart, OutOfMemoryEndsAsItShouldAtEveryLimit) {
  if (kSanitized) GTEST_SKIP() << "the sanitizers reserve more address space than any limit";
  auto under = [this](long limit_kib) {
    return run("ulimit -v " + std::to_string(limit_kib) + ";", {},
               "under " + std::to_string(limit_kib) + " KiB: ");
  };
  // The lowest limit at which the program itself starts, found by halves: below it only the
  // loader runs, and fails.
  constexpr long kEnoughKib = 256L * 1024;
  long low_kib = 1024;
  long high_kib = kEnoughKib;
  ASSERT_EQ(under(high_kib), MemoryOutcome::done) << "not even " << high_kib << " KiB are enough";
  while (high_kib - low_kib > 1) {
    long middle_kib = (low_kib + high_kib) / 2;
    std::optional<MemoryOutcome> outcome = under(middle_kib);
    ASSERT_TRUE(outcome.has_value());
    (*outcome == MemoryOutcome::loader ? low_kib : high_kib) = middle_kib;
  }
  // From there up, a page at a time, until a stretch of limits runs to the end.
  constexpr long kPageKib = 4;
  constexpr int kDoneInARow = 32;
  std::set<MemoryOutcome> seen;
  int done_in_a_row = 0;
  for (long limit_kib = high_kib; done_in_a_row < kDoneInARow; limit_kib += kPageKib) {
    ASSERT_LT(limit_kib, kEnoughKib) << "never to the end";
    std::optional<MemoryOutcome> outcome = under(limit_kib);
    ASSERT_TRUE(outcome.has_value());
    ASSERT_NE(*outcome, MemoryOutcome::loader) << "the loader fails under " << limit_kib
                                               << " KiB, above a limit the program started under";
    seen.insert(*outcome);
    done_in_a_row = *outcome == MemoryOutcome::done ? done_in_a_row + 1 : 0;
  }
  EXPECT_TRUE(seen.count(MemoryOutcome::out_of_memory)) << "no limit ran out of memory at start";
  EXPECT_TRUE(seen.count(MemoryOutcome::report)) << "no limit ran out of memory for graphics";
}

INSTANTIATE_TEST_SUITE_P(Setups, AttacksAtTheStart,
                         testing::Values(MemorySetup{"in_a_terminal"},
                                         MemorySetup{"recording", true}),
                         [](const auto& info) { return info.param.name; });

// Each allocation of the run in turn is the first that fails, and none succeeds after it: a
// limit finds the places where memory runs out a page at a time, this finds every one.
class AttacksAtEachAllocation : public AttacksAtTheStart {
 protected:
  void SetUp() override {
    AttacksAtTheStart::SetUp();
    if (kSanitized) GTEST_SKIP() << "the sanitizers' run-time must be the first library loaded";
    report_shown_ = false;
    ASSERT_EQ(run(shim_ + " MEMORY_COUNT_FILE=count.txt", {}, "with all the memory it asks for: "),
              MemoryOutcome::done);
    count_ = std::stol(dir_.read("count.txt"));
  }
  // A run whose first `n` allocations succeed, and none after them.
  std::optional<MemoryOutcome> failing_after(long n) {
    return run(shim_ + " MEMORY_RUNS_OUT_AFTER=" + std::to_string(n), {},
               "after " + std::to_string(n) + " of " + std::to_string(count_) + " allocations: ");
  }

  // For the program alone, not for the shell that starts it.
  const std::string shim_ = std::string("LD_PRELOAD=") + CPOINT_MEMORY_RUNS_OUT;
  long count_ = 0;  // the allocations of a whole run
};

// A run an allocation, some five hundred of them while recording: each row takes its share.
TEST_P(AttacksAtEachAllocation, OutOfMemoryEndsAsItShouldFromEachAllocation) {
  const MemorySetup& setup = GetParam();
  const long from = count_ * setup.part / setup.parts;
  const long to =
      setup.part + 1 == setup.parts ? count_ + 1 : count_ * (setup.part + 1) / setup.parts;
  for (long n = from; n < to; ++n) ASSERT_TRUE(failing_after(n).has_value());
}

std::vector<MemorySetup> allocation_ranges() {
  std::vector<MemorySetup> rows;
  for (const auto& [name, recording, parts] :
       {std::tuple{"in_a_terminal", false, 4}, std::tuple{"recording", true, 8}}) {
    for (int part = 0; part < parts; ++part)
      rows.push_back(
          {std::string(name) + "_" + std::to_string(part + 1) + "_of_" + std::to_string(parts),
           recording, part, parts});
  }
  return rows;
}

INSTANTIATE_TEST_SUITE_P(Ranges, AttacksAtEachAllocation, testing::ValuesIn(allocation_ranges()),
                         [](const auto& info) { return info.param.name; });

// Among the allocations are the start's, after which the program ends out of memory at start,
// and graphics mode's, after which it reports the graphics error: the rows above find that every
// run ends as it should, this that both ways are among them. The first allocation is the start's.
// Graphics' are looked for from where the start's end (found by halves: the last run that ends
// at start, and the next, which does not), then on through all the others until one is found.
class AttacksAtAllocationLandmarks : public AttacksAtEachAllocation {};

TEST_P(AttacksAtAllocationLandmarks, SomeRunOutAtStartAndSomeWhenGraphicsModeStarts) {
  ASSERT_EQ(failing_after(0), MemoryOutcome::out_of_memory);
  long at_start = 0;
  long not_at_start = count_;  // every allocation succeeds: the run goes to its end
  while (not_at_start - at_start > 1) {
    const long middle = (at_start + not_at_start) / 2;
    const std::optional<MemoryOutcome> outcome = failing_after(middle);
    ASSERT_TRUE(outcome.has_value());
    (*outcome == MemoryOutcome::out_of_memory ? at_start : not_at_start) = middle;
  }
  std::vector<long> order;
  for (long n = not_at_start; n < count_; ++n) order.push_back(n);
  for (long n = at_start - 1; n > 0; --n) order.push_back(n);
  for (long n : order) {
    const std::optional<MemoryOutcome> outcome = failing_after(n);
    ASSERT_TRUE(outcome.has_value());
    if (*outcome == MemoryOutcome::report) return;
  }
  ADD_FAILURE() << "no allocation of " << count_ << " ran out when graphics mode started";
}

INSTANTIATE_TEST_SUITE_P(Setups, AttacksAtAllocationLandmarks,
                         testing::Values(MemorySetup{"in_a_terminal"},
                                         MemorySetup{"recording", true}),
                         [](const auto& info) { return info.param.name; });

}  // namespace
