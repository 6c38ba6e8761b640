// A terminal's terminfo entry: its compiled form read from bytes, and the database's folders
// searched for it, with files of other kinds in an entry's place.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/linux/terminal/terminfo.h"
#include "platform/models/terminal/terminfo_file.h"
#include "support/temp_dir.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

// Each index counts within its own section of a compiled entry: kHc and kBce among the flags,
// kColors among the numbers, kCup and kEch among the strings.
constexpr std::size_t kHc = 7;
constexpr std::size_t kBce = 28;
constexpr std::size_t kColors = 13;
constexpr std::size_t kCup = 10;
constexpr std::size_t kEch = 37;
// Both marks stand in place of a number or of a string's offset, and the cases below expect a
// cancelled capability to read as one not declared.
constexpr std::int32_t kAbsent = -1;
constexpr std::int32_t kCancelled = -2;

// An entry in its compiled form, as the database's compiler writes it.
struct Compiled {
  bool wide_numbers = false;  // the form with numbers of 32 bits
  std::string names = "test|a terminal of the tests";
  // The three sections are by default just long enough for their last capability used here: 29
  // flags, 14 numbers and 11 strings. A longer index needs its section enlarged first.
  std::vector<bool> flags = std::vector<bool>(kBce + 1);
  std::vector<std::int32_t> numbers = std::vector<std::int32_t>(kColors + 1, kAbsent);
  // By index: the text of each string; an offset of its own where `offsets` gives one.
  std::map<std::size_t, std::string> strings;
  // Applied after the offsets worked out from `strings`, so a case can keep the text in the table
  // and still point elsewhere, or mark the string cancelled.
  std::map<std::size_t, std::int16_t> offsets;
  std::size_t string_count = kCup + 1;
};

// Low byte first, and bits above the sixteenth are dropped: kAbsent, cast to unsigned, comes out
// as the bytes FF FF.
void put16(std::string& out, std::uint32_t v) {
  out += static_cast<char>(v & 0xFF);
  out += static_cast<char>((v >> 8) & 0xFF);
}

// Writes the header of six 16-bit fields (12 bytes), then names, flags, numbers, string offsets
// and string table. Nothing is checked, so a case can describe a broken entry; but each index in
// `strings` and `offsets` must be below `string_count`, or the write falls outside the vector.
std::string compile(const Compiled& c) {
  std::string table;
  std::vector<std::int16_t> offsets(c.string_count, kAbsent);
  for (const auto& [index, text] : c.strings) {
    offsets[index] = static_cast<std::int16_t>(table.size());
    table += text;
    table += '\0';
  }
  for (const auto& [index, offset] : c.offsets) offsets[index] = offset;
  std::string out;
  // The magic numbers are octal, and tell a reader whether each number takes four bytes or two.
  put16(out, c.wide_numbers ? 01036 : 0432);
  // The size counts the NUL that ends the names.
  put16(out, static_cast<std::uint32_t>(c.names.size() + 1));
  put16(out, static_cast<std::uint32_t>(c.flags.size()));
  put16(out, static_cast<std::uint32_t>(c.numbers.size()));
  put16(out, static_cast<std::uint32_t>(offsets.size()));
  put16(out, static_cast<std::uint32_t>(table.size()));
  out += c.names;
  out += '\0';
  for (bool f : c.flags) out += static_cast<char>(f ? 1 : 0);
  // The numbers must start at an even offset. With the default names, 12 + 29 + 29 = 70 needs no
  // padding; with "odd", 12 + 4 + 29 = 45 gets one byte.
  if (out.size() % 2 != 0) out += '\0';
  for (std::int32_t n : c.numbers) {
    put16(out, static_cast<std::uint32_t>(n));
    // The high half follows the low one, so 1 << 24 becomes the bytes 00 00 00 01. The narrow form
    // could not hold it: its low 16 bits are all zero.
    if (c.wide_numbers) put16(out, static_cast<std::uint32_t>(n) >> 16);
  }
  for (std::int16_t o : offsets) put16(out, static_cast<std::uint16_t>(o));
  return out + table;
}

