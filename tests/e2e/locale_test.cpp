// The locale's character set decides what reaches the terminal: UTF-8 where it says so, else only
// the characters the set has, and never a byte of a C1 control (0x80..0x9F), which a terminal of
// eight bits would obey. What is typed comes in the same set.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "support/process.h"
#include "support/pty_peer.h"
#include "support/recording.h"
#include "support/temp_dir.h"
#include "support/wait.h"

namespace {

constexpr int kWithinMs = 20'000;

// The bytes of a C1 control, or beyond ASCII, in what the program wrote.
int bytes_from(const std::string& out, unsigned char low, unsigned char high) {
  int n = 0;
  for (unsigned char c : out) n += c >= low && c <= high;
  return n;
}

struct Locale {
  const char* name;
  std::map<std::string, std::string> env;
  bool ascii_only;            // else ISO 8859-1
  const char* typed_e_acute;  // é as the terminal sends it in that set
};

// An ISO 8859-1 locale of the test's own, without root: localedef into a folder of its own.
bool make_latin1_locale(const test::TempDir& dir) {
  test::ProcessOptions options;
  options.argv = {"/usr/bin/localedef",        "-i", "en_US", "-f", "ISO-8859-1",
                  dir.file("en_US.ISO-8859-1")};
  options.timeout_ms = kWithinMs;
  if (!std::filesystem::exists("/usr/bin/localedef")) return false;
  run_process(options);  // it may warn about the set and still make the locale
  return std::filesystem::exists(dir.file("en_US.ISO-8859-1/LC_CTYPE"));
}

TEST(Locale, ALocaleOfEightBitsGetsOnlyItsOwnCharactersAndNoC1Control) {
  test::TempDir locales;
  const bool latin1 = make_latin1_locale(locales);
  const std::vector<Locale> cases = {
      {"LC_ALL=C", {{"LC_ALL", "C"}, {"LANG", "C.UTF-8"}}, true, "\xe9"},
      {"LANG=POSIX", {{"LC_ALL", ""}, {"LC_CTYPE", ""}, {"LANG", "POSIX"}}, true, "\xe9"},
      {"ISO-8859-1",
       {{"LOCPATH", locales.path().string()}, {"LC_ALL", "en_US.ISO-8859-1"}},
       false,
       "\xe9"},
  };
  for (const Locale& locale : cases) {
    SCOPED_TRACE(locale.name);
    if (!locale.ascii_only && !latin1) continue;  // no localedef on this machine
    // The main screen and item 3's picture; a letter typed at the menu.
    test::TempDir dir;
    dir.put_driver_file();
    test::PtyOptions options;
    options.argv = {test::built_program("cpoint-demo")};
    options.env = locale.env;
    options.env["TERM"] = "xterm-256color";
    options.env["CPOINT_RECORD"] = "rec";
    options.cwd = dir.path();
    {
      test::PtyPeer peer(options);
      ASSERT_TRUE(peer.wait_for_output("6 - Exit", 0, kWithinMs));
      peer.type(locale.typed_e_acute);
      peer.type("3");
      ASSERT_TRUE(peer.wait_for_output("\x1b[?1049h", 0, kWithinMs));
      ASSERT_TRUE(test::wait_until(
          [&] { return std::filesystem::exists(dir.file("rec/0003.png")); }, kWithinMs))
          << "é was not a key of its own, or 3 started no picture";
      peer.type("x6");
      EXPECT_EQ(peer.wait_exit(kWithinMs), 0);
      const std::string out = peer.settled_output();
      EXPECT_EQ(bytes_from(out, 0x80, 0x9F), 0) << "C1 controls written";
      EXPECT_EQ(bytes_from(out, 0x80, 0xFF), 0) << "the main screen and the picture are ASCII";
      EXPECT_EQ(test::recorded_keys(dir.read("rec/trace.txt")),
                (std::vector<int>{130, '3', 'x', '6'}));
    }
    // The console's characters beyond ASCII: those the set has, and a question mark for the
    // others.
    test::PtyOptions probe = options;
    probe.argv = {test::built_program("tests/console_probe")};
    probe.env.erase("CPOINT_RECORD");
    test::PtyPeer peer(probe);
    ASSERT_TRUE(peer.wait_for_output("keys:", 0, kWithinMs));
    peer.type("q");
    EXPECT_EQ(peer.wait_exit(kWithinMs), 0);
    const std::string out = peer.settled_output();
    EXPECT_EQ(bytes_from(out, 0x80, 0x9F), 0) << "C1 controls written";
    EXPECT_NE(out.find(locale.ascii_only ? "??? ? caf?" : "??? ? caf\xe9"), std::string::npos)
        << out;
  }
}

}  // namespace
