// The installed program: `cmake --install` into a fresh prefix, then the program started from
// another folder, as a user would, finds its driver and keeps the user's recording folder where
// the user meant it; and its manual, as man shows it.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "lesson/lesson_trace.h"
#include "support/process.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

TEST(Install, TheInstalledProgramRunsFromAnyFolder) {
  test::TempDir prefix;
  test::ProcessOptions install;
  install.argv = {CPOINT_CMAKE, "--install", CPOINT_BUILD_DIR, "--prefix", prefix.path()};
  test::ProcessResult installed = test::run_process(install);
  ASSERT_EQ(installed.exit_code, 0) << installed.out << installed.err;
  const fs::path launcher = prefix.path() / "bin/cpoint-demo";
  EXPECT_TRUE(fs::exists(prefix.path() / "share/man/man1/cpoint-demo.1.gz"));

  test::TempDir elsewhere;  // the user's folder, which holds no driver
  fs::create_directory(elsewhere.path() / "links");
  fs::create_symlink(launcher, elsewhere.path() / "links/cpoint-demo");
  struct Case {
    const char* name;
    std::vector<std::string> argv;
    std::string record;     // CPOINT_RECORD as given
    std::string record_at;  // where the recording must be, in the user's folder
  } cases[] = {
      {"by_its_path", {launcher.string()}, "rec", "rec"},
      {"through_a_link", {elsewhere.file("links/cpoint-demo")}, elsewhere.file("abs"), "abs"},
      {"by_name_on_the_path", {"/bin/sh", "-c", "cpoint-demo"}, "named", "named"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::ProcessOptions run;
    run.argv = c.argv;
    run.cwd = elsewhere.path();
    run.env = {{"CPOINT_DISPLAY", "none"},
               {"CPOINT_RECORD", c.record},
               {"PATH", (prefix.path() / "bin").string() + ":/usr/bin:/bin"}};
    run.input = "3x6";
    test::ProcessResult r = test::run_process(run);
    EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
    EXPECT_EQ(r.err, "");
    // Graphics mode started, so the driver was found, and the picture was drawn.
    std::string trace = test::pc_events(elsewhere.read(c.record_at + "/trace.txt"));
    EXPECT_NE(trace.find("key 51\ngraphics 640 480\nbkcolor 6\n"), std::string::npos) << trace;
    EXPECT_NE(trace.find("pixel 390 290 2\nkey 120\n"), std::string::npos) << trace;
  }
}

// A section of a page that man rendered: from its heading to the next one, its lines joined,
// one space between words.
std::string section(const std::string& page, const std::string& heading) {
  std::istringstream in(page);
  std::string text;
  bool inside = false;
  for (std::string line; std::getline(in, line);) {
    const bool is_heading = !line.empty() && line[0] != ' ';
    if (is_heading) inside = line == heading;
    if (inside && !is_heading) {
      const std::size_t start = line.find_first_not_of(' ');
      if (start != std::string::npos) text += line.substr(start) + ' ';
    }
  }
  // A tag and its paragraph stand apart by more than one space.
  std::string words;
  for (char c : text)
    if (c != ' ' || words.empty() || words.back() != ' ') words += c;
  return words;
}

// The installed manual, as man shows it: it renders without a warning, and it describes each
// way the program shows the PC (the terminal, the window, the page), its settings and every
// exit status, closing the window among them.
TEST(Install, TheManualDescribesTheTerminalTheWindowAndThePage) {
  test::TempDir prefix;
  test::ProcessOptions install;
  install.argv = {CPOINT_CMAKE, "--install", CPOINT_BUILD_DIR, "--prefix", prefix.path()};
  ASSERT_EQ(test::run_process(install).exit_code, 0);
  test::ProcessOptions man;
  // No hyphenation and no justification, so that phrases read as written.
  man.argv = {"/usr/bin/man", "--warnings", "--nh",
              "--nj",         "-l",         prefix.file("share/man/man1/cpoint-demo.1.gz")};
  man.env = {{"MANWIDTH", "100"}, {"LC_ALL", "C.UTF-8"}, {"MANPAGER", "cat"}};
  const test::ProcessResult shown = test::run_process(man);
  ASSERT_EQ(shown.exit_code, 0) << shown.err;
  EXPECT_EQ(shown.err, "") << "groff's warnings";

  const std::string description = section(shown.out, "DESCRIPTION");
  for (const char* way : {"in the terminal", "in a window of its own", "on a web page"})
    EXPECT_NE(description.find(way), std::string::npos) << way;
  const std::string window = section(shown.out, "THE WINDOW");
  for (const char* told :
       {"largest whole scale", "smaller than the picture", "no point is lost", "double click",
        "maximise", "German", "French", "Closing the window", "status 2",
        "the keyboard's input has ended", "destroys the window", "display goes away"})
    EXPECT_NE(window.find(told), std::string::npos) << told;
  EXPECT_NE(section(shown.out, "THE WEB PAGE").find("teacher's view"), std::string::npos);
  const std::string environment = section(shown.out, "ENVIRONMENT");
  for (const char* setting :
       {"CPOINT_DISPLAY", "CPOINT_ADAPTER", "CPOINT_GRAPHICS", "CPOINT_RECORD", "TERM"})
    EXPECT_NE(environment.find(setting), std::string::npos) << setting;
  const std::string statuses = section(shown.out, "EXIT STATUS");
  for (const char* status :
       {"0 The program was left through item 6", "1 Graphics mode", "2 A setting",
        "the window was closed", "3 The program would", "128 + n"})
    EXPECT_NE(statuses.find(status), std::string::npos) << status << " in: " << statuses;
  // Every way a start is refused with status 2.
  for (const char* refused :
       {"an argument it does not know", "already holds a recording", "trace.txt could not be made",
        "there is no terminal", "cannot place its cursor", "prints on paper", "none opens",
        "SDL2 not installed", "not memory enough", "end of file", "hung up"})
    EXPECT_NE(statuses.find(refused), std::string::npos) << refused << " in: " << statuses;
  // The recording, line by line: the PC's, and the lesson's storage with what is not a value.
  const std::string recording = section(shown.out, "RECORDING");
  for (const char* line : {"text cols rows",
                           "graphics width height",
                           "error code",
                           "bkcolor colour",
                           "pixel x y colour",
                           "key code",
                           "begin name, end name",
                           "variable name type address size",
                           "line file number",
                           "holds name value",
                           "holds name unset",
                           "new bytes address",
                           "cpoint address member arguments",
                           "members address x y color",
                           "unset for a member",
                           "delete address",
                           "mistake kind address",
                           "leak",
                           "double-delete",
                           "wrong-delete",
                           "deleted-object",
                           "not-from-new",
                           "unwatched cause"})
    EXPECT_NE(recording.find(line), std::string::npos) << line;
  EXPECT_NE(section(shown.out, "SEE ALSO").find("terminfo(5)"), std::string::npos);
  EXPECT_NE(section(shown.out, "OPTIONS").find("--window"), std::string::npos);
  // Its foot: the project's version and the day it was made.
  EXPECT_NE(shown.out.find("cpoint-demo " CPOINT_VERSION " "), std::string::npos);
  EXPECT_NE(shown.out.find(" " CPOINT_RELEASE_DATE " "), std::string::npos);
}

}  // namespace
