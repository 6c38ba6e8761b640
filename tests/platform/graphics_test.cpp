// The graphics library on an in-process PC: start-up and its failures, the palette, pixels,
// returning to text mode, and the error texts.
#include "platform/graphics.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/models/driver/driver_file.h"
#include "support/pc.h"

namespace {

using platform::AdapterKind;
using platform::DriverContents;
using Lines = std::vector<std::string>;

// What one initgraph call left behind. mode goes in as -1, a value no successful start here gives
// back, so a test can see whether the call wrote it.
struct Start {
  std::int16_t driver = 0;
  std::int16_t mode = -1;
  int result = 0;
};

// Needs an installed machine, which test::Pc provides. graphresult clears the code as it returns
// it, so this reads it exactly once; callers check result and must not expect graphresult to
// repeat it.
Start start() {
  Start s;
  initgraph(&s.driver, &s.mode, "");
  s.result = graphresult();
  return s;
}

TEST(Graphics, EachAdapterStartsItsMode) {
  struct Case {
    AdapterKind adapter;
    int driver, mode, width, height;
  } cases[] = {{AdapterKind::vga, 9, 2, 640, 480}, {AdapterKind::ega, 3, 1, 640, 350}};
  // A new Pc each round gives every adapter an empty trace and a machine that has not yet started
  // graphics.
  for (const Case& c : cases) {
    test::Pc pc({.adapter = c.adapter});
    Start s = start();
    EXPECT_EQ(s.result, 0);
    EXPECT_EQ(s.driver, c.driver);
    EXPECT_EQ(s.mode, c.mode);
    EXPECT_EQ(graphresult(), 0);
    platform::Framebuffer* fb = pc.machine().framebuffer();
    ASSERT_NE(fb, nullptr);
    EXPECT_EQ(fb->width(), c.width);
    EXPECT_EQ(fb->height(), c.height);
    for (int y = 0; y < fb->height(); ++y)
      for (int x = 0; x < fb->width(); ++x) ASSERT_EQ(fb->at(x, y), 0);
    EXPECT_EQ(fb->shown_colors()[0], (platform::Rgb{0, 0, 0}));
    // The text line comes from setting up the Pc, before any graphics call; initgraph adds the
    // second line.
    EXPECT_EQ(pc.trace(), (Lines{"text 80 25", "graphics " + std::to_string(c.width) + " " +
                                                   std::to_string(c.height)}));
    closegraph();
  }
}

// A driver file of our format with one thing changed.
std::vector<std::uint8_t> driver_with(void (*change)(DriverContents&)) {
  // The change is made before encoding, so the file stays well formed around it. The start-up
  // status cases depend on that: a file that failed its checks would give -4 and never reach the
  // status.
  DriverContents contents = platform::standard_egavga_driver();
  change(contents);
  return platform::encode_driver_file(contents);
}

// The encoded bytes of an unchanged driver, for the cases that damage the file itself rather than
// its contents.
std::vector<std::uint8_t> good_driver() {
  return platform::encode_driver_file(platform::standard_egavga_driver());
}

TEST(Graphics, DriverFileFaultsGiveTheirCodes) {
  struct Case {
    const char* name;
    // Puts the case's EGAVGA.BGI, or nothing, into the Pc's directory before the start.
    std::function<void(const test::TempDir&)> make;
    int code;
  } cases[] = {
      {"missing", [](const test::TempDir&) {}, -3},
      {"empty", [](const test::TempDir& d) { d.write("EGAVGA.BGI", std::string()); }, -4},
      {"32768_bytes",
       [](const test::TempDir& d) { d.write("EGAVGA.BGI", std::string(32768, 'x')); }, -4},
      {"32767_bytes_of_junk",
       [](const test::TempDir& d) { d.write("EGAVGA.BGI", std::string(32767, 'x')); }, -4},
      {"bad_signature",
       [](const test::TempDir& d) {
         auto bytes = good_driver();
         bytes[0] = 'X';
         d.write("EGAVGA.BGI", bytes);
       },
       -4},
      {"other_family",
       [](const test::TempDir& d) {
         d.write("EGAVGA.BGI", driver_with([](DriverContents& c) { c.family = "CGA"; }));
       },
       -4},
      {"bad_checksum",
       [](const test::TempDir& d) {
         auto bytes = good_driver();
         // Flipping one bit with XOR changes the byte whatever it held; storing a fixed value
         // might happen to leave it as it was.
         bytes[bytes.size() - 1] ^= 0x01;
         d.write("EGAVGA.BGI", bytes);
       },
       -4},
      {"truncated",
       [](const test::TempDir& d) {
         auto bytes = good_driver();
         bytes.resize(bytes.size() - 10);
         d.write("EGAVGA.BGI", bytes);
       },
       -4},
      {"no_mode_for_the_adapter",
       [](const test::TempDir& d) {
         // Keeps modes 0 and 1. The default Pc starts in mode 2, the last one in the file, so the
         // file is valid but has no entry for this adapter.
         d.write("EGAVGA.BGI", driver_with([](DriverContents& c) { c.modes.resize(2); }));
       },
       -4},
      {"a_directory", [](const test::TempDir& d) { mkdir(d.file("EGAVGA.BGI").c_str(), 0755); },
       -12},
      {"a_fifo", [](const test::TempDir& d) { mkfifo(d.file("EGAVGA.BGI").c_str(), 0644); }, -12},
      {"start_up_status_7",
       [](const test::TempDir& d) {
         // A status set in the driver comes back unchanged as the result, positive, unlike the
         // library's own negative codes.
         d.write("EGAVGA.BGI", driver_with([](DriverContents& c) { c.startup_status = 7; }));
       },
       7},
      {"start_up_status_255",
       [](const test::TempDir& d) {
         // The largest value of a byte must stay 255 and not turn into -1 on its way through the
         // 16-bit driver argument.
         d.write("EGAVGA.BGI", driver_with([](DriverContents& c) { c.startup_status = 255; }));
       },
       255},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Without this the Pc would supply a good driver file, and the missing case would start
    // normally.
    test::Pc pc({.driver_file = false});
    c.make(pc.dir());
    std::int16_t driver = 0, mode = -1;
    initgraph(&driver, &mode, "");
    // A failure reports its code twice, in driver and through graphresult, and leaves mode alone.
    // The second graphresult gives 0 because the first one cleared the code.
    EXPECT_EQ(driver, c.code);
    EXPECT_EQ(mode, -1);
    EXPECT_EQ(graphresult(), c.code);
    EXPECT_EQ(graphresult(), 0);
    // Still uninitialised: nothing to draw on, nothing to close.
    EXPECT_EQ(pc.machine().framebuffer(), nullptr);
    // Of these three calls only putpixel leaves a trace line. setbkcolor and closegraph do nothing
    // before a successful start, so no second text line appears.
    setbkcolor(6);
    putpixel(1, 1, 5);
    closegraph();
    EXPECT_EQ(pc.trace(), (Lines{"text 80 25", "error " + std::to_string(c.code), "pixel 1 1 5"}));
  }
}

TEST(Graphics, AnUnreadableDriverFileIsAnIoError) {
  // A plain directory and not a Pc, because the child builds its own machine.
  test::TempDir dir;
  dir.put_driver_file();
  chmod(dir.file("EGAVGA.BGI").c_str(), 0);
  // The child may run as another user, who could not enter a directory open to its owner alone.
  chmod(dir.path().c_str(), 0755);
  // Root reads anything, so the start is tried as nobody, in a child of its own that never
  // returns into the test runner.
  pid_t child = fork();
  if (child == 0) {
    // Only root has to change user; for others mode 0 already refuses the read. The separate exit
    // codes keep a failed preparation (100, 101) apart from a wrong result (1).
    if (getuid() == 0 && setuid(65534) != 0) _exit(100);
    // The driver is looked for in the current directory, so the child has to move there before it
    // starts.
    if (chdir(dir.path().c_str()) != 0) _exit(101);
    platform::Machine::Hardware hardware;
    hardware.keys = std::make_unique<test::ScriptKeys>(std::vector<std::string>{});
    platform::Machine::install(std::make_unique<platform::Machine>(std::move(hardware)));
    // _exit skips the exit handlers and the buffered output that fork copied from the test runner,
    // which would otherwise run or print twice.
    _exit(start().result == -12 ? 0 : 1);
  }
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
}

// Both the adapter and the file are missing. Getting -2 and not -3 shows that the adapter is
// checked first.
TEST(Graphics, NoAdapterFailsBeforeTheFileIsLookedFor) {
  test::Pc pc({.adapter = AdapterKind::none, .driver_file = false});
  Start s = start();
  EXPECT_EQ(s.result, -2);
  EXPECT_EQ(s.driver, -2);
  EXPECT_STREQ(grapherrormsg(-2), "Graphics hardware not detected");
}

TEST(Graphics, ASecondStartReadsTheFileAgain) {
  test::Pc pc;
  ASSERT_EQ(start().result, 0);
  closegraph();
  pc.dir().write("EGAVGA.BGI", driver_with([](DriverContents& c) {
                   // The last mode is the one the default adapter uses, so a start that reread the
                   // file must come up 400 high instead of 480.
                   c.modes.back().height_px = 400;
                   c.palette[2] = {0xFF, 0x00, 0x00};
                 }));
  ASSERT_EQ(start().result, 0);
  EXPECT_EQ(pc.machine().framebuffer()->height(), 400);
  EXPECT_EQ(pc.machine().framebuffer()->shown_colors()[2], (platform::Rgb{0xFF, 0, 0}));
  closegraph();
  // The Pc's directory is the current one, so the bare name removes the file just written. The
  // next start must then fail, as nothing is kept from the earlier two.
  std::remove("EGAVGA.BGI");
  EXPECT_EQ(start().result, -3);
  EXPECT_EQ(pc.trace(), (Lines{"text 80 25", "graphics 640 480", "text 80 25", "graphics 640 400",
                               "text 80 25", "error -3"}));
}

TEST(Graphics, SetbkcolorTakesOnlyTheSixteenColours) {
  test::Pc pc;
  ASSERT_EQ(start().result, 0);
  platform::Framebuffer& fb = *pc.machine().framebuffer();
  const platform::Palette& colors = platform::kTextModeColors;
  // Order matters: the refused -1 and 16 must leave the 6 set before them on show. The last case
  // spells out the colour's components, so the table itself is checked once against fixed numbers.
  struct Case {
    int color;
    platform::Rgb shown;
  } cases[] = {{6, colors[6]},   {-1, colors[6]}, {16, colors[6]},
               {15, colors[15]}, {0, colors[0]},  {6, {0xAA, 0x55, 0x00}}};
  for (const Case& c : cases) {
    setbkcolor(c.color);
    EXPECT_EQ(fb.shown_colors()[0], c.shown) << "setbkcolor(" << c.color << ")";
  }
  // Four lines for six calls: a refused colour is not recorded.
  EXPECT_EQ(pc.trace("bkcolor"), (Lines{"bkcolor 6", "bkcolor 15", "bkcolor 0", "bkcolor 6"}));
}

TEST(Graphics, PutpixelDrawsOnTheScreenOnlyAndEveryCallIsRecorded) {
  for (AdapterKind adapter : {AdapterKind::vga, AdapterKind::ega}) {
    test::Pc pc({.adapter = adapter});
    ASSERT_EQ(start().result, 0);
    platform::Framebuffer& fb = *pc.machine().framebuffer();
    const int w = fb.width(), h = fb.height();
    // The four corners are drawn; the other calls fall just outside an edge, or far outside.
    struct Case {
      int x, y;
      bool drawn;
    } cases[] = {{0, 0, true},      {w - 1, 0, true},  {0, h - 1, true},      {w - 1, h - 1, true},
                 {-1, 0, false},    {0, -1, false},    {w, 0, false},         {0, h, false},
                 {w, h - 1, false}, {w - 1, h, false}, {-32768, 32767, false}};
    Lines expected;
    int drawn = 0;
    for (const Case& c : cases) {
      putpixel(c.x, c.y, 9);
      expected.push_back("pixel " + std::to_string(c.x) + " " + std::to_string(c.y) + " 9");
      if (c.drawn) {
        EXPECT_EQ(fb.at(c.x, c.y), 9) << c.x << "," << c.y;
      }
      drawn += c.drawn;
    }
    // Counting the whole screen catches an outside pixel that landed elsewhere. In a row-by-row
    // buffer, for example, (w, 0) would be (0, 1). The count must be 4.
    int set = 0;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) set += fb.at(x, y) != 0;
    EXPECT_EQ(set, drawn);
    EXPECT_EQ(pc.trace("pixel"), expected);
  }
}

