// The keyboard of the PC: key codes one at a time, from a key source: a terminal's bytes through
// the key decoder, or a surface's key events through the PC's keyboard buffer. The terminal's
// replies come with the bytes and are handed out apart from the keys.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "platform/models/keys/key_decoder.h"
#include "platform/models/keys/key_events.h"
#include "platform/models/terminal/terminal_reply.h"
#include "platform/pc/clock.h"
#include "platform/pc/key_source.h"

namespace platform {

class Keyboard : public ReplyReader {
 public:
  enum class Event { key, reply, wake, end };
  struct Result {
    Event event = Event::end;
    std::uint8_t code = 0;  // a key's code
    TerminalReply reply;    // a reply of the terminal
  };

  explicit Keyboard(std::unique_ptr<KeySource> source, Clock clock = steady_now_ms);

  // The next key code or reply of the terminal; waits for one. Returns early for a signal event.
  Result wait();
  std::optional<TerminalReply> wait_reply(int timeout_ms) override;
  void answers_due(const AnswerForms& forms, int within_ms) override;
  void read_keys_as(const InputForm& form) override { decoder_.read_as(form); }

 private:
  enum class Read { data, pause_over, deadline, wake, end };
  // One read from the source, waiting no longer than the decoder's pause and `deadline_ms`.
  Read read_once(std::optional<std::int64_t> deadline_ms);

  std::unique_ptr<KeySource> source_;
  Clock clock_;
  KeyDecoder decoder_;
  static constexpr std::size_t kReadBytes = 4096;  // as many as a read takes, at most
  std::vector<std::uint8_t> buffer_;               // the bytes of one read
  KeyEvents key_events_;                           // a surface's keys, in the PC's keyboard buffer
  bool wake_pending_ = false;                      // a signal event came while a reply was awaited
  bool ended_ = false;                             // no byte can ever come again
};

}  // namespace platform
