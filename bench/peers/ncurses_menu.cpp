// The peer of the menu pass: the same eight rows in the same colours, drawn with the library most
// programs would reach for, erased and redrawn on every key, until 6.
#include <curses.h>

int main() {
  const char* rows[] = {
      "  Laboratornaya rabota   2  ",
      "    Zadanie: Realizovat class cpoint.                                     ",
      "                           1 - cpoint point1",
      "                           2 - cpoint* point2",
      "                           3 - cpoint point3[10]",
      "                           4 - cpoint* point4[10]",
      "                           5 - cpoint** point5 ",
      "                           6 - Exit",
  };
  initscr();
  raw();
  noecho();
  keypad(stdscr, TRUE);
  start_color();
  init_pair(1, COLOR_WHITE, COLOR_BLACK);  // light grey on black, the rows
  init_pair(2, COLOR_GREEN, COLOR_BLACK);  // green on black, the rest of the screen
  bkgdset(COLOR_PAIR(2));
  for (;;) {
    erase();
    attrset(COLOR_PAIR(1));
    for (int r = 0; r < 8; ++r) mvaddstr(r, 0, rows[r]);
    attrset(COLOR_PAIR(2));
    move(8, 0);
    refresh();
    if (getch() == '6') break;
  }
  endwin();
  return 0;
}
