/*
 * Sets up a machine with scripted keys, installs it as the current one, and reads its recording
 * back as lines. The constructor prepares the folder and the driver file before installing, and
 * the destructor puts a bare machine in its place.
 */
#include "support/pc.h"

#include <sstream>

namespace test {

// dir_ is declared before cd_, so the folder exists when its path is used here, and cd_ is
// destroyed first.
Pc::Pc(PcOptions options) : cd_(dir_.path()) {
  if (options.driver_file) dir_.put_driver_file();
  platform::Machine::Hardware hardware;
  hardware.adapter = options.adapter;
  hardware.keys = std::make_unique<ScriptKeys>(std::move(options.keys), std::move(options.on_wait));
  if (options.record) {
    std::string error;
    hardware.recorder = platform::Recorder::open(dir_.file("rec"), error);
  }
  platform::Machine::install(std::make_unique<platform::Machine>(std::move(hardware)));
}

Pc::~Pc() {
  // An empty PC in its place, so that nothing of this test's outlives its folder.
  platform::Machine::Hardware hardware;
  hardware.keys = std::make_unique<ScriptKeys>(std::vector<std::string>{});
  platform::Machine::install(std::make_unique<platform::Machine>(std::move(hardware)));
}

std::vector<std::string> Pc::trace() {
  // Events may still be buffered, so they are flushed before the file is read; without a recorder
  // there is nothing to flush.
  if (platform::Recorder* recorder = machine().recorder()) recorder->flush();
  std::istringstream in(dir_.read("rec/trace.txt"));
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::vector<std::string> Pc::trace(const std::string& kind) {
  std::vector<std::string> lines;
  for (const std::string& line : trace())
    if (line.rfind(kind + " ", 0) == 0) lines.push_back(line);
  return lines;
}

}  // namespace test
