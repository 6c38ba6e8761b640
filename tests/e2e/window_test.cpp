// The real program in a window of its own, under Xvfb: what the window shows, pixel for pixel,
// the keys it hears, its sizes, and its ways out.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <sstream>
#include <thread>

#include "lesson/lesson_trace.h"
#include "platform/models/text/cp437.h"
#include "platform/models/video/rgb.h"
#include "platform/models/video/vga_raster.h"
#include "support/process.h"
#include "support/temp_dir.h"
#include "support/wait.h"
#include "support/x_session.h"
#include "support/x_window.h"

namespace {

using platform::Rgb;

const std::string kTitle = "cpoint-demo";
constexpr Rgb kBlack{0, 0, 0};
constexpr Rgb kBrown{0xAA, 0x55, 0x00};
constexpr Rgb kMagenta{0xAA, 0x00, 0xAA};
constexpr Rgb kGreen{0x00, 0xAA, 0x00};

// The program started on the display as a desktop would start it, in a folder of its own with
// the driver file and a recording; its status and standard error are left in files there.
class WindowedProgram {
 public:
  struct Start {
    std::string env;  // settings, as NAME=value words
    std::string program = test::built_program("cpoint-demo");
    std::string folder;  // where it starts; this run's own folder if empty
    bool driver_file = true;
    bool output_to_file = false;  // standard output into the file "out" of this run's folder
  };

  WindowedProgram(test::XSession& x, const std::string& env)
      : WindowedProgram(x, Start{.env = env, .folder = ""}) {}
  WindowedProgram(test::XSession& x, const Start& start) : x_(x) {
    if (start.driver_file) dir_.put_driver_file();
    const std::string here = dir_.path().string();
    const std::string output = start.output_to_file ? " > " + here + "/out" : "";
    std::string command = "cd '" + here + "' && (cd '" +
                          (start.folder.empty() ? here : start.folder) + "' && sh -c 'echo $$ > " +
                          here + "/pid && exec env CPOINT_RECORD=" + here + "/rec " + start.env +
                          " " + start.program + output + " 2> " + here +
                          "/err'); echo $? > status.new && mv status.new status";
    x_.launch({"/bin/sh", "-c", command});
  }

  // The window is up and the program waits for its first key.
  bool started() {
    return test::wait_until([&] { return std::filesystem::exists(dir_.file("rec/0001.txt")); }) &&
           test::wait_until([&] { return window().has_value(); });
  }
  std::optional<test::XWindow> window() const { return test::find_window(x_.display(), kTitle); }
  void key(const std::string& keysym) {
    if (auto w = window()) test::point_at(x_.display(), *w);
    x_.key(keysym);
  }
  int keys_read() const {
    std::istringstream trace(dir_.read("rec/trace.txt"));
    int n = 0;
    for (std::string line; std::getline(trace, line);) n += line.starts_with("key ");
    return n;
  }
  std::vector<int> codes_read() const {
    std::istringstream trace(dir_.read("rec/trace.txt"));
    std::vector<int> codes;
    for (std::string line; std::getline(trace, line);)
      if (line.starts_with("key ")) codes.push_back(std::stoi(line.substr(4)));
    return codes;
  }
  // The exit status as the shell saw it; empty while the program runs.
  std::string status() const {
    return std::filesystem::exists(dir_.file("status")) ? dir_.read("status") : "";
  }
  bool ended_with(const std::string& status) {
    return test::wait_until([&] { return this->status() == status + "\n"; });
  }
  std::string err() const { return dir_.read("err"); }
  pid_t pid() const { return static_cast<pid_t>(std::stoi(dir_.read("pid"))); }
  const test::TempDir& dir() const { return dir_; }

