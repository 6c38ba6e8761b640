// Faults from outside, survived: the driver file changing between demonstrations, resizes, a
// hang-up, signals, the end of standard input, and a flood of random keys. In every case the
// program ends the way it should and gives the terminal back.
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <sstream>

#include "platform/models/driver/driver_file.h"
#include "platform/presenters/block_presenter.h"
#include "support/pictures.h"
#include "support/process.h"
#include "support/screen_cells.h"
#include "support/screen_text.h"
#include "support/stty.h"
#include "support/tmux.h"
#include "support/wait.h"

namespace {

const std::string kProgram = test::built_program("cpoint-demo");

bool shows_blocks(const std::string& s) { return s.find("\u2580") != std::string::npos; }

void expect_modes_restored(const test::TempDir& dir) {
  std::string modes = dir.read("stty.txt");
  for (const char* flag : {"icanon", "echo", "isig", "icrnl", "ixon"})
    EXPECT_TRUE(test::stty_flag_set(modes, flag)) << flag << " in " << modes;
}

// The program in tmux, with its pid in `pid` and its exit status in `status` afterwards.
void start_program(test::Tmux& tmux, const std::string& env = "", const std::string& prefix = "",
                   const std::string& program = kProgram) {
  tmux.start(prefix + "sh -c 'echo $$ > pid; exec env CPOINT_GRAPHICS=blocks " + env + " " +
                 program + "'; echo $? > status; stty -a > stty.txt",
             tmux.dir().path());
}

int program_pid(test::Tmux& tmux) {
  std::string pid;
  if (!test::wait_until([&] {
        pid = tmux.dir().read("pid");
        return !pid.empty() && pid.back() == '\n';
      }))
    return -1;
  return std::stoi(pid);
}

TEST(Faults, TheDriverFileChangedBetweenTwoDemonstrations) {
  struct Case {
    const char* name;
    std::function<void(const test::TempDir&)> change;
    std::string report;
    bool as_nobody = false;
  } cases[] = {
      {"removed", [](const test::TempDir& d) { std::filesystem::remove(d.file("EGAVGA.BGI")); },
       "Device driver file not found (EGAVGA.BGI)"},
      {"emptied", [](const test::TempDir& d) { d.write("EGAVGA.BGI", std::string()); },
       "Invalid device driver file (EGAVGA.BGI)"},
      {"truncated",
       [](const test::TempDir& d) { std::filesystem::resize_file(d.file("EGAVGA.BGI"), 40); },
       "Invalid device driver file (EGAVGA.BGI)"},
      {"made_a_directory",
       [](const test::TempDir& d) {
         std::filesystem::remove(d.file("EGAVGA.BGI"));
         std::filesystem::create_directory(d.file("EGAVGA.BGI"));
       },
       "Graphics I/O error"},
      {"made_unreadable", [](const test::TempDir& d) { chmod(d.file("EGAVGA.BGI").c_str(), 0); },
       "Graphics I/O error", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::Tmux tmux(80, 25);
    tmux.dir().put_driver_file();
    std::string prefix, program = kProgram;
    if (c.as_nobody && geteuid() == 0) {
      // Root reads any file; the program runs as nobody to meet a file it may not read, from a
      // copy in the test's folder, as the build's folder may be closed to others.
      chmod(tmux.dir().path().c_str(), 0777);
      program = tmux.dir().file("cpoint-demo");
      std::filesystem::copy_file(kProgram, program);
      prefix = "setpriv --reuid=65534 --regid=65534 --clear-groups ";
    }
    start_program(tmux, "", prefix, program);
    ASSERT_TRUE(tmux.wait_for(test::shows_main_screen));
    tmux.send_keys("3", true);
    ASSERT_TRUE(tmux.wait_for(shows_blocks));
    tmux.send_keys("x", true);
    ASSERT_TRUE(tmux.wait_for(test::shows_main_screen));
    c.change(tmux.dir());
    tmux.send_keys("3", true);
    ASSERT_TRUE(tmux.wait_for_text("Press any key to halt:")) << tmux.capture();
    EXPECT_EQ(test::screen_lines(tmux.capture())[8], "Graphics error: " + c.report);
    tmux.send_keys("x", true);
    ASSERT_TRUE(tmux.wait_exit().has_value());
    EXPECT_EQ(tmux.dir().read("status"), "1\n");
    expect_modes_restored(tmux.dir());
  }
}

TEST(Faults, ResizedAtTheMenuAndDuringAPicture) {
  test::Tmux tmux(80, 25);
  tmux.dir().put_driver_file();
  start_program(tmux, "COLORTERM=truecolor");
  ASSERT_TRUE(tmux.wait_for(test::shows_main_screen));

  // Smaller: the window of 80 columns is shown clipped, not wrapped onto more rows.
  tmux.resize(40, 12);
  ASSERT_TRUE(tmux.wait_for([](const std::string& s) {
    return s.find("                           1 - cpoint po\n") != std::string::npos;
  })) << tmux.capture();
  std::vector<std::string> small = test::screen_lines(tmux.capture());
  EXPECT_EQ(small[0], "  Laboratornaya rabota   2");
  EXPECT_EQ(small[7], "                           6 - Exit");
  EXPECT_EQ(small[8], "");

  // Larger again: the whole main screen, where it was.
  tmux.resize(100, 30);
  ASSERT_TRUE(tmux.wait_for(
      [](const std::string& s) { return s.find("3 - cpoint point3[10]") != std::string::npos; }));
  EXPECT_EQ(test::screen_lines(tmux.capture())[4],
            "                           3 - cpoint point3[10]");

  // A picture resized while shown is drawn again for the new size.
  tmux.send_keys("3", true);
  ASSERT_TRUE(tmux.wait_for(shows_blocks));
  tmux.resize(60, 20);
  platform::Framebuffer fb = test::item_three_picture();
  platform::CellGrid want;
  platform::BlockPresenter::draw(fb, 60, 20, want);
  auto matches = [&](const std::string& capture) {
    platform::CellGrid shown = test::cells_of_capture(capture, 60, 20);
    for (int r = 0; r < 20; ++r)
      for (int c = 0; c < 60; ++c)
        if (want.at(c, r).glyph != U' ' && !platform::looks_same(shown.at(c, r), want.at(c, r)))
          return false;
    return true;
  };
  EXPECT_TRUE(tmux.wait_for(matches, 10'000, true)) << tmux.capture();
  tmux.send_keys("x", true);
  ASSERT_TRUE(tmux.wait_for(test::shows_main_screen));
  tmux.send_keys("6", true);
  ASSERT_TRUE(tmux.wait_exit().has_value());
  EXPECT_EQ(tmux.dir().read("status"), "0\n");
}

TEST(Faults, SignalsFromOutsideAtTheMenuAndDuringAPicture) {
  struct Case {
    int signal;
    bool in_picture;
  } cases[] = {{SIGTERM, false}, {SIGTERM, true}, {SIGINT, false}, {SIGINT, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(strsignal(c.signal)) +
                 (c.in_picture ? " in a picture" : " at the menu"));
    test::Tmux tmux(80, 25);
    tmux.dir().put_driver_file();
    start_program(tmux);
    int pid = program_pid(tmux);
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(tmux.wait_for(test::shows_main_screen));
    if (c.in_picture) {
      tmux.send_keys("4", true);
      ASSERT_TRUE(tmux.wait_for(shows_blocks));
    }
    ASSERT_EQ(kill(pid, c.signal), 0);
    ASSERT_TRUE(tmux.wait_exit().has_value());
    EXPECT_EQ(tmux.dir().read("status"), std::to_string(128 + c.signal) + "\n");
    expect_modes_restored(tmux.dir());
    // Out of graphics mode: the terminal's normal screen with the main screen on it.
    EXPECT_TRUE(test::shows_main_screen(tmux.capture())) << tmux.capture();
    EXPECT_FALSE(shows_blocks(tmux.capture()));
  }
}

TEST(Faults, TheTerminalHungUp) {
  for (bool hangup_ignored : {false, true}) {
    SCOPED_TRACE(hangup_ignored ? "hang-up ignored (nohup)" : "hang-up");
    test::Tmux tmux(80, 25);
    tmux.dir().put_driver_file();
    start_program(tmux, "", hangup_ignored ? "trap '' HUP; " : "");
    int pid = program_pid(tmux);
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(tmux.wait_for(test::shows_main_screen));
    tmux.send_keys("3", true);
    ASSERT_TRUE(tmux.wait_for(shows_blocks));
    tmux.kill_pane();
    // Gone soon, either way: killed by the hang-up, or ended by the end of its input.
    EXPECT_TRUE(test::wait_until([pid] { return kill(pid, 0) != 0; }, 5'000))
        << "still running after the hang-up";
    if (hangup_ignored) {
      // The shell that started it, ignoring the hang-up as well, notes its status.
      EXPECT_TRUE(test::wait_until([&] { return !tmux.dir().read("status").empty(); }, 5'000));
      EXPECT_EQ(tmux.dir().read("status"), "2\n");
    }
  }
}

TEST(Faults, StandardInputClosedAtTheMenuAndInsideADemonstration) {
  for (const char* keys : {"", "1x2", "5"}) {
    SCOPED_TRACE(std::string("keys \"") + keys + "\"");
    test::TempDir dir;
    dir.put_driver_file();
    test::ProcessOptions options;
    options.argv = {kProgram};
    options.cwd = dir.path();
    options.env = {{"CPOINT_DISPLAY", "none"}};
    options.input = keys;
    test::ProcessResult r = test::run_process(options);
    EXPECT_EQ(r.exit_code, 2);
    EXPECT_EQ(r.err, "cpoint-demo: the keyboard's input has ended\n");
    EXPECT_LT(r.cpu_seconds, 1.0) << "it spun";
  }
}

// A million random bytes from the keyboard: every demonstration runs again and again, with every
// kind of sequence, broken or not. Then 6: the program ends with status 0 and the main screen
// stands.
TEST(Faults, AMillionRandomKeyBytesThenSix) {
  std::mt19937 random(20261222);
  std::string bytes;
  bytes.reserve(1'000'000);
  while (bytes.size() < 1'000'000) {
    auto b = static_cast<char>(random() & 0xFF);
    if (b != '6') bytes += b;  // the one key that would end it early
  }
  test::Tmux tmux(80, 25);
  tmux.dir().put_driver_file();
  tmux.dir().write("keys", bytes);
  start_program(tmux);
  ASSERT_TRUE(tmux.wait_for(test::shows_main_screen));
  tmux.paste(tmux.dir().file("keys"));
  // Then CAN and ST, which end whatever sequence the random bytes left open, z, which ends any
  // demonstration, and 6. The program ends once it has read every byte before that 6, and not
  // before; a tail that fell into something still open is followed by another.
  std::optional<int> ended;
  for (int tails = 0; tails < 120 && !ended; ++tails) {
    tmux.send_keys("\x18\x1b\\z6", true);
    ended = tmux.wait_exit(1'000);
  }
  ASSERT_TRUE(ended.has_value());
  EXPECT_EQ(tmux.dir().read("status"), "0\n");
  std::vector<std::string> shown = test::screen_lines(tmux.capture());
  EXPECT_EQ(shown[0], "  Laboratornaya rabota   2");
  EXPECT_EQ(shown[7], "                           6 - Exit");
  expect_modes_restored(tmux.dir());
}

}  // namespace
