// A keyboard for in-process tests: the keys of a script, one chunk per wait, then the end of
// input. A chunk is delivered as one read, so "\x1b[A" is the Up key and a lone "\x1b" is Esc.
#pragma once

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "platform/key_source.h"

namespace test {

class ScriptKeys : public platform::KeySource {
 public:
  using WaitHook = std::function<void()>;

  explicit ScriptKeys(std::vector<std::string> chunks, WaitHook on_wait = {})
      : chunks_(chunks.begin(), chunks.end()), on_wait_(std::move(on_wait)) {}

  Status read(std::vector<std::uint8_t>& out, int timeout_ms) override {
    // A decoder waiting out a pause gets its pause; the script never types in the middle of one.
    if (timeout_ms >= 0) return Status::timeout;
    if (on_wait_) on_wait_();
    if (chunks_.empty()) return Status::end;
    out.insert(out.end(), chunks_.front().begin(), chunks_.front().end());
    chunks_.pop_front();
    return Status::data;
  }

 private:
  std::deque<std::string> chunks_;
  WaitHook on_wait_;
};

}  // namespace test
