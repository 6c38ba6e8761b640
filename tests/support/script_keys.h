// A keyboard for in-process tests: the keys of a script, one chunk per wait, then the end of
// input. A chunk is delivered as one read, so "\x1b[A" is the Up key and a lone "\x1b" is Esc.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/pc/key_source.h"

namespace test {

class ScriptKeys : public platform::KeySource {
 public:
  using WaitHook = std::function<void()>;

  explicit ScriptKeys(std::vector<std::string> chunks, WaitHook on_wait = {})
      : chunks_(std::move(chunks)), on_wait_(std::move(on_wait)) {}

  Status read(Input input, int timeout_ms) override {
    // A decoder waiting out a pause gets its pause; the script never types in the middle of one.
    if (timeout_ms >= 0) return Status::timeout;
    if (on_wait_) on_wait_();
    if (next_ == chunks_.size()) return Status::end;
    const std::string& chunk = chunks_[next_++];
    input.bytes.insert(input.bytes.end(), chunk.begin(), chunk.end());
    return Status::data;
  }

 private:
  // Kept whole to the end, so that a test counting the heap does not see the script shrink.
  std::vector<std::string> chunks_;
  std::size_t next_ = 0;
  WaitHook on_wait_;
};

}  // namespace test