// A terminal with colours, an erase in colour and a cursor that goes anywhere.
Compiled a_colour_terminal(std::int32_t colors = 256) {
  Compiled c;
  c.flags[kBce] = true;
  c.numbers[kColors] = colors;
  c.strings[kCup] = "\x1b[%i%p1%d;%p2%dH";
  return c;
}

TEST(TerminfoFile, ReadsTheCapabilitiesTheProgramUses) {
  struct Case {
    const char* name;
    Compiled compiled;
    TerminfoEntry entry;
  };
  // Takes the entry by value and returns the changed copy, so each case states just its difference
  // from a working terminal.
  auto with = [](Compiled c, auto change) {
    change(c);
    return c;
  };
  // Fields an expected entry leaves out keep the defaults of TerminfoEntry, so a missing
  // capability is checked as well as a present one.
  std::vector<Case> cases = {
      {"colours, bce, cup",
       a_colour_terminal(),
       {.found = true, .cursor_addressing = true, .background_color_erase = true, .colors = 256}},
      {"numbers of 32 bits",
       with(a_colour_terminal(1 << 24), [](Compiled& c) { c.wide_numbers = true; }),
       {.found = true,
        .cursor_addressing = true,
        .background_color_erase = true,
        .colors = 1 << 24}},
      {"names and flags of odd length",
       with(a_colour_terminal(), [](Compiled& c) { c.names = "odd"; }),
       {.found = true, .cursor_addressing = true, .background_color_erase = true, .colors = 256}},
      {"erases a number of cells",
       with(a_colour_terminal(),
            [](Compiled& c) {
              c.string_count = kEch + 1;
              c.strings[kEch] = "\x1b[%p1%dX";
            }),
       {.found = true,
        .cursor_addressing = true,
        .background_color_erase = true,
        .colors = 256,
        .erase_characters = true}},
      {"a hard-copy terminal",
       with(Compiled{}, [](Compiled& c) { c.flags[kHc] = true; }),
       {.found = true, .hardcopy = true}},
      {"nothing declared", Compiled{}, {.found = true}},
      {"colours cancelled",
       a_colour_terminal(kCancelled),
       {.found = true, .cursor_addressing = true, .background_color_erase = true}},
      {"cup cancelled",
       with(a_colour_terminal(), [](Compiled& c) { c.offsets[kCup] = kCancelled; }),
       {.found = true, .background_color_erase = true, .colors = 256}},
      {"cup empty",
       with(a_colour_terminal(), [](Compiled& c) { c.strings[kCup] = ""; }),
       {.found = true, .background_color_erase = true, .colors = 256}},
      {"cup past the table",
       with(a_colour_terminal(), [](Compiled& c) { c.offsets[kCup] = 500; }),
       {.found = true, .background_color_erase = true, .colors = 256}},
      {"sections too short for the capabilities",
       with(a_colour_terminal(),
            [](Compiled& c) {
              // Each section ends one short of its capability: 28 flags stop at index 27, before
              // kBce. The strings must be cleared too, since compile() would otherwise write
              // offset 10 into a vector of 10.
              c.flags.resize(kBce);
              c.numbers.resize(kColors);
              c.strings.clear();
              c.string_count = kCup;
            }),
       {.found = true}},
  };
  for (const Case& c : cases) {
    TerminfoEntry read = decode_terminfo_file(compile(c.compiled));
    EXPECT_EQ(read.found, c.entry.found) << c.name;
    EXPECT_EQ(read.hardcopy, c.entry.hardcopy) << c.name;
    EXPECT_EQ(read.background_color_erase, c.entry.background_color_erase) << c.name;
    EXPECT_EQ(read.cursor_addressing, c.entry.cursor_addressing) << c.name;
    EXPECT_EQ(read.colors, c.entry.colors) << c.name;
    EXPECT_EQ(read.erase_characters, c.entry.erase_characters) << c.name;
  }
}

