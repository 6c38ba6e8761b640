// How the terminal draws text and sends keys, from what it declares of itself: the TERM and
// COLORTERM variables, TERM's terminfo entry, the locale's character set, and the variables a
// multiplexer and the terminal around it leave.
#pragma once

#include <string>
#include <string_view>

#include "platform/models/terminal/input_form.h"
#include "platform/models/terminal/sgr.h"
#include "platform/models/terminal/terminfo_entry.h"

namespace platform {

// The characters the terminal shows: what may be written to it.
enum class Charset {
  utf8,    // all of Unicode, as UTF-8
  latin1,  // ISO 8859-1, a byte a character
  ascii,   // only the 95 printable characters of ASCII: any other set of eight bits
};

struct TerminalTraits {
  ColorMode colors = ColorMode::ansi16;
  // Erasing paints the cells in the pen's background. Without it they take the terminal's own
  // background, which may be any colour, so coloured blanks have to be written one by one.
  bool background_color_erase = true;
  // The Linux console: it prints what it does not understand, so it is asked only what it passes
  // over, and told none of the modes of xterm's family.
  bool linux_console = false;
  // It prints the strings it does not understand (the Linux console, rxvt, Eterm), kitty's query
  // among them.
  bool prints_unknown_strings = false;
  Charset charset = Charset::utf8;
  // How what is typed comes: the locale's character set, and Alt.
  InputForm input{};
  // Inside tmux or GNU screen: what the program asks is answered by the multiplexer, and a
  // string it does not know (kitty's query among them) becomes a window's title there.
  bool multiplexer = false;
  // TERM names kitty: kitty's query can be sent at once, before the terminal has said who it is.
  bool term_is_kitty = false;
  // TERM names mlterm, which reports how it sends Alt (and prints no question it does not know).
  bool reports_alt_mode = false;
  // Keypad transmit on and off (terminfo's smkx and rmkx), without their delays; empty when the
  // entry has none, or something no terminal sends for them. The keypad's application mode in
  // them (ESC = and ESC >) only where the terminal needs it, as keypad_application says.
  std::string keypad_on{};
  std::string keypad_off{};
  // The terminal loses keypad keys unless its keypad is in application mode: st sends Delete as
  // CSI P and Insert as CSI 4 h, mlterm nothing for the keypad's Delete, zutty digits for the
  // keypad's arrows. Elsewhere the mode does harm (PuTTY's Num Lock becomes F1, its / * - F2 to
  // F4) or nothing.
  bool keypad_application = false;
  // It erases a number of cells from the cursor on (ECH), in the pen's background where erases
  // paint in colour.
  bool erase_characters = true;
  bool operator==(const TerminalTraits&) const = default;
};

// What the process's environment says of the terminal.
struct TerminalEnvironment {
  std::string_view colorterm{};
  std::string_view term{};
  // The locale's character set, as nl_langinfo(CODESET) names it ("UTF-8", "ISO-8859-1",
  // "ANSI_X3.4-1968").
  std::string_view codeset = "UTF-8";
  bool multiplexer_variables = false;  // TMUX or STY is set
  // XTERM_VERSION or MLTERM is set: the terminal the multiplexer runs in sends Alt with the eighth
  // bit as it comes, and no request of the program's reaches it through the multiplexer.
  bool outer_terminal_sets_eighth_bit = false;
};

TerminalTraits terminal_traits(const TerminalEnvironment& environment, const TerminfoEntry& entry);
// The same in a UTF-8 locale, outside any multiplexer.
TerminalTraits terminal_traits(std::string_view colorterm, std::string_view term,
                               const TerminfoEntry& entry);

// The keypad's application mode, on and off (DECKPAM and DECKPNM).
inline constexpr char kKeypadApplication[] = "\x1b=";
inline constexpr char kKeypadNumeric[] = "\x1b>";
// The keypad's application mode added to keypad transmit, for a terminal that has said it needs
// it.
void use_keypad_application(TerminalTraits& traits);

// Sixteen colours by its description, yet many such terminals have 256 (xterm says TERM=xterm):
// worth asking, except the Linux console, which is asked nothing.
bool worth_asking_for_256_colors(const TerminalTraits& traits);

// Empty when a terminal of this kind can show the PC's screen; else one line that says why not.
std::string why_terminal_cannot_show(std::string_view term, const TerminfoEntry& entry);

}  // namespace platform
