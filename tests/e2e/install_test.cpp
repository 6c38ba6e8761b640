// The installed program: `cmake --install` into a fresh prefix, then the program started from
// another folder, as a user would, finds its driver and keeps the user's recording folder where
// the user meant it.
#include <gtest/gtest.h>

#include <filesystem>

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
  EXPECT_TRUE(fs::exists(prefix.path() / "share/man/man1/cpoint-demo.1"));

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

}  // namespace
