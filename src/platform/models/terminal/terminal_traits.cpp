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

bool same_letters(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const auto lower = [](char c) {
      return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

Charset charset_of(std::string_view codeset) {
  if (same_letters(codeset, "UTF-8") || same_letters(codeset, "utf8")) return Charset::utf8;
  if (same_letters(codeset, "ISO-8859-1") || same_letters(codeset, "ISO8859-1"))
    return Charset::latin1;
  return Charset::ascii;
}

// A capability's string as it goes to the terminal: its delays ("$<5>", "$<2*/>") left out. Bytes
// no terminal sends for a mode (other controls, eight-bit bytes), or a string longer than any
// mode's, make it nothing: an entry of the user's own may hold anything.
std::string mode_string(std::string_view capability) {
  constexpr std::size_t kMaxModeBytes = 32;
  std::string out;
  for (std::size_t i = 0; i < capability.size(); ++i) {
    const char c = capability[i];
    if (c == '$' && i + 1 < capability.size() && capability[i + 1] == '<') {
      const std::size_t end = capability.find('>', i);
      if (end == std::string_view::npos) return "";
      i = end;
      continue;
    }
    if (c != '\x1b' && (c < 0x20 || c > 0x7E)) return "";
    out += c;
  }
  return out.size() <= kMaxModeBytes ? out : "";
}

// `mode` without `part` wherever it is in it.
std::string without(std::string mode, std::string_view part) {
  for (std::size_t at; (at = mode.find(part)) != std::string::npos;) mode.erase(at, part.size());
  return mode;
}

// Kinds of terminal known by TERM to lose keypad keys outside the keypad's application mode.
bool needs_keypad_application(std::string_view term) {
  return term.starts_with("st-") || term == "st" || term.starts_with("mlterm");
}

}  // namespace

TerminalTraits terminal_traits(std::string_view colorterm, std::string_view term,
                               const TerminfoEntry& entry) {
  return terminal_traits(TerminalEnvironment{.colorterm = colorterm, .term = term}, entry);
}

TerminalTraits terminal_traits(const TerminalEnvironment& environment, const TerminfoEntry& entry) {
  const std::string_view colorterm = environment.colorterm;
  const std::string_view term = environment.term;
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
  traits.erase_characters = entry.found ? entry.erase_characters : true;
  traits.linux_console = term == "linux" || term.starts_with("linux-");
  // Eterm shows ISO 8859-1 whatever the locale, and says so only by its name.
  const bool eterm = term.starts_with("Eterm") || term.starts_with("eterm");
  traits.prints_unknown_strings = traits.linux_console || term.starts_with("rxvt") || eterm;
  traits.charset = charset_of(environment.codeset);
  if (eterm && traits.charset == Charset::utf8) traits.charset = Charset::latin1;
  traits.multiplexer =
      environment.multiplexer_variables || term.starts_with("screen") || term.starts_with("tmux");
  // What is typed comes in the locale's set, Eterm's too. Alt comes with the eighth bit only
  // from a multiplexer whose own terminal sends it so: the program's request for Esc stops at
  // the multiplexer.
  traits.input.utf8 = charset_of(environment.codeset) == Charset::utf8;
  traits.input.eighth_bit_alt = traits.multiplexer && environment.outer_terminal_sets_eighth_bit;
  traits.term_is_kitty = term == "xterm-kitty";
  traits.reports_alt_mode = term.starts_with("mlterm");
  traits.keypad_on = without(mode_string(entry.keypad_on), kKeypadApplication);
  traits.keypad_off = without(mode_string(entry.keypad_off), kKeypadNumeric);
  if (traits.keypad_on.empty() != traits.keypad_off.empty())
    traits.keypad_on = traits.keypad_off = "";  // one without the other: neither
  if (needs_keypad_application(term)) use_keypad_application(traits);
  return traits;
}

void use_keypad_application(TerminalTraits& traits) {
  if (traits.keypad_application) return;
  traits.keypad_application = true;
  traits.keypad_on += kKeypadApplication;
  traits.keypad_off += kKeypadNumeric;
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
