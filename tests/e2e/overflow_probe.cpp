// A program of the platform alone that runs out of stack in graphics mode, as a runaway
// recursion would, once a key has been read: the terminal must come back all the same.
#include <cstdint>

#include "platform/console.h"
#include "platform/graphics.h"

namespace {

volatile int g_keep_going = 1;  // the compiler cannot see the recursion end, nor remove it

int descend(int depth) {
  volatile char frame[4096];
  frame[0] = static_cast<char>(depth);
  if (g_keep_going == 0) return frame[0];
  return descend(depth + 1) + frame[0];
}

}  // namespace

int main() {
  clrscr();
  cprintf("overflow probe\r\n");
  std::int16_t driver = 0, mode = 0;
  initgraph(&driver, &mode, "");
  if (graphresult() != 0) return 1;
  setbkcolor(6);
  putpixel(10, 10, 5);
  getch();
  return descend(0);
}
