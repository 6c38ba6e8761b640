/*
 * Passes each console call to the machine that is current at that moment: output and colours go to
 * its screen, key reads to the machine itself. Nothing is kept here between calls.
 */
#include "platform/console.h"

#include <cstdarg>
#include <cstdio>
#include <string_view>
#include <vector>

#include "platform/machine.h"

using platform::Machine;

void clrscr() { Machine::current().screen().clear(); }

void textcolor(int newcolor) { Machine::current().screen().textcolor(newcolor); }

void textbackground(int newcolor) { Machine::current().screen().textbackground(newcolor); }

int cprintf(const char* format, ...) {
  char small[512];
  va_list args;
  va_start(args, format);
  int n = std::vsnprintf(small, sizeof small, format, args);
  va_end(args);
  if (n < 0) return n;
  std::string_view text(small, static_cast<std::size_t>(n));
  std::vector<char> large;
  // The count leaves out the terminating NUL, so 511 characters still fit and 512 do not. The
  // first pass used up the arguments, hence the second va_start.
  if (static_cast<std::size_t>(n) >= sizeof small) {
    large.resize(static_cast<std::size_t>(n) + 1);
    va_start(args, format);
    std::vsnprintf(large.data(), large.size(), format, args);
    va_end(args);
    text = std::string_view(large.data(), static_cast<std::size_t>(n));
  }
  Machine::current().screen().write(text);
  return n;
}

int getch() { return Machine::current().read_key(); }