TEST(Graphics, PutpixelTakesTheLowBitsOfTheColour) {
  test::Pc pc;
  ASSERT_EQ(start().result, 0);
  platform::Framebuffer& fb = *pc.machine().framebuffer();
  putpixel(1, 1, 0x105);  // low 8 bits: 5
  putpixel(2, 1, 18);     // four bit planes: 2
  putpixel(3, 1, -1);     // 255, shown as 15
  EXPECT_EQ(fb.at(1, 1), 5);
  EXPECT_EQ(fb.at(2, 1), 2);
  EXPECT_EQ(fb.at(3, 1), 15);
  // The trace holds the low 8 bits, the screen only the low 4: 18 is recorded as 18 but drawn as
  // 2, and -1 is recorded as 255 but drawn as 15.
  EXPECT_EQ(pc.trace("pixel"), (Lines{"pixel 1 1 5", "pixel 2 1 18", "pixel 3 1 255"}));
}

TEST(Graphics, ClosegraphReturnsToABlankTextScreen) {
  test::Pc pc;
  platform::TextScreen& screen = pc.machine().screen();
  // Colour and text are set first so that the checks below can fail: cell (0, 0) holds an m and
  // the cursor stands on row 1.
  screen.textcolor(2);
  screen.write("menu\r\n");
  ASSERT_EQ(start().result, 0);
  closegraph();
  EXPECT_EQ(pc.machine().framebuffer(), nullptr);
  EXPECT_EQ(screen.cell(0, 0), (platform::TextCell{' ', 0x07}));
  EXPECT_EQ(screen.cursor_col(), 0);
  EXPECT_EQ(screen.cursor_row(), 0);
  // The blank cells have attribute 0x07, yet the colour chosen for later writing is still the 2
  // set before graphics began.
  EXPECT_EQ(screen.attribute(), 0x02);
  putpixel(1, 1, 5);  // uninitialised again: nothing to draw on
  EXPECT_EQ(pc.trace(), (Lines{"text 80 25", "graphics 640 480", "text 80 25", "pixel 1 1 5"}));
}

