/*
 * Runs the menu loop on a cleared screen; '6' ends it with status 0.
 */
#include "demo.h"
#include "platform/console.h"

int main() {
  clrscr();
  menu();
  return 0;
}
