// The real program in a window of its own, under Xvfb: what the window shows, pixel for pixel,
// the keys it hears, its sizes, and its ways out.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <thread>

#include "lesson/lesson_trace.h"
#include "platform/models/text/cp437.h"
#include "platform/models/video/rgb.h"
#include "platform/models/video/vga_raster.h"
#include "support/png_file.h"
#include "support/process.h"
#include "support/pty_peer.h"
#include "support/recording.h"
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
    if (!test::wait_until([&] { return std::filesystem::exists(dir_.file("rec/0001.txt")); })) {
      ADD_FAILURE() << "no first key wait; status '" << status() << "'";
      return false;
    }
    if (!test::wait_until([&] { return window().has_value(); })) {
      ADD_FAILURE() << "no window named " << kTitle;
      return false;
    }
    return true;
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

// What a screenshot shows of item 3 in a window of any size: the picture where it should be
// (the largest whole scale that fits, or reduced to fit, centred), and in it each of the thirty
// points in its colour.
struct ItemThreeSeen {
  int magenta = 0;  // pixels
  int green = 0;
  int points = 0;     // of the thirty, those found in their colours where they belong
  int misplaced = 0;  // pixels of the background's colour outside it, or black inside it, or
                      // of any other colour
  std::string place;  // where the picture was looked for
};

ItemThreeSeen see_item_three(const test::Screenshot& shot, const test::XWindow& w) {
  if (w.x < 0 || w.y < 0 || w.x + w.width > shot.width || w.y + w.height > shot.height)
    return {.place = "a window not all on the screen"};
  int scale = std::min(w.width / 640, w.height / 480);
  int width = 640 * scale, height = 480 * scale;
  if (scale == 0 && w.width * 480 <= w.height * 640) {
    width = w.width;
    height = w.width * 480 / 640;
  } else if (scale == 0) {
    height = w.height;
    width = w.height * 640 / 480;
  }
  const int left = (w.width - width) / 2, top = (w.height - height) / 2;
  ItemThreeSeen seen;
  seen.place = std::to_string(width) + " x " + std::to_string(height) + " at " +
               std::to_string(left) + ", " + std::to_string(top);
  for (int y = 0; y < w.height; ++y) {
    for (int x = 0; x < w.width; ++x) {
      const Rgb pixel = shot.at(w.x + x, w.y + y);
      const bool inside = x >= left && y >= top && x < left + width && y < top + height;
      seen.magenta += pixel == kMagenta;
      seen.green += pixel == kGreen;
      const bool drawn = pixel == kMagenta || pixel == kGreen;
      seen.misplaced += inside ? !(drawn || pixel == kBrown) : !(pixel == kBlack);
    }
  }
  for (int px = 0; px < 640; ++px) {
    for (int py = 0; py < 480; ++py) {
      const Rgb colour = item_three(px, py);
      if (colour == kBrown) continue;
      // Where it lands, give or take the pixel a reduced block rounds to.
      const int x = left + px * width / 640, y = top + py * height / 480;
      bool found = false;
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
          found = found || shot.at(w.x + x + dx, w.y + y + dy) == colour;
      seen.points += found;
    }
  }
  return seen;
}

// The window at sizes a user gives it, smaller than the PC's picture in either direction or
// both, and as large as the screen: every point of item 3 stays in its colour. The window is
// moved to the screen's corner and resized as the picture stands; each size is drawn anew.
TEST(Window, ItemThreeKeepsItsThirtyPointsAtAnySize) {
  test::XSession x(1280, 960);
  ASSERT_TRUE(x.ready()) << "Xvfb did not start";
  WindowedProgram program(x, "CPOINT_DISPLAY=window");
  ASSERT_TRUE(program.started()) << program.err();
  program.key("3");
  ASSERT_TRUE(test::wait_until([&] { return program.keys_read() == 1; }));
  struct Size {
    int width, height, scale;  // scale 0: reduced
  };
  for (Size size : {Size{400, 300, 0}, Size{1000, 300, 0}, Size{320, 200, 0}, Size{300, 900, 0},
                    Size{1280, 960, 2}}) {
    const std::string name = std::to_string(size.width) + " x " + std::to_string(size.height);
    SCOPED_TRACE(name);
    test::place_window(x.display(), *program.window(), 0, 0, size.width, size.height);
    const int pixels = std::max(size.scale, 1) * std::max(size.scale, 1);
    ItemThreeSeen seen;
    test::Screenshot shot;
    const bool shown = test::wait_until([&] {
      std::optional<test::XWindow> w = program.window();
      if (!w || w->width != size.width || w->height != size.height) return false;
      shot = x.screenshot();
      seen = see_item_three(shot, *w);
      return seen.points == 30 && seen.magenta == 10 * pixels && seen.green == 20 * pixels &&
             seen.misplaced == 0;
    });
    const std::string saved = testing::TempDir() + "window-item3-" + std::to_string(size.width) +
                              "x" + std::to_string(size.height) + ".png";
    EXPECT_TRUE(shown) << seen.points << " of 30 points, " << seen.magenta << " magenta and "
                       << seen.green << " green pixels, " << seen.misplaced
                       << " pixels out of place, the picture looked for " << seen.place
                       << "; the screen is in " << saved;
    if (!shown) test::write_png(shot, saved);
  }
  program.key("x");
  program.key("6");
  EXPECT_TRUE(program.ended_with("0"));
}