 private:
  test::XSession& x_;
  test::TempDir dir_;
};

// The text screen of a recording's snapshot, drawn by the VGA's rule with the cursor shown or
// not.
platform::ScreenImage text_picture(const std::string& snapshot, bool cursor_shown) {
  std::istringstream in(snapshot);
  std::string word, line;
  int col = 0, row = 0;
  in >> word >> col >> row;
  std::getline(in, line);
  std::getline(in, line);  // the attribute of the console
  std::vector<platform::TextCell> cells(std::size_t{80} * 25);
  for (int r = 0; r < 25; ++r) {
    std::getline(in, line);
    std::u32string characters;
    for (std::size_t i = 0; i < line.size();) {  // UTF-8, the main screen's characters
      auto b = static_cast<unsigned char>(line[i]);
      int length = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
      char32_t c = length == 1 ? b : b & (0x3F >> (length - 1));
      for (int k = 1; k < length; ++k) c = (c << 6) | (line[i + k] & 0x3F);
      characters += c;
      i += length;
    }
    for (int c = 0; c < 80; ++c)
      cells[r * 80 + c].ch = c < static_cast<int>(characters.size())
                                 ? platform::unicode_to_cp437(characters[c]).value_or('?')
                                 : ' ';
  }
  for (int r = 0; r < 25; ++r) {
    std::getline(in, line);
    for (int c = 0; c < 80; ++c)
      cells[r * 80 + c].attr = static_cast<std::uint8_t>(
          std::stoi(line.substr(static_cast<std::size_t>(c) * 2, 2), nullptr, 16));
  }
  platform::ScreenImage image;
  // At 10 ms the cursor is shown, at 150 ms it is not; nothing else on the main screen blinks.
  platform::draw_text_mode({80, 25, cells.data(), col - 1, row - 1}, cursor_shown ? 10 : 150,
                           image);
  return image;
}

// The window's pixels that differ from what it should show: the picture's colour at each pixel
// of the picture placed in the window, black elsewhere.
int differing_pixels(const test::Screenshot& shot, const test::XWindow& w, int picture_width,
                     int picture_height, const std::function<Rgb(int x, int y)>& picture) {
  int scale = std::min(w.width / picture_width, w.height / picture_height);
  int left = (w.width - picture_width * scale) / 2, top = (w.height - picture_height * scale) / 2;
  int wrong = 0;
  for (int y = 0; y < w.height; ++y) {
    for (int x = 0; x < w.width; ++x) {
      int px = x - left, py = y - top;
      bool inside = px >= 0 && py >= 0 && px < picture_width * scale && py < picture_height * scale;
      Rgb want = inside ? picture(px / scale, py / scale) : kBlack;
      wrong += !(shot.at(w.x + x, w.y + y) == want);
    }
  }
  return wrong;
}

// The text screen of a snapshot as the window shows it, exact at this size, whichever phase the
// cursor is in.
bool shows_text_screen(test::XSession& x, WindowedProgram& program, int width, int height,
                       const std::string& snapshot_name) {
  // Written whole before the program waits: its cursor line, its attribute, 25 rows of
  // characters and 25 of attributes.
  std::string snapshot;
  if (!test::wait_until([&] {
        snapshot = program.dir().read("rec/" + snapshot_name);
        return std::count(snapshot.begin(), snapshot.end(), '\n') == 52;
      }))
    return false;
  const platform::ScreenImage with_cursor = text_picture(snapshot, true);
  const platform::ScreenImage without_cursor = text_picture(snapshot, false);
  return test::wait_until([&] {
    std::optional<test::XWindow> w = program.window();
    if (!w || w->width != width || w->height != height) return false;
    test::Screenshot shot = x.screenshot();
    for (const platform::ScreenImage* image : {&with_cursor, &without_cursor}) {
      auto pixel = [&](int px, int py) { return image->at(px, py); };
      if (differing_pixels(shot, *w, 720, 400, pixel) == 0) return true;
    }
    return false;
  });
}

bool shows_main_screen(test::XSession& x, WindowedProgram& program, int width, int height) {
  return shows_text_screen(x, program, width, height, "0001.txt");
}

TEST(Window, ShowsTheMainScreenPixelForPixelAtScaleTwoAndOne) {
  test::XSession x(1600, 1200);
  ASSERT_TRUE(x.ready()) << "Xvfb did not start";
  WindowedProgram program(x, "CPOINT_DISPLAY=window");
  ASSERT_TRUE(program.started()) << program.err();
  // On this screen the window opens at twice the PC's size: 1440 × 960, the text 1440 × 800.
  EXPECT_TRUE(shows_main_screen(x, program, 1440, 960)) << "at scale 2";
  test::resize_window(x.display(), *program.window(), 720, 480);
  EXPECT_TRUE(shows_main_screen(x, program, 720, 480)) << "at scale 1";
  test::resize_window(x.display(), *program.window(), 1000, 700);
  EXPECT_TRUE(shows_main_screen(x, program, 1000, 700)) << "at scale 1, black around it";
  program.key("6");
  EXPECT_TRUE(program.ended_with("0"));
}

// The thirty pixels of item 3 as the program draws them.
Rgb item_three(int px, int py) {
  for (int i = 0; i < 10; ++i) {
    if (px == 100 + 20 * i && py == 200 + 20 * i) return kMagenta;
    if (px == 110 + 20 * i && py == 210 + 20 * i) return kGreen;
    if (px == 210 + 20 * i && py == 110 + 20 * i) return kGreen;
  }
  return kBrown;
}

TEST(Window, ItemThreeIsThirtyExactPixelsOnBrown) {
  struct Case {
    const char* name;
    std::string adapter;
    int rows;  // of the graphics mode, shown 480 high either way
  };
  for (const Case& c : {Case{"vga", "vga", 480}, Case{"ega", "ega", 350}}) {
    SCOPED_TRACE(c.name);
    test::XSession x(1024, 768);
    ASSERT_TRUE(x.ready()) << "Xvfb did not start";
    WindowedProgram program(x, "CPOINT_DISPLAY=window CPOINT_ADAPTER=" + c.adapter);
    ASSERT_TRUE(program.started()) << program.err();
    program.key("3");
    // The window of 720 × 480 holds the picture at 640 × 480 between black bands; a 350-line
    // mode is shown with its pixels taller than wide, each row 480/350 of a pixel high.
    auto picture = [&](int px, int py) { return item_three(px, py * c.rows / 480); };
    int wrong = -1;
    bool exact = test::wait_until([&] {
      std::optional<test::XWindow> w = program.window();
      if (!w || w->width != 720 || w->height != 480) return false;
      wrong = differing_pixels(x.screenshot(), *w, 640, 480, picture);
      return wrong == 0;
    });
    EXPECT_TRUE(exact) << wrong << " pixels differ";
    program.key("x");
    program.key("6");
    EXPECT_TRUE(program.ended_with("0"));
  }
}

TEST(Window, KeysArriveAsThePcsCodes) {
  test::XSession x(1024, 768);
  ASSERT_TRUE(x.ready()) << "Xvfb did not start";
  // No terminal and no CPOINT_DISPLAY, but a desktop: the program opens its window.
  WindowedProgram program(x, "");
  ASSERT_TRUE(program.started()) << program.err();
  struct Press {
    const char* keysym;
    std::vector<int> codes;
  };
  const Press presses[] = {
      {"1", {'1'}},
      {"x", {'x'}},
      {"2", {'2'}},
      {"x", {'x'}},
      {"3", {'3'}},
      {"x", {'x'}},
      {"4", {'4'}},
      {"x", {'x'}},
      {"5", {'5'}},
      {"x", {'x'}},
      {"alt+n", {0, 0x31}},  // the menu redraws for the 0,
                             // then item 1 starts
      {"x", {'x'}},
      {"alt+m", {0, 0x32}},
      {"x", {'x'}},
      {"F1", {0, 0x3B}},
      {"Up", {0, 0x48}},
      {"shift+a", {'A'}},
      {"ctrl+c", {3}},
      {"6", {'6'}},
  };
  std::vector<int> expected;
  for (const Press& p : presses) {
    program.key(p.keysym);
    expected.insert(expected.end(), p.codes.begin(), p.codes.end());
    ASSERT_TRUE(test::wait_until([&] {
      return program.keys_read() == static_cast<int>(expected.size()) || !program.status().empty();
    })) << p.keysym;
  }
  EXPECT_TRUE(program.ended_with("0")) << program.status() << program.err();
  EXPECT_EQ(program.codes_read(), expected);
}

TEST(Window, WaysOut) {
  struct Case {
    const char* name;
    std::function<void(test::XSession&, WindowedProgram&)> act;
    std::string status;
    std::string err;
  };
  const Case cases[] = {
      {"closed_at_the_menu",
       [](test::XSession& x, WindowedProgram& p) { test::close_window(x.display(), *p.window()); },
       "2", "cpoint-demo: the keyboard's input has ended\n"},
      {"closed_in_a_picture",
       [](test::XSession& x, WindowedProgram& p) {
         p.key("3");
         test::wait_until([&] { return std::filesystem::exists(p.dir().file("rec/0002.png")); });
         test::close_window(x.display(), *p.window());
       },
       "2", "cpoint-demo: the keyboard's input has ended\n"},
      {"sigterm", [](test::XSession&, WindowedProgram& p) { kill(p.pid(), SIGTERM); }, "143", ""},
      {"sigint", [](test::XSession&, WindowedProgram& p) { kill(p.pid(), SIGINT); }, "130", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::XSession x(1024, 768);
    ASSERT_TRUE(x.ready()) << "Xvfb did not start";
    WindowedProgram program(x, "CPOINT_DISPLAY=window");
    ASSERT_TRUE(program.started()) << program.err();
    c.act(x, program);
    EXPECT_TRUE(program.ended_with(c.status)) << program.status();
    EXPECT_EQ(program.err(), c.err);
  }
}

TEST(Window, TheGraphicsErrorReportIsShownInTheWindowAsOnThePc) {
  const std::string report =
      "Graphics error: Device driver file not found (EGAVGA.BGI)\nPress any key to halt:";
  struct Case {
    const char* name;
    bool output_to_file;
    bool report_on_screen;
  };
  // Standard output that nobody reads (here /dev/null, on a desktop its journal) is the console:
  // the window. Led into a file, it stays there, as on the PC.
  for (const Case& c :
       {Case{"output_nobody_reads", false, true}, Case{"output_to_a_file", true, false}}) {
    SCOPED_TRACE(c.name);
    test::XSession x(1024, 768);
    ASSERT_TRUE(x.ready()) << "Xvfb did not start";
    WindowedProgram program(x, WindowedProgram::Start{.env = "CPOINT_DISPLAY=window",
                                                      .folder = "",
                                                      .driver_file = false,
                                                      .output_to_file = c.output_to_file});
    ASSERT_TRUE(program.started()) << program.err();
    program.key("1");
    ASSERT_TRUE(shows_text_screen(x, program, 720, 480, "0002.txt"));
    const std::string screen = program.dir().read("rec/0002.txt");
    EXPECT_EQ(screen.find("Graphics error: Device driver file not found (EGAVGA.BGI)  ") !=
                  std::string::npos,
              c.report_on_screen)
        << screen;
    EXPECT_EQ(screen.find("Press any key to halt:  ") != std::string::npos, c.report_on_screen);
    program.key("x");
    EXPECT_TRUE(program.ended_with("1")) << program.status() << program.err();
    if (c.output_to_file) {
      EXPECT_EQ(program.dir().read("out"), report);
    }
  }
}

// The value of `key` in the desktop entry's lines.
std::string entry_value(const std::string& entry, const std::string& key) {
  std::istringstream in(entry);
  for (std::string line; std::getline(in, line);)
    if (line.starts_with(key + "=")) return line.substr(key.size() + 1);
  return "";
}

TEST(Window, TheDesktopEntryStartsTheInstalledProgramInAWindow) {
  test::TempDir prefix;
  test::ProcessOptions install;
  install.argv = {CPOINT_CMAKE, "--install", CPOINT_BUILD_DIR, "--prefix", prefix.path()};
  test::ProcessResult installed = test::run_process(install);
  ASSERT_EQ(installed.exit_code, 0) << installed.out << installed.err;
  const std::string entry = prefix.read("share/applications/cpoint-demo.desktop");
  EXPECT_EQ(entry_value(entry, "Type"), "Application");
  EXPECT_EQ(entry_value(entry, "Terminal"), "false");
  EXPECT_EQ(entry_value(entry, "Icon"), "cpoint-demo");
  EXPECT_TRUE(
      std::filesystem::exists(prefix.file("share/icons/hicolor/scalable/apps/cpoint-demo.svg")));
  // The program's folder holds its driver, and the command names the installed program.
  const std::string folder = entry_value(entry, "Path");
  EXPECT_TRUE(std::filesystem::exists(folder + "/EGAVGA.BGI")) << folder;
  const std::string exec = entry_value(entry, "Exec");
  const std::string program = prefix.file("bin/cpoint-demo");
  ASSERT_EQ(exec, "env CPOINT_DISPLAY=window \"" + program + "\"");

  // Started as the desktop starts it: the command in the entry's folder, no terminal.
  test::XSession x(1024, 768);
  ASSERT_TRUE(x.ready()) << "Xvfb did not start";
  WindowedProgram run(
      x, WindowedProgram::Start{
             .env = "CPOINT_DISPLAY=window", .program = "'" + program + "'", .folder = folder});
  ASSERT_TRUE(run.started()) << run.err();
  run.key("3");
  ASSERT_TRUE(test::wait_until([&] { return run.keys_read() == 1; }));
  run.key("x");  // the picture's key
  ASSERT_TRUE(test::wait_until([&] { return run.keys_read() == 2; }));
  run.key("6");
  EXPECT_TRUE(run.ended_with("0")) << run.status() << run.err();
  EXPECT_NE(test::pc_events(run.dir().read("rec/trace.txt")).find("key 51\ngraphics 640 480\n"),
            std::string::npos)
      << "the driver was found";
}

TEST(Window, OneThatCannotOpenIsAClearError) {
  test::TempDir dir;
  for (const auto& env : std::vector<std::map<std::string, std::string>>{
           {{"CPOINT_DISPLAY", "window"}}, {{"CPOINT_DISPLAY", "window"}, {"DISPLAY", ":4999"}}}) {
    test::ProcessOptions options;
    options.argv = {test::built_program("cpoint-demo")};
    options.cwd = dir.path();
    options.env = env;
    options.input = "6";
    test::ProcessResult r = test::run_process(options);
    EXPECT_EQ(r.exit_code, 2);
    EXPECT_TRUE(r.err.starts_with("cpoint-demo: CPOINT_DISPLAY is window, but no window opens ("))
        << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_EQ(r.out, "");
  }
}

}  // namespace
