// Laboratory work 2, part two: what goes wrong with the heap. Each item makes one mistake that a
// program can make with new and delete; the recording names it as it happens, and the program
// goes on. Build it in place of the five ways of holding points:
//
//     CPOINT_LESSON=lessons/mistakes.cpp ./run
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "cpoint.h"
#include "platform/console.h"
#include "platform/graphics.h"

void vivod() {
  textbackground(8);
  clrscr();
  textcolor(7);
  cprintf("  Laboratornaya rabota   2: mistakes with the heap\r\n");
  cprintf("    Each item makes one mistake; the recording names it.\r\n");
  cprintf("                           1 - new without delete\r\n");
  cprintf("                           2 - delete of what new[] made\r\n");
  cprintf("                           3 - delete twice\r\n");
  cprintf("                           4 - a point used after its delete\r\n");
  cprintf("                           5 - delete of a local's address\r\n");
  cprintf("                           6 - Exit\r\n");
  textcolor(2);
}

void graph() {
  std::int16_t gdriver = 0;
  std::int16_t gmode;
  initgraph(&gdriver, &gmode, "");
  std::int16_t errorcode = static_cast<std::int16_t>(graphresult());
  if (errorcode != 0) {
    std::printf("Graphics error: %s\n", grapherrormsg(errorcode));
    std::printf("Press any key to halt:");
    getch();
    std::exit(1);
  }
  setbkcolor(6);
}

// The point is never given back: when the function returns, nothing points at it any more.
void sluchai1() {
  cpoint* point1 = new cpoint(100, 100, 5);
  graph();
  point1->draw();
  getch();
  closegraph();
}

// Three points made with new[], given back with delete, which is for one object.
void sluchai2() {
  cpoint* point2 = new cpoint[3];
  graph();
  point2[0].setxy(100, 100);
  point2[0].setcolor(5);
  point2[0].draw();
  delete point2;
  getch();
  closegraph();
}

// The same point given back twice.
void sluchai3() {
  cpoint* point3 = new cpoint(100, 100, 5);
  graph();
  point3->draw();
  delete point3;
  delete point3;
  getch();
  closegraph();
}

// A point drawn through its pointer after it was given back.
void sluchai4() {
  cpoint* point4 = new cpoint(100, 100, 5);
  graph();
  delete point4;
  point4->draw();
  getch();
  closegraph();
}

// A point of the function's own storage given to delete, which only takes what new made.
void sluchai5() {
  cpoint point5(100, 100, 5);
  cpoint* pointer = &point5;
  graph();
  pointer->draw();
  delete pointer;
  getch();
  closegraph();
}

void menu() {
  char ch;
  do {
    clrscr();
    vivod();
    ch = static_cast<char>(getch());
    switch (ch) {
      case '1': sluchai1(); break;
      case '2': sluchai2(); break;
      case '3': sluchai3(); break;
      case '4': sluchai4(); break;
      case '5': sluchai5(); break;
      default: break;
    }
  } while (ch != '6');
}