TEST(TerminfoFile, WhatIsNotAnEntryIsNone) {
  // 137 bytes: 70 up to the numbers, 28 of numbers, 22 of offsets and 17 of string table.
  const std::string good = compile(a_colour_terminal());
  // Cut anywhere before the end of its string table.
  for (std::size_t n = 0; n < good.size(); ++n)
    EXPECT_FALSE(decode_terminfo_file(good.substr(0, n)).found) << n << " bytes";
  // Works on a fresh copy each time, so every refusal below comes from one wrong byte.
  auto changed = [&good](std::size_t at, char byte) {
    std::string bad = good;
    bad[at] = byte;
    return bad;
  };
  EXPECT_FALSE(decode_terminfo_file(changed(0, 'x')).found) << "magic number";
  // Byte 9 is the high half of the string count, which turns 11 into 0xFF0B, or -245 as a signed
  // 16-bit number.
  EXPECT_FALSE(decode_terminfo_file(changed(9, '\xff')).found) << "a count below zero";
  // The 12-byte header and 28 characters of names put their closing NUL at byte 40.
  EXPECT_FALSE(decode_terminfo_file(changed(12 + 28, 'x')).found) << "names without their end";
  // The entry at the front is still whole, and bytes after it are allowed, as the next check
  // shows; the size alone refuses it.
  EXPECT_FALSE(decode_terminfo_file(good + std::string(kMaxTerminfoFileBytes, '\0')).found)
      << "too large";
  EXPECT_TRUE(decode_terminfo_file(good + "an extended part").found);
}

// ---- The database's folders -------------------------------------------------------------------

class Environment {
 public:
  explicit Environment(std::map<std::string, std::string> values) : values_(std::move(values)) {}
  // The function keeps a pointer to this object and hands out pointers into its strings, so the
  // Environment must outlive both. A temporary lasts to the end of the full expression, which is
  // enough for the calls below. An unset variable gives null, an empty one "".
  EnvironmentLookup lookup() const {
    return [this](const char* name) -> const char* {
      auto it = values_.find(name);
      return it == values_.end() ? nullptr : it->second.c_str();
    };
  }

 private:
  std::map<std::string, std::string> values_;
};

TEST(Terminfo, SearchesTheFoldersInOrderOnce) {
  // The empty item between the two colons stands for the system's folders, which therefore come
  // before /c and are not repeated at the end; the second /a is dropped as already listed.
  Environment env({{"TERMINFO", "/a"}, {"HOME", "/h"}, {"TERMINFO_DIRS", "/b::/c:/a"}});
  std::vector<std::string> expected = {"/a",
                                       "/h/.terminfo",
                                       "/b",
                                       "/etc/terminfo",
                                       "/lib/terminfo",
                                       "/usr/share/terminfo",
                                       "/usr/lib/terminfo",
                                       "/c"};
  EXPECT_EQ(terminfo_folders(env.lookup()), expected);
  std::vector<std::string> system = {"/etc/terminfo", "/lib/terminfo", "/usr/share/terminfo",
                                     "/usr/lib/terminfo"};
  // Empty variables count as unset: neither an empty path nor "/.terminfo" may appear.
  EXPECT_EQ(terminfo_folders(Environment({{"TERMINFO", ""}, {"HOME", ""}}).lookup()), system);
}

