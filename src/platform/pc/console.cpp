/*
 * Console calls passed on to the current Machine: the output calls change its text screen in
 * memory, and the display shows that at a later look, such as the one getch takes before it waits
 * for a key.
 */
#include "platform/console.h"

#include <cstdarg>
#include <cstdio>
#include <string_view>
#include <vector>

#include "platform/pc/machine.h"

using platform::Machine;

void clrscr() { Machine::current().screen().clear(); }

void textcolor(int newcolor) { Machine::current().screen().textcolor(newcolor); }

void textbackground(int newcolor) { Machine::current().screen().textbackground(newcolor); }

int cprintf(const char* format, ...) {
  char small[512];
  va_list args;
  va_start(args, format);
  va_list again;  // for a text that does not fit the small buffer
  va_copy(again, args);
  // NOLINTNEXTLINE(clang-analyzer-valist.Uninitialized): started just above; a false report
  int n = std::vsnprintf(small, sizeof small, format, args);
  va_end(args);
  std::vector<char> large;
  std::string_view text(small, n > 0 ? static_cast<std::size_t>(n) : 0);
  // n leaves out the closing null: 511 characters fit, 512 are formatted again at full length,
  // from the second list because the first pass used up args.
  if (n > 0 && static_cast<std::size_t>(n) >= sizeof small) {
    large.resize(static_cast<std::size_t>(n) + 1);
    std::vsnprintf(large.data(), large.size(), format, again);
    text = std::string_view(large.data(), static_cast<std::size_t>(n));
  }
  va_end(again);
  if (n < 0) return n;
  Machine::current().screen().write(text);
  return n;
}

int getch() { return Machine::current().read_key(); }
