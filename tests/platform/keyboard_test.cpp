// The keyboard hands out keys and the terminal's replies apart: a reply awaited while keys arrive
// leaves the keys for getch, and a signal or the end of input during the wait is not lost.
#include "platform/pc/keyboard.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <utility>

namespace platform {
namespace {

// A key source that plays a script of reads; past its end it has nothing more (a timeout).
class ScriptedSource : public KeySource {
 public:
  using Step = std::pair<Status, std::string>;
  explicit ScriptedSource(std::deque<Step> steps) : steps_(std::move(steps)) {}
  Status read(Input input, int) override {
    if (steps_.empty()) return Status::timeout;
    auto [status, bytes] = steps_.front();
    steps_.pop_front();
    input.bytes.insert(input.bytes.end(), bytes.begin(), bytes.end());
    return status;
  }

 private:
  std::deque<Step> steps_;
};

using Status = KeySource::Status;

Keyboard keyboard_of(std::deque<ScriptedSource::Step> steps) {
  return Keyboard(std::make_unique<ScriptedSource>(std::move(steps)), [] { return 0; });
}

std::string keys(Keyboard& keyboard, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) {
    Keyboard::Result r = keyboard.wait();
    EXPECT_EQ(r.event, Keyboard::Event::key);
    out += static_cast<char>(r.code);
  }
  return out;
}

TEST(Keyboard, AnAwaitedReplyLeavesTheKeysForGetch) {
  Keyboard keyboard = keyboard_of({{Status::data,
                                    "a\x1b[?62;c"
                                    "b"},
                                   {Status::data, "c"}});
  std::optional<TerminalReply> reply = keyboard.wait_reply(100);
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->text, "?62;c");
  EXPECT_FALSE(keyboard.wait_reply(100)) << "the script has nothing more: the time is up";
  EXPECT_EQ(keys(keyboard, 3), "abc");
}

TEST(Keyboard, AtAKeyWaitRepliesComeAsRepliesAndKeysAsKeys) {
  Keyboard keyboard = keyboard_of({{Status::data,
                                    "\x1b]11;rgb:0/0/0\x07"
                                    "1"}});
  Keyboard::Result first = keyboard.wait();
  EXPECT_EQ(first.event, Keyboard::Event::reply);
  EXPECT_EQ(first.reply.kind, TerminalReply::Kind::osc);
  EXPECT_EQ(keys(keyboard, 1), "1");
}

TEST(Keyboard, ASignalOrTheEndDuringAReplyWaitIsKept) {
  Keyboard woken = keyboard_of({{Status::data, "x"}, {Status::wake, ""}});
  EXPECT_FALSE(woken.wait_reply(100));
  EXPECT_EQ(keys(woken, 1), "x");
  EXPECT_EQ(woken.wait().event, Keyboard::Event::wake);

  Keyboard ended = keyboard_of({{Status::data, "y\x1b"}, {Status::end, ""}});
  EXPECT_FALSE(ended.wait_reply(100));
  EXPECT_EQ(keys(ended, 2), "y\x1b") << "a lone Esc cut short by the end is the Esc key";
  EXPECT_EQ(ended.wait().event, Keyboard::Event::end);
  EXPECT_EQ(ended.wait().event, Keyboard::Event::end);
}

}  // namespace
}  // namespace platform