TEST(Graphics, ErrorTexts) {
  test::Pc pc;
  // Codes without a text of their own are printed as unsigned 16-bit numbers: -15 becomes 65536 -
  // 15 = 65521, while 1 and 255 stay as they are.
  struct Case {
    int code;
    const char* text;
  } cases[] = {
      {0, "No error"},
      {-1, "(BGI) graphics not installed"},
      {-2, "Graphics hardware not detected"},
      {-3, "Device driver file not found (EGAVGA.BGI)"},
      {-4, "Invalid device driver file (EGAVGA.BGI)"},
      {-5, "Not enough memory to load driver"},
      {-6, "Out of memory in scan fill"},
      {-7, "Out of memory in flood fill"},
      {-8, "Font file not found ()"},
      {-9, "Not enough memory to load font"},
      {-10, "Invalid graphics mode for selected driver"},
      {-11, "Graphics error"},
      {-12, "Graphics I/O error"},
      {-13, "Invalid font file ()"},
      {-14, "Invalid font number"},
      {-15, "Graphics error (65521)"},
      {-16, "Invalid Printer Initialize"},
      {-17, "Printer Module Not Linked"},
      {-18, "Invalid File Version Number"},
      {-19, "Graphics error (65517)"},
      {1, "Graphics error (1)"},
      {255, "Graphics error (255)"},
  };
  for (const Case& c : cases) EXPECT_STREQ(grapherrormsg(c.code), c.text) << c.code;
  // One buffer, reused by the next call.
  char* first = grapherrormsg(-3);
  // This call overwrites the text that first points to, so a caller who wants to keep a text has
  // to copy it before asking for another.
  char* second = grapherrormsg(0);
  EXPECT_EQ(first, second);
  EXPECT_STREQ(first, "No error");
}

}  // namespace
