// What a terminal says when asked what it can show: the replies picked out of its input.
#pragma once

#include <cstdint>
#include <vector>

namespace platform {

// The questions, in the order asked: kitty graphics (optional), the sixel graphics geometry, the
// text area and cell size in pixels, and last primary device attributes, which every terminal
// answers, so its reply ends the wait.
std::vector<std::uint8_t> probe_queries(bool ask_kitty);

struct ProbeReplies {
  bool answered = false;        // the device attributes came back
  bool kitty_graphics = false;  // a graphics reply came before them
  bool sixel = false;           // the device attributes list 4
  int sixel_max_width_px = 0;   // 0: not said
  int sixel_max_height_px = 0;
  int text_width_px = 0;
  int text_height_px = 0;
  int cell_width_px = 0;
  int cell_height_px = 0;
};

// Reads the replies in `pending` into `replies` and returns what somebody typed meanwhile. A
// sequence cut off at the end stays in `pending` for the next bytes to complete.
std::vector<std::uint8_t> take_probe_replies(std::vector<std::uint8_t>& pending,
                                             ProbeReplies& replies);

}  // namespace platform
