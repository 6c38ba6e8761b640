// An in-process PC for tests: no display, a scripted keyboard, a driver file in a folder of the
// test's own as the current directory, and a recording there.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/pc/machine.h"
#include "support/script_keys.h"
#include "support/temp_dir.h"

namespace test {

struct PcOptions {
  platform::AdapterKind adapter = platform::AdapterKind::vga;
  std::vector<std::string> keys{};
  ScriptKeys::WaitHook on_wait{};
  bool driver_file = true;
  bool record = true;
};

class Pc {
 public:
  explicit Pc(PcOptions options = {});
  ~Pc();

  platform::Machine& machine() { return platform::Machine::current(); }
  const TempDir& dir() const { return dir_; }
  // The recording so far, one event a line.
  std::vector<std::string> trace();
  // Only the lines that start with `kind` ("pixel", "key", ...).
  std::vector<std::string> trace(const std::string& kind);

 private:
  TempDir dir_;
  ChangeDirectory cd_;
};

}  // namespace test
