/*
 * Runs bytes through libvterm and keeps what comes out of it: a copy of the cells, the cursor and
 * screen modes, a bell count and an error text. feed() clears the error, writes the bytes, reads
 * the cells back and returns the first complaint. While libvterm parses, its callbacks reach the
 * object through the user pointer, which the constructor sets to this. For a terminal without
 * background-colour erase, feed() cuts the stream up so that erases run in the default colours.
 */
#include "support/virtual_terminal.h"

#include <vterm.h>

namespace test {
namespace {

VirtualTerminal& terminal_of(void* user) { return *static_cast<VirtualTerminal*>(user); }

int on_settermprop(VTermProp prop, VTermValue* value, void* user) {
  if (prop == VTERM_PROP_CURSORVISIBLE) terminal_of(user).set_cursor_visible(value->boolean != 0);
  if (prop == VTERM_PROP_ALTSCREEN) terminal_of(user).set_alternate(value->boolean != 0);
  return 1;
}

int on_bell(void* user) {
  terminal_of(user).ring();
  return 1;
}

// Rebuilds the sequence as text for the error message. A missing argument leaves its place empty,
// so arguments 5, missing and 7 after a "?" with command z read "?5;;7z". CSI_ARG strips the flag
// bit libvterm keeps in the same number.
int on_unknown_csi(const char* leader, const long args[], int argcount, const char* intermed,
                   char command, void* user) {
  std::string leader_text = leader ? leader : "";
  // Saving and restoring how Alt is sent is xterm's; other terminals ignore it, as this one does.
  if (leader_text == "?" && (command == 's' || command == 'r') && argcount == 1 &&
      CSI_ARG(args[0]) == 1036)
    return 1;
  std::string text = "unexpected CSI " + leader_text;
  for (int i = 0; i < argcount; ++i) {
    if (i > 0) text += ';';
    if (!CSI_ARG_IS_MISSING(args[i])) text += std::to_string(CSI_ARG(args[i]));
  }
  text += std::string(intermed ? intermed : "") + command;
  terminal_of(user).unknown(text);
  return 1;
}

int on_unknown_osc(const char* command, size_t length, void* user) {
  terminal_of(user).unknown("unexpected OSC " + std::string(command, length));
  return 1;
}

int on_unknown_dcs(const char* command, size_t length, void* user) {
  // The payload can be long, as with an image, so the message keeps its first 20 bytes.
  terminal_of(user).unknown("unexpected DCS " + std::string(command, length).substr(0, 20));
  return 1;
}

int on_unknown_escape(const char* bytes, size_t length, void* user) {
  terminal_of(user).unknown("unexpected escape " + std::string(bytes, length));
  return 1;
}

int on_unknown_control(unsigned char control, void* user) {
  terminal_of(user).unknown("unexpected control byte " + std::to_string(control));
  return 1;
}

// No damage or move callbacks are needed: read_cells() copies the whole screen after each feed.
const VTermScreenCallbacks kScreenCallbacks = {
    .damage = nullptr,
    .moverect = nullptr,
    .movecursor = nullptr,
    .settermprop = on_settermprop,
    .bell = on_bell,
    .resize = nullptr,
    .sb_pushline = nullptr,
    .sb_popline = nullptr,
};

const VTermParserCallbacks kFallbacks = {
    .text = nullptr,
    .control = on_unknown_control,
    .escape = on_unknown_escape,
    .csi = on_unknown_csi,
    .osc = on_unknown_osc,
    .dcs = on_unknown_dcs,
    .resize = nullptr,
};

VTermColor vterm_rgb(const platform::Rgb& c) {
  VTermColor color;
  vterm_color_rgb(&color, c.r, c.g, c.b);
  return color;
}

// Takes the colour by value because the conversion rewrites it in place. A palette index has to
// become RGB before the rgb fields can be read.
platform::Rgb rgb_of(const VTermScreen* screen, VTermColor color) {
  vterm_screen_convert_color_to_rgb(screen, &color);
  return platform::Rgb{color.rgb.red, color.rgb.green, color.rgb.blue};
}

// The PC orders colour bits blue, green, red; ANSI orders them red, green, blue.
int pc_color_of_ansi(int ansi) {
  // Bits 0 and 2 change places; green (2) and bright (8) stay. ANSI red 1 becomes 4, ANSI 3
  // becomes 6, and bright red 9 becomes 12.
  return (ansi & 8) | ((ansi & 1) << 2) | (ansi & 2) | ((ansi & 4) >> 2);
}

}  // namespace

VirtualTerminal::VirtualTerminal(int cols, int rows, Kind kind)
    : kind_(kind), vterm_(vterm_new(rows, cols)), cells_(cols, rows) {
  vterm_set_utf8(vterm_, 1);
  VTermState* state = vterm_obtain_state(vterm_);
  VTermColor own_fg = vterm_rgb(kOwnForeground);
  VTermColor own_bg = vterm_rgb(kOwnBackground);
  vterm_state_set_default_colors(state, &own_fg, &own_bg);
  for (int ansi = 0; ansi < 16; ++ansi) {
    VTermColor color =
        vterm_rgb(platform::kTextModeColors[static_cast<std::size_t>(pc_color_of_ansi(ansi))]);
    vterm_state_set_palette_color(state, ansi, &color);
  }
  screen_ = vterm_obtain_screen(vterm_);
  // libvterm holds on to this pointer, so the object must stay where it is; its copying is
  // deleted.
  vterm_screen_set_callbacks(screen_, &kScreenCallbacks, this);
  vterm_screen_set_unrecognised_fallbacks(screen_, &kFallbacks, this);
  vterm_screen_enable_altscreen(screen_, kind.alternate_screen ? 1 : 0);
  vterm_screen_reset(screen_, 1);
  // Fills the grid now, so that screen() is right even before the first feed().
  read_cells();
}

// The state and screen layers belong to the VTerm and go with it.
VirtualTerminal::~VirtualTerminal() { vterm_free(vterm_); }

void VirtualTerminal::write(std::string_view bytes) {
  vterm_input_write(vterm_, bytes.data(), bytes.size());
}

// A terminal without background-colour erase: the erased cells take its own colours, and the pen
// is as it was.
void VirtualTerminal::erase_in_own_colors(std::string_view erase) {
  // Sets only the colours to default; the replay below brings back those the program had chosen.
  // With nothing recorded, the pen is already in the default colours.
  write("\x1b[39;49m");
  write(erase);
  for (const std::string& sgr : pen_since_reset_) write(sgr);
}

std::string VirtualTerminal::feed(std::string_view bytes) {
  error_.clear();
  if (kind_.background_color_erase) {
    write(bytes);
  } else {
    // Erases and pen changes are picked out of the stream; everything else goes through as it is.
    std::size_t done = 0;
    // done marks the first byte not yet written. For "ab", ESC [ K, "cd", the loop writes "ab",
    // erases, sets done to 5, and the last write sends "cd".
    for (std::size_t i = 0; i + 1 < bytes.size(); ++i) {
      if (bytes[i] != '\x1b' || bytes[i + 1] != '[') continue;
      std::size_t end = i + 2;
      while (end < bytes.size() && (bytes[end] < 0x40 || bytes[end] > 0x7E)) ++end;
      if (end >= bytes.size()) break;
      std::string_view sequence = bytes.substr(i, end + 1 - i);
      // Drops ESC, [ and the final byte: a 7-byte ESC [ 0;31m leaves "0;31", and the shortest, ESC
      // [ m, leaves nothing.
      std::string_view params = sequence.substr(2, sequence.size() - 3);
      char final_byte = bytes[end];
      // The text before the sequence must go first, or it would be drawn with the wrong pen or
      // wiped by the erase.
      write(bytes.substr(done, i - done));
      if (final_byte == 'J' || final_byte == 'K' || final_byte == 'X') {
        erase_in_own_colors(sequence);
      } else {
        if (final_byte == 'm') {
          if (params.empty() || params == "0" || params.starts_with("0;")) pen_since_reset_.clear();
          // The resetting sequence is recorded too, since it can set colours after its 0.
          pen_since_reset_.emplace_back(sequence);
        }
        write(sequence);
      }
      done = end + 1;
      i = end;
    }
    write(bytes.substr(done));
  }
  read_cells();
  return error_;
}

void VirtualTerminal::read_cells() {
  for (int r = 0; r < cells_.rows(); ++r) {
    for (int c = 0; c < cells_.cols(); ++c) {
      VTermScreenCell cell;
      vterm_screen_get_cell(screen_, VTermPos{r, c}, &cell);
      // libvterm marks an empty cell with 0; the grid shows it as a space.
      char32_t glyph = cell.chars[0] == 0 ? U' ' : static_cast<char32_t>(cell.chars[0]);
      cells_.at(c, r) = platform::Cell{glyph, rgb_of(screen_, cell.fg), rgb_of(screen_, cell.bg),
                                       cell.attrs.blink != 0};
    }
  }
}

int VirtualTerminal::cursor_col() const {
  VTermPos pos;
  vterm_state_get_cursorpos(vterm_obtain_state(vterm_), &pos);
  return pos.col;
}

int VirtualTerminal::cursor_row() const {
  VTermPos pos;
  vterm_state_get_cursorpos(vterm_obtain_state(vterm_), &pos);
  return pos.row;
}

}  // namespace test
