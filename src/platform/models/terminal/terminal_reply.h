// What a terminal sends that is not a key: its answers to questions (device attributes, sizes,
// graphics support) and the strings it sends of its own accord. The key decoder picks them out of
// the input; whoever asked reads them from the keyboard.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "platform/models/terminal/input_form.h"

namespace platform {

struct TerminalReply {
  enum class Kind {
    csi,  // a control sequence that names no key: ESC [ or 0x9B, parameters, a final byte
    osc,  // operating system command: ESC ] or 0x9D ... BEL or ST
    dcs,  // device control string: ESC P or 0x90 ... ST
    sos,  // start of string: ESC X or 0x98 ... ST
    pm,   // privacy message: ESC ^ or 0x9E ... ST
    apc,  // application program command: ESC _ or 0x9F ... ST (kitty's graphics replies)
  };
  // Longer replies are still consumed whole; what is kept of them is marked cut.
  static constexpr std::size_t kMaxTextBytes = 256;

  Kind kind = Kind::csi;
  // For a control sequence its parameters, intermediates and final byte ("?62;4c"); for a string
  // what lies between the introducer and the terminator.
  std::string text;
  bool cut = false;  // the reply was longer than kMaxTextBytes: text holds its beginning

  bool operator==(const TerminalReply&) const = default;
};

// The forms of the answers a terminal still owes: while one is due, a pause that cuts it (a slow
// link cuts anywhere) does not make its bytes keys, and what no answer due can go on with is a
// key.
struct AnswerForms {
  bool private_csi = false;    // CSI ? ...: the device attributes (c), the sixel geometry (S), a
                               // mode ($ y)
  bool secondary_csi = false;  // CSI > ... c: the secondary device attributes
  bool status = false;         // CSI 0 n: the status report
  bool window = false;         // CSI 4 ; ... t and CSI 6 ; ... t: the pixel sizes
  bool cursor = false;         // CSI 2 ; ... R: the cursor's place, always asked on the second row
  bool dcs = false;            // DCS > | ... ST: the name and version
  bool osc = false;            // OSC 4 ; ...: a palette entry's colour
  bool apc = false;            // APC G ...: kitty graphics
  bool any() const {
    return private_csi || secondary_csi || status || window || cursor || dcs || osc || apc;
  }
  bool any_csi() const { return private_csi || secondary_csi || status || window || cursor; }
  bool operator==(const AnswerForms&) const = default;
};

// Where the terminal's replies are read (the keyboard, which reads everything the terminal sends),
// and what it must know of the terminal to read them and its keys right.
class ReplyReader {
 public:
  virtual ~ReplyReader() = default;
  // The next reply, waiting up to `timeout_ms` for it; none when the time has passed, the input
  // has ended or a signal event wants handling. Keys that arrive meanwhile wait for getch.
  virtual std::optional<TerminalReply> wait_reply(int timeout_ms) = 0;
  // The terminal owes answers of these forms, for `within_ms` from now at the most (none, or 0:
  // it owes none): a pause in the middle of one, as a slow link makes, does not end it meanwhile.
  virtual void answers_due(const AnswerForms& forms, int within_ms) = 0;
  // How the terminal sends characters and Alt, as far as it is known.
  virtual void read_keys_as(const InputForm& form) = 0;
};

// Whoever asks the terminal questions (the display on a terminal): it hears the answers, which
// come through the keyboard as every byte from the terminal does.
class ReplyListener {
 public:
  virtual ~ReplyListener() = default;
  // Once, before anything is shown: where the answers are read when one must be waited for.
  virtual void listen(ReplyReader& replies) = 0;
  // A reply that came at a key wait: a late answer, or one nobody asked for. True when it
  // changes how the screen is shown, which is then shown again.
  virtual bool take_reply(const TerminalReply& reply) = 0;
};

}  // namespace platform
