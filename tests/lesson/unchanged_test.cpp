// Watching the lesson changes nothing the program shows: the program and the same program built
// without the watching, each on a pseudo-terminal of its own, given the same keys through the
// five items with sixel pictures, write the same bytes to the terminal, and record the same
// snapshots and, the lesson's lines left out, the same trace.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "lesson/lesson_trace.h"
#include "support/process.h"
#include "support/pty_peer.h"
#include "support/temp_dir.h"

namespace {

const char kGiveBack[] = "\x1b[0m\x1b[?25h\x1b[?1036r";  // the last bytes of every run

struct Seen {
  std::string bytes;  // all the terminal received
  std::string trace;
  std::vector<std::pair<std::string, std::string>> snapshots;  // name, contents
};

Seen run(const std::string& program) {
  test::TempDir dir;
  dir.put_driver_file();
  test::PtyOptions options;
  options.argv = {program};
  options.env = {{"TERM", "xterm-256color"},
                 {"CPOINT_GRAPHICS", "sixel"},
                 {"LANG", "C.UTF-8"},
                 {"CPOINT_RECORD", dir.file("rec")}};
  options.cwd = dir.path();
  options.width_px = 800;
  options.height_px = 500;
  test::PtyPeer peer(options);
  Seen seen;
  EXPECT_TRUE(peer.wait_for_output("6 - Exit")) << program;
  peer.type("1x2x3x4x5x6");
  EXPECT_EQ(peer.wait_exit(), 0) << program;
  EXPECT_TRUE(peer.wait_for_output(kGiveBack)) << program;
  seen.bytes = peer.output();
  seen.trace = dir.read("rec/trace.txt");
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path() / "rec"))
    if (entry.path().filename() != "trace.txt") names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  for (const std::string& name : names) seen.snapshots.emplace_back(name, dir.read("rec/" + name));
  return seen;
}

TEST(Watching, ChangesNoByteTheTerminalReceivesNorAnyOtherPartOfTheRecording) {
  const Seen watched = run(test::built_program("cpoint-demo"));
  const Seen unwatched = run(test::built_program("cpoint-demo-unwatched"));
  EXPECT_TRUE(watched.bytes == unwatched.bytes)
      << watched.bytes.size() << " bytes against " << unwatched.bytes.size();
  EXPECT_NE(watched.bytes.find("\x1bP"), std::string::npos) << "sixel pictures were shown";
  EXPECT_EQ(test::pc_events(watched.trace), unwatched.trace);
  EXPECT_NE(watched.trace, unwatched.trace) << "the lesson was watched";
  ASSERT_EQ(watched.snapshots.size(), 11u);  // the menu six times, the five pictures
  EXPECT_TRUE(watched.snapshots == unwatched.snapshots);
}

}  // namespace
