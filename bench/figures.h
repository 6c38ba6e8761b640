// The benchmark's figures, a group a file; each function adds its rows to the table.
#pragma once

#include <string>
#include <vector>

#include "table.h"

namespace bench {

// The menu on a pseudo-terminal, against an ncurses program of the same screen.
void menu_figures(Table& table);
// Key to the last byte of a picture for each presenter, through the real program on a
// pseudo-terminal, and the program's peak memory in those runs.
void picture_figures(Table& table);
// Framebuffer to bytes in-process for each presenter, against libsixel and the smallest PNG.
void frame_figures(Table& table);
// putpixel and drawlinia against single byte stores.
void pixel_figures(Table& table);
// The whole process, started and ended by 6, against a program that only reads the driver file;
// items 1 to 5, watched and not.
void process_figures(Table& table);
// What watching the lesson costs a call of cpoint's members and a point on the heap, recorded and
// not, beside the same calls unwatched.
void watching_figures(Table& table);
// The window on an X display of its own: key to frame presented, and a menu pass's processor
// time, beside the same keys in the terminal.
void window_figures(Table& table);
// The web page in headless Chromium: what it loads, and the time to its first screen.
void web_figures(Table& table);

// The environment of every program the benchmark starts: a 256-colour terminal, nothing else.
std::vector<std::string> program_environment(const std::vector<std::string>& extra = {});

}  // namespace bench
