// The floor of a key at the menu: a program that takes its terminal raw, reads keys one at a time
// and does nothing with them, until 6. What a key costs it is the terminal's round trip and a
// process's wake-up.
#include <termios.h>
#include <unistd.h>

int main() {
  termios modes{};
  if (tcgetattr(STDIN_FILENO, &modes) != 0) return 1;
  modes.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG);  // each key as it comes, unseen
  modes.c_cc[VMIN] = 1;
  modes.c_cc[VTIME] = 0;
  if (tcsetattr(STDIN_FILENO, TCSANOW, &modes) != 0) return 1;
  for (char key = 0; read(STDIN_FILENO, &key, 1) == 1;)
    if (key == '6') return 0;
  return 1;
}
