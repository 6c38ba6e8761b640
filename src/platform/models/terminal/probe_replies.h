// What a terminal says when asked what it can show and who it is: the questions, and the meaning
// of its replies. Every number a reply gives is bounded as the kernel's window size is: a cell of
// 2 to 100 pixels, a text area that matches the window's cells. A reply that is anything else
// counts for nothing.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/models/terminal/terminal_reply.h"

namespace platform {

// The cell sizes a terminal may plausibly have, in pixels.
inline constexpr int kMinCellPx = 2;
inline constexpr int kMaxCellPx = 100;
// A sixel geometry beyond this is not a limit worth keeping.
inline constexpr int kMaxSixelGeometryPx = 65535;

// How long the answers to a batch of questions are kept from being read as keys, where a pause
// cuts one, at the most: from the questions, and again from each answer that comes, for as long
// as the terminal goes on answering. A terminal that answers nothing at all has a lone Esc typed
// meanwhile read as the Esc key at this time.
inline constexpr int kAnswersDueMs = 10'000;
// How long the status report stays due once the device attributes, asked just before it, have
// come: a terminal that answers both sends them together; st never sends the status report.
inline constexpr int kStatusAfterAttributesMs = 1000;

// Which questions to ask, in one batch. Every batch ends with the device attributes and the status
// report, which come back after the answers to the rest, in the order asked: every terminal
// answers at least one of the two (Eterm gives no device attributes, st no status report), so
// the first of them to come is the batch's end.
struct ProbeQuestions {
  bool identity = false;  // its secondary device attributes, its name and version
  bool kitty = false;     // are kitty graphics there? (printed, or taken for a title, by some)
  // kitty's query written on the second row, and the cursor's place after it asked: a terminal
  // that printed the query has moved the cursor.
  bool kitty_print_check = false;
  bool sixel_geometry = false;  // the largest sixel picture it takes
  bool pixel_sizes = false;     // the text area and the cell in pixels
  bool palette_256 = false;     // a 256-colour palette: the colour of its last entry, 255
  bool alt_mode = false;        // whether it sends Alt as Esc now (mode 1036)
  // Whether it shows UTF-8: a character of two bytes (é) written on the second row, and the
  // cursor's place after it asked: one column further is UTF-8.
  bool utf8 = false;
};

std::string probe_queries(const ProbeQuestions& questions);

// The terminals that are told apart by their names, where it matters: xterm reports how it sends
// Alt. (Those that print what they do not understand are told by prints_unknown_strings.)
enum class TerminalName { unknown, xterm, other };

// How the terminal says it sends Alt now, after the program asked for Esc.
enum class AltMode { unknown, esc, eighth_bit };

// What the terminal said of the UTF-8 character written to it.
enum class Utf8Shown { unknown, yes, no };

struct ProbeReplies {
  // The batch kitty's query, the palette and the Alt mode were asked in, counted from 1 (0: not
  // asked).
  int kitty_asked_in = 0;
  int palette_asked_in = 0;
  int alt_mode_asked_in = 0;

  bool kitty_graphics = false;  // kitty said OK to its query
  bool sixel = false;           // the device attributes list 4
  int sixel_max_width_px = 0;   // 0: not said
  int sixel_max_height_px = 0;
  int cell_width_px = 0;  // the cell size it gave; 0: not said
  int cell_height_px = 0;
  int area_cell_width_px = 0;  // its text area divided by the window's cells; 0: not said
  int area_cell_height_px = 0;
  bool palette_256 = false;  // it told the colour of palette entry 255
  TerminalName name = TerminalName::unknown;
  AltMode alt_mode = AltMode::unknown;
  Utf8Shown utf8 = Utf8Shown::unknown;
  // It prints the strings it does not understand, as its answers say who it is (zutty,
  // qterminal, PuTTY, terminology), or as it printed kitty's query.
  bool prints_unknown_strings = false;
  bool printed_kitty_query = false;  // what it printed is on the screen
  // Its answers say it is a terminal that loses keypad keys outside the keypad's application
  // mode (zutty, whose keypad sends digits then).
  bool needs_keypad_application = false;

  // The batches whose answers are all in.
  int batches_answered() const { return batches_answered_; }
  int batches_asked() const { return batches_asked_; }
  // The cell size, from what it said of it or of its text area; 0: not said.
  int cell_width() const { return cell_width_px > 0 ? cell_width_px : area_cell_width_px; }
  int cell_height() const { return cell_height_px > 0 ? cell_height_px : area_cell_height_px; }

  // A batch has been asked, its answers due until `due_until_ms`.
  void asked(const ProbeQuestions& questions, std::int64_t due_until_ms);
  // The forms of the answers still owed at `now_ms`, and until when at the latest (0: none owed).
  AnswerForms owed(std::int64_t now_ms) const;
  std::int64_t owed_until_ms(std::int64_t now_ms) const;

  // Takes in one reply at `now_ms`; the window is `cols` × `rows` cells. True when the reply
  // answered one of the questions; anything else (a reply to nobody, an echo of a question) is
  // left alone. The terminal answers in the order asked: an answer tells that the questions
  // before it that it did not answer it never will.
  bool take(const TerminalReply& reply, int cols, int rows, std::int64_t now_ms);

 private:
  enum class Question {
    secondary_attributes,
    version,
    kitty,
    kitty_printed,  // the cursor's place after kitty's query
    sixel_geometry,
    text_area,
    cell,
    palette,
    alt_mode,
    utf8,  // the cursor's place after the UTF-8 character
    attributes,
    status,
  };
  struct Owed {
    Question question;
    int batch;
    std::int64_t until_ms;
  };
  // The first question still owed that `answered` answers (the cursor's place answers either
  // question that asks it), and every one before it, taken off; none when none is owed.
  std::optional<Owed> claim(Question answered, std::int64_t now_ms);
  bool take_cursor_place(const std::vector<int>& place, std::int64_t now_ms);

  std::vector<Owed> owed_;  // in the order asked
  int batches_asked_ = 0;
  int batches_answered_ = 0;
};

}  // namespace platform
