#include "platform/linux/terminal/terminal_give_back.h"

#include "platform/linux/terminal/signals.h"

namespace platform {
namespace {

// The terminal's own pen and a visible cursor, for the shell after the program.
constexpr char kTextRestore[] = "\x1b[0m\x1b[?25h";
// Alt sent as Esc and then the key (xterm's mode 1036; some terminals set the eighth bit instead),
// with the terminal's own setting saved first and put back at the end.
constexpr char kTakeAltKeys[] = "\x1b[?1036s\x1b[?1036h";
constexpr char kGiveAltKeysBack[] = "\x1b[?1036r";

}  // namespace

// The Linux console is told none of the modes of xterm's family: it would print them. Keypad
// transmit is the terminal's own, as its terminfo entry says (nothing for some): with xterm's
// form, Eterm would send its arrows without their Shift and Ctrl.
TerminalGiveBack::TerminalGiveBack(const TerminalTraits& traits)
    : take_((traits.linux_console ? "" : kTakeAltKeys) + traits.keypad_on),
      give_back_(std::string(kTextRestore) + (traits.linux_console ? "" : kGiveAltKeysBack) +
                 traits.keypad_off) {}

void TerminalGiveBack::prepare_for_signals(bool in_graphics,
                                           std::string_view remove_picture) const {
  std::string bytes;
  if (in_graphics) {
    bytes += remove_picture;
    bytes += kLeaveGraphics;
  }
  bytes += give_back_;  // last: the pen that leaving the alternate screen brought back is reset
  signals::set_restore_bytes(bytes);
}

}  // namespace platform