// Each place holds an entry of its own number of colours, so that the one read tells where it
// was found. What is planted in the first place's stead is passed over, at once.
TEST(Terminfo, ReadsTheFirstRegularEntryAndPassesOverTheRest) {
  // Entries lie in a folder named after their first letter, "c", or after that letter's code in
  // hexadecimal, "63".
  const std::string name = "cpoint-test";
  struct Case {
    const char* what;
    std::string plant;  // in TERMINFO's place: entry, hex, fifo, folder, device, link, junk
    bool terminfo_set = true;
    bool home_set = true;
    int colors;  // 0: none found
  };
  const Case cases[] = {
      {"TERMINFO first", "entry", true, true, 1},
      {"its hexadecimal folder", "hex", true, true, 1},
      {"a link to an entry", "link", true, true, 1},
      {"then ~/.terminfo", "entry", false, true, 2},
      {"then TERMINFO_DIRS", "entry", false, false, 3},
      {"a FIFO in its place", "fifo", true, true, 2},
      {"a folder in its place", "folder", true, true, 2},
      {"a device in its place", "device", true, true, 2},
      {"a file that is no entry", "junk", true, true, 2},
  };
  for (const Case& c : cases) {
    test::TempDir dir;
    auto plant_entry = [&](const std::string& folder, int colors) {
      fs::create_directories(dir.file(folder));
      dir.write((fs::path(folder) / name).string(), compile(a_colour_terminal(colors)));
    };
    // Both folders exist in every case, because mkfifo and create_symlink do not make missing
    // parents.
    fs::create_directories(dir.file("terminfo/c"));
    fs::create_directories(dir.file("terminfo/63"));
    const std::string planted = dir.file("terminfo/c/" + name);
    if (c.plant == "entry") plant_entry("terminfo/c", 1);
    if (c.plant == "hex") plant_entry("terminfo/63", 1);
    if (c.plant == "link") {
      // Kept outside every folder searched, so one colour can be read only through the link.
      plant_entry("elsewhere", 1);
      fs::create_symlink(dir.file("elsewhere/" + name), planted);
    }
    if (c.plant == "fifo") {
      // Nothing ever writes to this FIFO: a plain blocking open for reading would hang the test
      // here.
      ASSERT_EQ(mkfifo(planted.c_str(), 0644), 0);
    }
    if (c.plant == "folder") fs::create_directory(planted);
    // Reading this to its end would never finish. With the "link" case it shows that what a link
    // leads to decides, not the link itself.
    if (c.plant == "device") fs::create_symlink("/dev/zero", planted);
    if (c.plant == "junk") dir.write("terminfo/c/" + name, std::string(4096, 'x'));
    plant_entry("home/.terminfo/c", 2);
    plant_entry("dirs1/c", 3);
    // No case expects 4; reading it would mean that TERMINFO_DIRS was searched out of order.
    plant_entry("dirs2/c", 4);
    std::map<std::string, std::string> values = {
        {"TERMINFO_DIRS", dir.file("dirs1") + ":" + dir.file("dirs2")}};
    // When this is left out, the entry of one colour is still on disk, so reading 2 or 3 proves
    // that the variable was followed.
    if (c.terminfo_set) values["TERMINFO"] = dir.file("terminfo");
    if (c.home_set) values["HOME"] = dir.file("home");
    TerminfoEntry entry = read_terminfo(name.c_str(), Environment(values).lookup());
    EXPECT_EQ(entry.found, c.colors != 0) << c.what;
    EXPECT_EQ(entry.colors, c.colors) << c.what;
  }
}

TEST(Terminfo, ANameOutsideTheFoldersIsNone) {
  test::TempDir dir;
  // A valid entry beside the terminfo folder: joined as terminfo/./../x/entry, the first name
  // below would reach it, so the name itself has to be refused.
  dir.write("x/entry", compile(a_colour_terminal()));
  Environment env({{"TERMINFO", dir.file("terminfo")}});
  // The folder must exist for that path to resolve; otherwise the name would fail merely because
  // nothing was there.
  fs::create_directories(dir.file("terminfo/."));
  for (const char* name : {"../x/entry", ".", "..", "", "/etc/passwd"})
    EXPECT_FALSE(read_terminfo(name, env.lookup()).found) << name;
}

}  // namespace
}  // namespace platform