// Item 3 exactly as the window should show it at its size now: the largest whole scale,
// centred, black around.
bool shows_item_three_exactly(test::XSession& x, WindowedProgram& program,
                              const std::function<bool(const test::XWindow&)>& size_is,
                              std::string& seen) {
  return test::wait_until([&] {
    std::optional<test::XWindow> w = program.window();
    if (!w || !size_is(*w)) {
      seen = w ? std::to_string(w->width) + " x " + std::to_string(w->height) : "no window";
      return false;
    }
    const int wrong = differing_pixels(x.screenshot(), *w, 640, 480, item_three);
    seen = std::to_string(w->width) + " x " + std::to_string(w->height) + ", " +
           std::to_string(wrong) + " pixels wrong";
    return wrong == 0;
  });
}

// Under a window manager, as on a desktop: its maximise and its full screen, and the double
// click that asks for full screen, fill the screen with the picture at the largest whole scale,
// centred, black around: here three times the PC's 640 × 480, where the window opens at two.
TEST(Window, MaximisedOrFullScreenThePictureFillsItAtAWholeScale) {
  constexpr int kScreenWidth = 2200, kScreenHeight = 1500;
  auto full_screen = [&](const test::XWindow& w) {
    return w.width == kScreenWidth && w.height == kScreenHeight;
  };
  auto maximised = [&](const test::XWindow& w) {
    return w.width == kScreenWidth && w.height > 3 * 480 && w.height < kScreenHeight;
  };
  auto as_it_opened = [](const test::XWindow& w) { return w.width == 1440 && w.height == 960; };
  struct Case {
    const char* name;
    std::function<void(test::XSession&, const test::XWindow&)> act;
    std::function<bool(const test::XWindow&)> size_is;
    bool clicked = false;  // then a double click gives the window back
  };
  auto double_click = [](test::XSession& x, const test::XWindow& w) {
    test::point_at(x.display(), w);
    x.double_click();
  };
  const Case cases[] = {
      {"maximised",
       [](test::XSession& x, const test::XWindow& w) { test::maximise_window(x.display(), w); },
       maximised},
      {"full_screen_by_the_window_manager",
       [](test::XSession& x, const test::XWindow& w) {
         test::make_window_full_screen(x.display(), w);
       },
       full_screen, true},
      {"full_screen_at_a_double_click", double_click, full_screen, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::XSession x(kScreenWidth, kScreenHeight);
    ASSERT_TRUE(x.ready()) << "Xvfb did not start";
    ASSERT_TRUE(x.start_window_manager()) << "openbox did not start";
    WindowedProgram program(x, "CPOINT_DISPLAY=window");
    ASSERT_TRUE(program.started()) << program.err();
    program.key("3");
    std::string seen;
    ASSERT_TRUE(shows_item_three_exactly(x, program, as_it_opened, seen)) << seen;
    c.act(x, *program.window());
    EXPECT_TRUE(shows_item_three_exactly(x, program, c.size_is, seen)) << seen;
    if (c.clicked) {
      double_click(x, *program.window());
      EXPECT_TRUE(shows_item_three_exactly(x, program, as_it_opened, seen))
          << "a double click gives the window back: " << seen;
    }
    EXPECT_EQ(program.keys_read(), 1) << "no click is a key";
    program.key("x");
    program.key("6");
    EXPECT_TRUE(program.ended_with("0")) << program.status() << program.err();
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

// Every file of a recording whole: the trace's lines each ended, every text snapshot complete,
// every picture readable, one snapshot a key wait with none missing between.
std::string recording_faults(const test::TempDir& dir) {
  std::string faults;
  const std::string trace = dir.read("rec/trace.txt");
  if (trace.empty() || trace.back() != '\n') faults += "the trace is cut short; ";
  int snapshots = 0;
  for (int n = 1;; ++n) {
    const std::string name = dir.file(test::snapshot_name(n));
    if (std::filesystem::exists(name + ".txt")) {
      if (!test::read_text_snapshot(dir.read(test::snapshot_name(n) + ".txt")).complete())
        faults += "snapshot " + std::to_string(n) + " is cut short; ";
    } else if (std::filesystem::exists(name + ".png")) {
      if (test::read_png_rgb(name + ".png").width == 0)
        faults += "picture " + std::to_string(n) + " does not read; ";
    } else {
      break;
    }
    snapshots = n;
  }
  const int keys = static_cast<int>(test::recorded_keys(trace).size());
  if (snapshots != keys + 1)
    faults += std::to_string(snapshots) + " snapshots for " + std::to_string(keys) + " keys; ";
  return faults;
}

TEST(Window, WaysOut) {
  const std::string ended = "cpoint-demo: the keyboard's input has ended\n";
  const std::string display_gone =
      "cpoint-demo: the keyboard's input has ended: the window's display has gone\n";
  auto in_a_picture = [](WindowedProgram& p) {
    p.key("3");
    ASSERT_TRUE(test::wait_until([&] {
      return std::filesystem::exists(p.dir().file("rec/0002.png"));
    })) << "the picture did not come";
  };
  struct Case {
    const char* name;
    std::function<void(test::XSession&, WindowedProgram&)> act;
    std::string status;
    std::string err;
  };
  const Case cases[] = {
      {"closed_at_the_menu",
       [](test::XSession& x, WindowedProgram& p) { test::close_window(x.display(), *p.window()); },
       "2", ended},
      {"closed_in_a_picture",
       [&](test::XSession& x, WindowedProgram& p) {
         in_a_picture(p);
         test::close_window(x.display(), *p.window());
       },
       "2", ended},
      // Another client takes the window away, at the menu, whose cursor blinks, and in a
      // picture, which nothing draws again.
      {"destroyed_at_the_menu",
       [](test::XSession& x, WindowedProgram& p) {
         test::destroy_window(x.display(), *p.window());
       },
       "2", ended},
      {"destroyed_in_a_picture",
       [&](test::XSession& x, WindowedProgram& p) {
         in_a_picture(p);
         test::destroy_window(x.display(), *p.window());
       },
       "2", ended},
      {"the_display_gone_at_the_menu", [](test::XSession& x, WindowedProgram&) { x.kill_server(); },
       "2", display_gone},
      {"the_display_gone_in_a_picture",
       [&](test::XSession& x, WindowedProgram& p) {
         in_a_picture(p);
         x.kill_server();
       },
       "2", display_gone},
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
    if (c.status == "2") {
      EXPECT_EQ(recording_faults(program.dir()), "");
    }
  }
}

// The session bus of the desktop, where there is none (a test's display, a remote X session):
// the window starts none of its own that would be left behind when the program ends.
TEST(Window, LeavesNoSessionBusBehind) {
  // The buses that know this display: an earlier test's leftovers may have had its number.
  auto buses_on = [](const std::string& display) {
    std::set<std::string> buses;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
      std::ifstream comm(entry.path() / "comm");
      std::string name;
      if (!std::getline(comm, name) || name != "dbus-daemon") continue;
      std::ifstream environ(entry.path() / "environ");
      for (std::string variable; std::getline(environ, variable, '\0');)
        if (variable == "DISPLAY=" + display) buses.insert(entry.path().filename());
    }
    return buses;
  };
  unsetenv("DBUS_SESSION_BUS_ADDRESS");
  test::XSession x(1024, 768);
  ASSERT_TRUE(x.ready()) << "Xvfb did not start";
  const std::set<std::string> before = buses_on(x.display());
  {
    WindowedProgram program(x, "CPOINT_DISPLAY=window");
    ASSERT_TRUE(program.started()) << program.err();
    program.key("6");
    EXPECT_TRUE(program.ended_with("0")) << program.status();
  }
  EXPECT_EQ(buses_on(x.display()), before);
}

// The window is the console, as the PC's screen was: the report is shown there wherever
// standard output was led (nowhere anybody reads, as here /dev/null or on a desktop its journal;
// or a file, as many desktops lead it to one), and a file gets it too, as written.
TEST(Window, TheGraphicsErrorReportIsShownInTheWindowAsOnThePc) {
  const std::string report =
      "Graphics error: Device driver file not found (EGAVGA.BGI)\nPress any key to halt:";
  for (bool output_to_file : {false, true}) {
    SCOPED_TRACE(output_to_file ? "output_to_a_file" : "output_nobody_reads");
    test::XSession x(1024, 768);
    ASSERT_TRUE(x.ready()) << "Xvfb did not start";
    WindowedProgram program(x, WindowedProgram::Start{.env = "CPOINT_DISPLAY=window",
                                                      .folder = "",
                                                      .driver_file = false,
                                                      .output_to_file = output_to_file});
    ASSERT_TRUE(program.started()) << program.err();
    program.key("1");
    ASSERT_TRUE(shows_text_screen(x, program, 720, 480, "0002.txt"));
    const std::string screen = program.dir().read("rec/0002.txt");
    EXPECT_NE(screen.find("Graphics error: Device driver file not found (EGAVGA.BGI)  "),
              std::string::npos)
        << screen;
    EXPECT_NE(screen.find("Press any key to halt:  "), std::string::npos);
    if (output_to_file) {
      EXPECT_EQ(program.dir().read("out"), report) << "written at once, before the key";
    }
    program.key("x");
    EXPECT_TRUE(program.ended_with("1")) << program.status() << program.err();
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
  // The command names the installed launcher, which asks for the window and finds the driver.
  const std::string exec = entry_value(entry, "Exec");
  const std::string program = prefix.file("bin/cpoint-demo");
  ASSERT_EQ(exec, "\"" + program + "\" --window");

  // Started as the desktop starts it: the command as the entry has it, in a folder without the
  // driver, no terminal.
  test::XSession x(1024, 768);
  ASSERT_TRUE(x.ready()) << "Xvfb did not start";
  test::TempDir home;
  WindowedProgram run(
      x, WindowedProgram::Start{
             .env = "", .program = exec, .folder = home.path().string(), .driver_file = false});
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

// The libraries a process has mapped, as /proc tells them.
bool maps_sdl(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/maps");
  for (std::string line; std::getline(in, line);)
    if (line.find("/libSDL2") != std::string::npos) return true;
  return false;
}

// SDL is loaded when the first window opens: a run in a terminal maps none of it, even with a
// desktop at hand, and a run in a window does.
TEST(Window, OnlyAWindowRunLoadsSdl) {
  test::XSession x(1024, 768);
  ASSERT_TRUE(x.ready()) << "Xvfb did not start";
  {
    SCOPED_TRACE("in a terminal");
    test::TempDir dir;
    dir.put_driver_file();
    test::PtyOptions options;
    options.argv = {test::built_program("cpoint-demo")};
    options.env = {{"TERM", "xterm-256color"}, {"DISPLAY", x.display()}};
    options.cwd = dir.path();
    test::PtyPeer terminal(options);
    ASSERT_TRUE(terminal.wait_for_output("6 - Exit")) << "no first screen";
    EXPECT_FALSE(maps_sdl(terminal.pid()));
    terminal.type("6");
    EXPECT_EQ(terminal.wait_exit(), 0);
  }
  {
    SCOPED_TRACE("in a window");
    WindowedProgram program(x, "CPOINT_DISPLAY=window");
    ASSERT_TRUE(program.started()) << program.err();
    EXPECT_TRUE(maps_sdl(program.pid()));
    program.key("6");
    EXPECT_TRUE(program.ended_with("0"));
  }
}

TEST(Window, OneThatCannotOpenIsAClearError) {
  test::TempDir dir;
  // Where the loader looks first, an SDL2 that is no library: as good as none installed.
  std::filesystem::create_directory(dir.file("no-sdl"));
  dir.write("no-sdl/libSDL2-2.0.so.0", "");
  struct Case {
    const char* name;
    std::map<std::string, std::string> env;
    std::string said;  // within the line's parentheses
  } cases[] = {
      {"no_display", {{"CPOINT_DISPLAY", "window"}}, ""},
      {"a_display_that_does_not_answer", {{"CPOINT_DISPLAY", "window"}, {"DISPLAY", ":4999"}}, ""},
      {"no_sdl",
       {{"CPOINT_DISPLAY", "window"},
        {"DISPLAY", ":4999"},
        {"LD_LIBRARY_PATH", dir.file("no-sdl")}},
       "(SDL2 does not load (install the package libsdl2-2.0-0): "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::ProcessOptions options;
    options.argv = {test::built_program("cpoint-demo")};
    options.cwd = dir.path();
    options.env = c.env;
    options.input = "6";
    test::ProcessResult r = test::run_process(options);
    EXPECT_EQ(r.exit_code, 2);
    EXPECT_TRUE(r.err.starts_with("cpoint-demo: CPOINT_DISPLAY is window, but no window opens ("))
        << r.err;
    EXPECT_NE(r.err.find(c.said), std::string::npos) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_EQ(r.out, "");
  }
}

// An X server that takes connections and never answers, as a frozen server or a stalled forward
// does: a socket that listens at an X display's port on 127.0.0.1 and is never read.
class SilentXServer {
 public:
  SilentXServer() : fd_(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    for (int number = 100; fd_ >= 0 && number < 200; ++number) {
      sockaddr_in address{};
      address.sin_family = AF_INET;
      address.sin_port = htons(static_cast<std::uint16_t>(6000 + number));
      address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      if (bind(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
          listen(fd_, 16) == 0) {
        display_ = "127.0.0.1:" + std::to_string(number);
        return;
      }
    }
  }
  ~SilentXServer() {
    if (fd_ >= 0) close(fd_);
  }
  SilentXServer(const SilentXServer&) = delete;
  SilentXServer& operator=(const SilentXServer&) = delete;
  // Empty when no port was free.
  const std::string& display() const { return display_; }

 private:
  int fd_;
  std::string display_;
};

// A connection to the X display that never completes: an authority file that never ends or never
// opens, a server that takes the connection and never answers. The wait for it is bounded: a
// window asked for is refused in one line and status 2, and by default the next kind is taken,
// keys from standard input with nothing shown.
TEST(Window, AConnectionThatNeverCompletesIsGivenUp) {
  test::XSession x(1024, 768);
  ASSERT_TRUE(x.ready()) << "Xvfb did not start";
  SilentXServer silent;
  ASSERT_FALSE(silent.display().empty()) << "no port free for the silent server";
  test::TempDir dir;
  ASSERT_EQ(mkfifo(dir.file("authority").c_str(), 0600), 0);
  struct Case {
    std::string name;
    std::map<std::string, std::string> env;
  };
  std::vector<Case> cases;
  for (const auto& [name, display, authority] :
       {std::tuple{"an_authority_file_that_never_ends", x.display(), std::string("/dev/zero")},
        std::tuple{"an_authority_file_that_never_opens", x.display(), dir.file("authority")},
        std::tuple{"a_server_that_never_answers", silent.display(), std::string()}}) {
    std::map<std::string, std::string> env{{"DISPLAY", display}};
    if (!authority.empty()) env["XAUTHORITY"] = authority;
    cases.push_back({std::string(name) + "_by_default", env});
    env["CPOINT_DISPLAY"] = "window";
    cases.push_back({std::string(name) + "_in_the_window_kind", env});
  }
  // All at once: each waits out the bound.
  std::vector<test::ProcessResult> results(cases.size());
  std::vector<std::thread> runs;
  for (std::size_t i = 0; i < cases.size(); ++i) {
    runs.emplace_back([&, i] {
      test::ProcessOptions options;
      options.argv = {test::built_program("cpoint-demo")};
      options.cwd = dir.path();
      options.env = cases[i].env;
      options.input = "6";
      results[i] = test::run_process(options);
    });
  }
  for (std::thread& run : runs) run.join();
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].name);
    const test::ProcessResult& r = results[i];
    ASSERT_FALSE(r.timed_out) << "it waited for ever";
    if (cases[i].env.count("CPOINT_DISPLAY") == 0) {
      // The next kind, keys from standard input, said once with why no window opened.
      EXPECT_EQ(r.exit_code, 0) << r.err;
      EXPECT_TRUE(
          r.err.starts_with("cpoint-demo: no terminal, and no window opens (no connection "
                            "to the X display "))
          << r.err;
      EXPECT_NE(r.err.find("the keys are read from standard input"), std::string::npos) << r.err;
      EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
      continue;
    }
    EXPECT_EQ(r.exit_code, 2);
    EXPECT_TRUE(
        r.err.starts_with("cpoint-demo: CPOINT_DISPLAY is window, but no window opens "
                          "(no connection to the X display " +
                          cases[i].env["DISPLAY"] + " completed within 5 s"))
        << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  }
}

}  // namespace
