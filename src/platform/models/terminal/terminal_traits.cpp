#include "platform/models/terminal/terminal_traits.h"

#include "platform/models/text/printable.h"

namespace platform {
namespace {

constexpr int kDirectColors = 1 << 24;

// Kinds of terminal whose erase paints in the default colours, for when terminfo does not know
// the name: GNU screen (unless its entry says -bce) and tmux, whose entries leave bce out.
bool known_to_lack_bce(std::string_view term) {
  if (term.starts_with("screen")) return !term.ends_with("-bce");
  return term.starts_with("tmux");
}

}  // namespace

TerminalTraits terminal_traits(std::string_view colorterm, std::string_view term,
                               const TerminfoEntry& entry) {
  TerminalTraits traits;
  if (colorterm == "truecolor" || colorterm == "24bit") {
    traits.colors = ColorMode::truecolor;
  } else if (entry.found) {
    traits.colors = entry.colors >= kDirectColors ? ColorMode::truecolor
                    : entry.colors >= 256         ? ColorMode::palette256
                                                  : ColorMode::ansi16;
  } else {
    traits.colors = term.ends_with("256color") ? ColorMode::palette256 : ColorMode::ansi16;
  }
  traits.background_color_erase =
      entry.found ? entry.background_color_erase : !known_to_lack_bce(term);
  traits.linux_console = term == "linux" || term.starts_with("linux-");
  traits.prints_unknown_strings = traits.linux_console || term.starts_with("rxvt");
  return traits;
}

bool worth_asking_for_256_colors(const TerminalTraits& traits) {
  return traits.colors == ColorMode::ansi16 && !traits.linux_console;
}

std::string why_terminal_cannot_show(std::string_view term, const TerminfoEntry& entry) {
  const std::string tail =
      ", so it cannot show the PC's screen (CPOINT_DISPLAY=none runs the "
      "program without a screen)";
  if (term.empty()) return "TERM is not set: the kind of terminal is unknown" + tail;
  const std::string which = "the terminal (TERM=" + messages::printable(term) + ")";
  if (entry.found && entry.hardcopy) return which + " prints on paper" + tail;
  if (term == "dumb" || (entry.found && !entry.cursor_addressing))
    return which + " cannot place its cursor" + tail;
  return "";
}

}  // namespace platform
