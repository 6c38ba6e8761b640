// When graphics mode cannot start: the real program, run without a terminal, reports on
// standard output, waits for a key and ends with status 1.
#include <gtest/gtest.h>

#include "lesson/lesson_trace.h"
#include "platform/models/driver/driver_file.h"
#include "support/process.h"
#include "support/temp_dir.h"

namespace {

TEST(GraphFailure, ReportsTheLibrarysTextWaitsForAKeyAndEndsWithStatusOne) {
  struct Case {
    const char* name;
    std::function<void(const test::TempDir&)> make;
    std::string adapter;
    std::string text;
  } cases[] = {
      {"missing", [](const test::TempDir&) {}, "vga", "Device driver file not found (EGAVGA.BGI)"},
      {"empty", [](const test::TempDir& d) { d.write("EGAVGA.BGI", std::string()); }, "vga",
       "Invalid device driver file (EGAVGA.BGI)"},
      {"other_family",
       [](const test::TempDir& d) {
         platform::DriverContents c = platform::standard_egavga_driver();
         c.family = "IBM8514";
         d.write("EGAVGA.BGI", platform::encode_driver_file(c));
       },
       "ega", "Invalid device driver file (EGAVGA.BGI)"},
      {"no_adapter", [](const test::TempDir& d) { d.put_driver_file(); }, "none",
       "Graphics hardware not detected"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempDir dir;
    c.make(dir);
    test::ProcessOptions options;
    options.argv = {test::built_program("cpoint-demo")};
    options.cwd = dir.path();
    options.env = {{"CPOINT_DISPLAY", "none"},
                   {"CPOINT_ADAPTER", c.adapter},
                   {"CPOINT_RECORD", dir.file("rec")}};
    options.input = "3x6";
    test::ProcessResult r = test::run_process(options);
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.out, "Graphics error: " + c.text + "\nPress any key to halt:");
    EXPECT_EQ(r.err, "");
    // The key at the prompt was read, and nothing was drawn: no background was set.
    std::string trace = test::pc_events(dir.read("rec/trace.txt"));
    EXPECT_NE(trace.find("key 51\nerror "), std::string::npos) << trace;
    EXPECT_TRUE(trace.ends_with("key 120\n")) << trace;
    EXPECT_EQ(trace.find("bkcolor"), std::string::npos) << trace;
  }
}

}  // namespace
