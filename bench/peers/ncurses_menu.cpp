// The peer of the menu pass: the same eight rows, light grey on black like the rest of the
// screen, drawn with the library most programs would reach for, erased and redrawn on every key,
// until 6. One colour pair and no keypad mode, as the program uses neither.
#include <curses.h>

#include "menu_rows.h"

int main() {
  initscr();
  raw();
  noecho();
  start_color();
  init_pair(1, COLOR_WHITE, COLOR_BLACK);
  bkgdset(COLOR_PAIR(1));
  attrset(COLOR_PAIR(1));
  for (;;) {
    erase();
    for (int r = 0; r < 8; ++r) mvaddstr(r, 0, bench::kMenuRows[r]);
    move(8, 0);
    refresh();
    if (getch() == '6') break;
  }
  endwin();
  return 0;
}
