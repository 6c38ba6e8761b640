// A small program of the console alone, for the terminal tests: coloured rows, then the code of
// every key on the screen until q. With an argument, writes its process id to that file first.
#include <unistd.h>

#include <cstdio>
#include <string>

#include "platform/console.h"

int main(int argc, char** argv) {
  if (argc > 1) {
    if (std::FILE* f = std::fopen(argv[1], "w")) {
      std::fprintf(f, "%d\n", static_cast<int>(getpid()));
      std::fclose(f);
    }
  }
  clrscr();
  textcolor(2);
  cprintf("green on black\r\n");
  textcolor(14);
  textbackground(1);
  cprintf("yellow on blue\r\n");
  textcolor(0x80 | 12);
  textbackground(0);
  cprintf("blinking red\r\n");
  textcolor(7);
  cprintf("%s|\r\n", std::string(43, '=').c_str());
  cprintf("\xc9\xcd\xbb \x01 caf\x82\r\n");
  cprintf("keys:");
  for (;;) {
    int code = getch();
    cprintf(" %d", code);
    if (code == 'q') break;
  }
  std::printf("on standard output\n");
  cprintf("\r\nbye\r\n");
  return 0;
}
