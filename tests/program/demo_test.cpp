// The program on an in-process PC with a scripted keyboard: the menu, the five demonstrations,
// their heap, and what they do when the heap runs out.
#include "demo.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "cpoint.h"
#include "support/heap_probe.h"
#include "support/pc.h"

namespace {

using Lines = std::vector<std::string>;

// The heap block of item 5's array of ten pointers.
constexpr std::size_t kPointerArrayBytes = sizeof(cpoint* [10]);

Lines three_pixels() { return {"pixel 20 20 4", "pixel 100 100 5", "pixel 110 110 5"}; }

// Each step adds one pixel in colour 5 and then a pair in colour 2 that mirror each other across
// the diagonal: for i = 0, (110, 210) and (210, 110). The last step, i = 9, ends with (390, 290).
// The order matters, as the traces are compared line by line.
Lines thirty_pixels() {
  Lines out;
  for (int i = 0; i < 10; ++i) {
    auto px = [](int x, int y, int c) {
      return "pixel " + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(c);
    };
    out.push_back(px(100 + 20 * i, 200 + 20 * i, 5));
    out.push_back(px(110 + 20 * i, 210 + 20 * i, 2));
    out.push_back(px(210 + 20 * i, 110 + 20 * i, 2));
  }
  return out;
}

Lines concat(std::initializer_list<Lines> parts) {
  Lines out;
  for (const Lines& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// One demonstration from the menu and back: its whole trace.
Lines demonstration(char item, const Lines& pixels, const char* size = "640 480") {
  // std::to_string has no overload for char, so the item is promoted to an integer and its
  // character code is printed: '1' gives "key 49". The closing "key 120" is the "x" that the
  // scripts press to leave a picture.
  return concat({{"key " + std::to_string(item), std::string("graphics ") + size, "bkcolor 6"},
                 pixels,
                 {"key 120", "text 80 25"}});
}

TEST(Demo, EachItemDrawsItsPixelsInOrderThenReturnsToTheMenu) {
  struct Case {
    char item;
    Lines pixels;
  } cases[] = {{'1', three_pixels()},
               {'2', three_pixels()},
               {'3', thirty_pixels()},
               {'4', thirty_pixels()},
               {'5', thirty_pixels()}};
  for (const Case& c : cases) {
    // Three keys make one full visit: the item, "x" to leave its picture, and "6" to leave the
    // menu, without which menu() would ask for another key.
    test::Pc pc({.keys = {std::string(1, c.item), "x", "6"}});
    menu();
    EXPECT_EQ(pc.trace(), concat({{"text 80 25"}, demonstration(c.item, c.pixels), {"key 54"}}))
        << "item " << c.item;
  }
}

TEST(Demo, ItemFourNeverShowsTheValuesItsPointsAreCreatedWith) {
  test::Pc pc({.keys = {"4", "x", "6"}});
  menu();
  for (const std::string& line : pc.trace("pixel")) {
    // Searching backwards from position 0 can match only at the start of the line, so this is a
    // prefix test, and 0 would mean that the prefix is there. The next check cuts from the last
    // space to the end, which is the colour.
    EXPECT_NE(line.rfind("pixel 2 20 ", 0), 0u) << line;
    EXPECT_NE(line.substr(line.rfind(' ')), " 4") << line;
  }
}

// At the picture's key wait, what the screen holds: every pixel of the list that falls on the
// screen, in its colour, on brown, and nothing else.
TEST(Demo, ThePictureOnEachAdapter) {
  struct Case {
    platform::AdapterKind adapter;
    int height;
    // On 350 rows the three series lose different amounts: 200 + 20i fits for i up to 7 (8
    // pixels), 210 + 20i for i up to 6 (7 pixels, as 350 is already outside), and 110 + 20i for
    // all 10. That makes 25.
    int shown;
  } cases[] = {{platform::AdapterKind::vga, 480, 30}, {platform::AdapterKind::ega, 350, 25}};
  for (const Case& c : cases) {
    int waits = 0;
    // The hook is written inside the initializer of pc, so it reaches the PC through this pointer.
    // It must be set before menu() runs, since the hook dereferences it at the second wait.
    test::Pc* pc_ptr = nullptr;
    test::Pc pc({.adapter = c.adapter, .keys = {"3", "x", "6"}, .on_wait = [&] {
                   // The first wait is the menu's, the second the picture's and the third the
                   // menu's again; only the second has a picture to look at.
                   if (++waits != 2) return;
                   platform::Framebuffer& fb = *pc_ptr->machine().framebuffer();
                   ASSERT_EQ(fb.height(), c.height);
                   // The background is changed by what colour 0 looks like, not by filling the
                   // screen: untouched pixels still hold 0. That is why the count below can take
                   // every nonzero pixel as a drawn one.
                   EXPECT_EQ(fb.shown_colors()[0], platform::kTextModeColors[6]);
                   int set = 0;
                   for (int y = 0; y < fb.height(); ++y)
                     for (int x = 0; x < fb.width(); ++x) set += fb.at(x, y) != 0;
                   EXPECT_EQ(set, c.shown);
                   for (int i = 0; i < 10; ++i) {
                     if (200 + 20 * i < c.height) {
                       EXPECT_EQ(fb.at(100 + 20 * i, 200 + 20 * i), 5);
                     }
                     if (210 + 20 * i < c.height) {
                       EXPECT_EQ(fb.at(110 + 20 * i, 210 + 20 * i), 2);
                     }
                     EXPECT_EQ(fb.at(210 + 20 * i, 110 + 20 * i), 2);
                   }
                 }});
    pc_ptr = &pc;
    menu();
    EXPECT_EQ(waits, 3);
    // All thirty handed to putpixel, the five below row 349 of the EGA screen included.
    EXPECT_EQ(pc.trace("pixel"), thirty_pixels());
  }
}

// The heap at the picture's key wait: counted, compared with the demonstration of the same
// picture that takes nothing from the heap.
TEST(Demo, NothingOfTheHeapIsAliveAtThePicturesKeyWait) {
  struct Case {
    char item;
    char heap_free_twin;
    // How many more blocks of each kind this item has alive at its peak than its twin has. Item 5
    // needs ten points and the one array that holds their pointers.
    long points, arrays;
  } cases[] = {{'2', '1', 1, 0}, {'4', '3', 10, 0}, {'5', '3', 10, 1}};
  for (const Case& c : cases) {
    // Index 0 is the run of the twin and index 1 the run of the item under test.
    long at_wait[2] = {0, 0};
    long peak_points[2] = {0, 0}, peak_arrays[2] = {0, 0};
    for (int run = 0; run < 2; ++run) {
      char item = run == 0 ? c.heap_free_twin : c.item;
      int waits = 0;
      long base_points = 0, base_arrays = 0;
      test::Pc pc({.keys = {std::string(1, item), "x", "6"}, .on_wait = [&] {
                     ++waits;
                     if (waits == 1) {
                       // Peaks restart at the menu's wait, so that building the PC does not count,
                       // and the base values are taken at the same moment. A peak minus its base
                       // is then what the demonstration itself added.
                       test::heap::reset_peaks();
                       base_points = test::heap::live_blocks_of_size(sizeof(cpoint));
                       base_arrays = test::heap::live_blocks_of_size(kPointerArrayBytes);
                     } else if (waits == 2) {
                       // The total is only stored here, because it includes the blocks of the PC
                       // itself. Both runs have the same kind of PC, so those blocks cancel out
                       // when the two totals are compared.
                       at_wait[run] = test::heap::live_blocks();
                       EXPECT_EQ(test::heap::live_blocks_of_size(sizeof(cpoint)), base_points);
                       EXPECT_EQ(test::heap::live_blocks_of_size(kPointerArrayBytes), base_arrays);
                       peak_points[run] =
                           test::heap::peak_blocks_of_size(sizeof(cpoint)) - base_points;
                       peak_arrays[run] =
                           test::heap::peak_blocks_of_size(kPointerArrayBytes) - base_arrays;
                     }
                   }});
      menu();
    }
    EXPECT_EQ(at_wait[1], at_wait[0]) << "item " << c.item << " against item " << c.heap_free_twin;
    // The counting sees them while they live (the platform takes blocks of the same sizes too,
    // for both items alike).
    EXPECT_EQ(peak_points[1] - peak_points[0], c.points) << "item " << c.item;
    EXPECT_EQ(peak_arrays[1] - peak_arrays[0], c.arrays) << "item " << c.item;
  }
}

TEST(Demo, TenThousandPassesThroughAllFiveItemsDoNotGrowTheHeap) {
  std::vector<std::string> keys;
  // Five items in each of 2000 passes give the ten thousand demonstrations. Each takes two keys,
  // so with the final "6" the script holds 20001 keys.
  for (int pass = 0; pass < 2000; ++pass)
    for (const char* k : {"1", "x", "2", "x", "3", "x", "4", "x", "5", "x"}) keys.push_back(k);
  keys.push_back("6");
  long after_first_round = -1, at_end = -1;
  int waits = 0;
  test::Pc pc({.keys = keys,
               .on_wait =
                   [&] {
                     ++waits;
                     // The first round uses ten keys, so wait 11 is the menu's first wait after
                     // all five items have run once. Taking the baseline here leaves out whatever
                     // is allocated once and then kept.
                     if (waits == 11) after_first_round = test::heap::live_blocks();
                     if (waits == static_cast<int>(keys.size())) at_end = test::heap::live_blocks();
                   },
               .record = false});
  menu();
  EXPECT_EQ(waits, static_cast<int>(keys.size()));
  // Both counts start at -1, and this shows that the baseline was really taken; two untouched
  // values would otherwise pass as equal.
  EXPECT_GT(after_first_round, 0);
  EXPECT_EQ(at_end, after_first_round);
}

TEST(Demo, AnExhaustedHeapIsNeverUsedAndTheMenuGoesOn) {
  const Lines pixels = thirty_pixels();
  struct Case {
    const char* name;
    char item;
    // How many allocations of this size succeed before one fails. Item 4 with 4 draws four points
    // of three pixels each before the fifth fails, hence the 12 pixels in its trace. Item 5 with 3
    // shows no pixel, because its fourth point fails before any drawing, and item 2 does not even
    // reach graphics mode.
    int skip;
    std::size_t size;
    Lines between;  // the trace between the item's key and the menu's next key
  } cases[] = {
      {"item_2_no_point", '2', 0, sizeof(cpoint), {}},
      {"item_4_fifth_point", '4', 4, sizeof(cpoint),
       concat({{"graphics 640 480", "bkcolor 6"},
               Lines(pixels.begin(), pixels.begin() + 12),
               {"text 80 25"}})},
      {"item_5_no_array",
       '5',
       0,
       kPointerArrayBytes,
       {"graphics 640 480", "bkcolor 6", "text 80 25"}},
      {"item_5_fourth_point",
       '5',
       3,
       sizeof(cpoint),
       {"graphics 640 480", "bkcolor 6", "text 80 25"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    long before = -1, after = -1;
    int waits = 0;
    test::Pc pc({.keys = {std::string(1, c.item), "6"}, .on_wait = [&] {
                   if (++waits == 1) {
                     // The failure is armed at the menu's wait, after the PC has been built, and
                     // with equal limits, so that only requests of exactly this size are refused.
                     before = test::heap::live_blocks_of_size(c.size);
                     test::heap::fail_nothrow_allocations(c.size, c.size, c.skip);
                   } else {
                     test::heap::stop_failing();
                     after = test::heap::live_blocks_of_size(c.size);
                   }
                 }});
    menu();
    // The switch is global. If the second wait never came, it would still be on for the next case.
    test::heap::stop_failing();
    EXPECT_EQ(pc.trace(),
              concat({{"text 80 25", "key " + std::to_string(c.item)}, c.between, {"key 54"}}));
    // Blocks taken before the failure must be freed as well, such as the four points that item 4
    // already had.
    EXPECT_EQ(after, before) << "what was taken is given back";
  }
}

// Builds the expected text snapshot: a cursor line, an attribute line, 25 rows of 80 characters,
// then 25 rows of 80 two-digit attributes. Only cells that nothing was written to take
// blank_attribute.
std::string main_screen_snapshot(const std::string& blank_attribute) {
  const char* rows[] = {
      "  Laboratornaya rabota   2  ",
      "    Zadanie: Realizovat class cpoint.                                     ",
      "                           1 - cpoint point1",
      "                           2 - cpoint* point2",
      "                           3 - cpoint point3[10]",
      "                           4 - cpoint* point4[10]",
      "                           5 - cpoint** point5 ",
      "                           6 - Exit",
  };
  std::string chars, attrs;
  for (int r = 0; r < 25; ++r) {
    std::string row = r < 8 ? rows[r] : "";
    // Rows must not exceed 80 characters, because the unsigned subtraction would wrap.
    chars += row + std::string(80 - row.size(), ' ') + "\n";
    // Trailing spaces in a row count as written text: the first row is 28 characters long, so 28
    // cells are "07" and the other 52 are blank.
    for (std::size_t c = 0; c < 80; ++c) attrs += c < row.size() ? "07" : blank_attribute;
    attrs += "\n";
  }
  return "cursor 1 9\nattr 02\n" + chars + attrs;
}

TEST(Menu, TheMainScreenCharacterForCharacter) {
  // "a" is no menu item, so it causes just a redraw, which gives the second snapshot.
  test::Pc pc({.keys = {"a", "6"}});
  menu();
  // The first pass clears in grey on black; every later pass in the green that vivod leaves.
  EXPECT_EQ(pc.dir().read("rec/0001.txt"), main_screen_snapshot("07"));
  EXPECT_EQ(pc.dir().read("rec/0002.txt"), main_screen_snapshot("02"));
}

TEST(Menu, KeysAndWhatTheyDo) {
  struct Case {
    const char* name;
    // Keys are given as a terminal sends them. Function and Alt keys arrive as two codes, 0 and
    // then a second one, and the menu reads each code as a key of its own. The second code of
    // Alt+N is 49, the same as '1', and that of Alt+M is 50, the same as '2', so these keys start
    // items. The two UTF-8 bytes of the letter ü become its single code 129.
    std::vector<std::string> keys;
    Lines trace;  // after "text 80 25"
  } cases[] = {
      {"six_first", {"6"}, {"key 54"}},
      {"other_keys_only_redraw",
       {"a", "Z", "\r", "\x1b", " ", "\xc3\xbc", "\x03", "0", "7", "6"},
       {"key 97", "key 90", "key 13", "key 27", "key 32", "key 129", "key 3", "key 48", "key 55",
        "key 54"}},
      {"function_key_redraws_twice", {"\x1bOP", "6"}, {"key 0", "key 59", "key 54"}},
      {"alt_n_starts_item_1",
       {"\x1bn", "x", "6"},
       concat({{"key 0"}, demonstration('1', three_pixels()), {"key 54"}})},
      {"alt_m_starts_item_2",
       {"\x1bm", "x", "6"},
       concat({{"key 0"}, demonstration('2', three_pixels()), {"key 54"}})},
      {"second_code_of_the_key_that_ends_a_picture_goes_to_the_menu",
       {"3", "\x1bn", "x", "6"},
       concat({{"key 51", "graphics 640 480", "bkcolor 6"},
               thirty_pixels(),
               {"key 0", "text 80 25"},
               demonstration('1', three_pixels()),
               {"key 54"}})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::Pc pc({.keys = c.keys});
    menu();
    EXPECT_EQ(pc.trace(), concat({{"text 80 25"}, c.trace}));
    // Every menu pass showed the main screen: text snapshots are taken at the menu's waits only.
    int menu_waits = 0;
    for (const auto& entry : std::filesystem::directory_iterator(pc.dir().file("rec"))) {
      std::string name = entry.path().filename().string();
      // The folder also holds the trace and possibly files of other types, which are not text
      // snapshots.
      if (entry.path().extension() != ".txt" || name == "trace.txt") continue;
      EXPECT_EQ(pc.dir().read("rec/" + name),
                main_screen_snapshot(name == "0001.txt" ? "07" : "02"))
          << name;
      ++menu_waits;
    }
    // An empty folder would skip every comparison above, so at least one snapshot is required.
    EXPECT_GE(menu_waits, 1);
  }
}

}  // namespace
