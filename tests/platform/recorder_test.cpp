// The recording writes whole lines or nothing, and nothing at all once a write has failed: the
// recorder over a stand-in for its folder that fails when told, and over a real folder on a
// file system that fills up.
#include "platform/pc/recorder.h"

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace {

// A folder in memory whose next write fails once it has been told to.
class FailingFiles final : public platform::RecordingFiles {
 public:
  struct Written {
    std::string trace;
    std::vector<std::string> files;
    int attempts = 0;  // writes asked for, failed or not
  };
  FailingFiles(Written& written, int fail_at) : written_(written), fail_at_(fail_at) {}

  bool append_trace(std::string_view lines) override { return attempt(&written_.trace, lines); }
  bool write_new_file(const std::string& name, std::string_view bytes) override {
    std::string ignored;
    if (!attempt(&ignored, bytes)) return false;
    written_.files.push_back(name);
    return true;
  }
  const std::string& folder() const override { return name_; }

 private:
  bool attempt(std::string* into, std::string_view bytes) {
    if (++written_.attempts == fail_at_) {
      errno = ENOSPC;
      return false;
    }
    into->append(bytes);
    return true;
  }

  Written& written_;
  int fail_at_;
  std::string name_ = "rec";
};

void record_a_session(platform::Recorder& r) {
  platform::TextScreen screen(80, 25);
  for (int pass = 0; pass < 3; ++pass) {
    r.text_mode(80, 25);
    r.key(51);
    r.write_line("begin sluchai3");
    r.snapshot(screen);
  }
  r.flush();
}

// For the write that fails at each place in turn: the recording stops there, says so, and
// writes nothing after it, neither lines nor snapshots; what it wrote before is whole lines.
TEST(Recorder, WritesNothingOnceAWriteHasFailed) {
  FailingFiles::Written all;
  {
    platform::Recorder r(std::make_unique<FailingFiles>(all, 0));
    record_a_session(r);
    ASSERT_TRUE(r.complete());
  }
  for (int fail_at = 1; fail_at <= all.attempts; ++fail_at) {
    SCOPED_TRACE(fail_at);
    FailingFiles::Written written;
    platform::Recorder r(std::make_unique<FailingFiles>(written, fail_at));
    record_a_session(r);
    r.write_line("end sluchai3");
    r.flush();
    EXPECT_FALSE(r.complete());
    EXPECT_NE(r.failure().find("No space left on device"), std::string::npos) << r.failure();
    EXPECT_EQ(written.attempts, fail_at) << "a write was asked for after the failure";
    EXPECT_TRUE(written.trace.empty() || written.trace.back() == '\n') << written.trace;
    EXPECT_EQ(written.trace.find("end sluchai3"), std::string::npos);
  }
}

// On a real file system that fills up part way through the trace, the trace ends in a whole
// line: the part of the lines that did go in is taken out again.
TEST(Recorder, AFullDiskLeavesTheTraceEndingInAWholeLine) {
  if (geteuid() != 0) GTEST_SKIP() << "mounting a small disk needs root";
  test::TempDir dir;
  const std::string disk = dir.file("disk");
  std::filesystem::create_directory(disk);
  ASSERT_EQ(mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=12k"), 0) << strerror(errno);
  std::string error;
  {
    std::unique_ptr<platform::Recorder> r = platform::Recorder::open(disk + "/rec", error);
    ASSERT_NE(r, nullptr) << error;
    for (int k = 0; k < 4000 && r->complete(); ++k)
      r->write_line("cpoint 0x55ccd2822db0 setxy " + std::to_string(k) + " 200");
    r->flush();
    EXPECT_FALSE(r->complete());
  }
  std::ifstream in(disk + "/rec/trace.txt");
  std::stringstream text;
  text << in.rdbuf();
  const std::string trace = text.str();
  umount(disk.c_str());
  ASSERT_FALSE(trace.empty());
  EXPECT_EQ(trace.back(), '\n');
}

}  // namespace
