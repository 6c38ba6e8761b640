#include "demo.h"

#include <cstdio>
#include <cstdlib>
#include <new>

#include "cpoint.h"
#include "platform/console.h"
#include "platform/graphics.h"

// The main screen: a title, the task, and the five ways of holding a point.
void vivod() {
  textbackground(8);  // only three background bits count: black
  clrscr();
  textcolor(7);
  cprintf("  Laboratornaya rabota   2  \r\n");
  cprintf("    Zadanie: Realizovat class cpoint.                                     \r\n");
  cprintf("                           1 - cpoint point1\r\n");
  cprintf("                           2 - cpoint* point2\r\n");
  cprintf("                           3 - cpoint point3[10]\r\n");
  cprintf("                           4 - cpoint* point4[10]\r\n");
  cprintf("                           5 - cpoint** point5 \r\n");
  cprintf("                           6 - Exit\r\n");
  textcolor(2);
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

// Graphics mode for one demonstration, on a brown background. If it cannot start, the error is
// reported on standard output and the program ends.
void graph() {
  std::int16_t gdriver = 0;  // detect the adapter
  std::int16_t gmode;        // chosen by the library
  std::int16_t errorcode;

  initgraph(&gdriver, &gmode, "");
  errorcode = static_cast<std::int16_t>(graphresult());
  if (errorcode != 0) {
    std::printf("Graphics error: %s\n", grapherrormsg(errorcode));
    std::printf("Press any key to halt:");
    getch();
    std::exit(1);
  }
  setbkcolor(6);
}

// One point in automatic storage.
void sluchai1() {
  cpoint point1(20, 20, 4);
  graph();
  point1.draw();
  point1.setxy(100, 100);
  point1.setcolor(5);
  point1.draw();
  point1.setxy(point1.getx() + 10, point1.gety() + 10);
  point1.draw();
  getch();
  closegraph();
}

// One point on the heap, through a pointer.
void sluchai2() {
  cpoint* point2 = new (std::nothrow) cpoint(20, 20, 4);
  if (point2 == nullptr) return;  // no heap left for it: there is nothing to show
  graph();
  point2->draw();
  point2->setxy(100, 100);
  point2->setcolor(5);
  point2->draw();
  point2->setxy(point2->getx() + 10, point2->gety() + 10);
  point2->draw();
  delete point2;
  getch();
  closegraph();
}

// Ten points in an automatic array.
void sluchai3() {
  std::int16_t i;
  cpoint point3[10];
  graph();
  for (i = 0; i < 10; i++) {
    point3[i].setcolor(5);
    point3[i].setxy(100 + 20 * i, 200 + 20 * i);
    point3[i].draw();
    point3[i].setcolor(2);
    point3[i].setxy(point3[i].getx() + 10, point3[i].gety() + 10);
    point3[i].draw();
    point3[i].swapxy();  // mirrored across x = y
    point3[i].draw();
  }
  getch();
  closegraph();
}

// Ten pointers in an automatic array, each to a point on the heap.
void sluchai4() {
  std::int16_t i;
  cpoint* point4[10];
  graph();
  for (i = 0; i < 10; i++) {
    point4[i] = new (std::nothrow) cpoint(2, 20, 4);
    if (point4[i] == nullptr) {  // the heap ran out: give back what was taken
      while (i > 0) delete point4[--i];
      closegraph();
      return;
    }
    point4[i]->setcolor(5);
    point4[i]->setxy(100 + 20 * i, 200 + 20 * i);
    point4[i]->draw();
    point4[i]->setcolor(2);
    point4[i]->setxy(point4[i]->getx() + 10, point4[i]->gety() + 10);
    point4[i]->draw();
    point4[i]->swapxy();
    point4[i]->draw();
  }
  for (i = 0; i < 10; i++) delete point4[i];
  getch();
  closegraph();
}

// A pointer to a heap array of ten pointers, each to a point on the heap.
void sluchai5() {
  std::int16_t i, j;
  cpoint** point5;
  graph();
  point5 = new (std::nothrow) cpoint*[10];
  if (point5 == nullptr) {
    closegraph();
    return;
  }
  for (j = 0; j < 10; j++) {
    point5[j] = new (std::nothrow) cpoint;
    if (point5[j] == nullptr) {  // the heap ran out: give back what was taken
      while (j > 0) delete point5[--j];
      delete[] point5;
      closegraph();
      return;
    }
  }
  for (i = 0; i < 10; i++) {
    point5[i]->setcolor(5);
    point5[i]->setxy(100 + 20 * i, 200 + 20 * i);
    point5[i]->draw();
    point5[i]->setcolor(2);
    point5[i]->setxy(point5[i]->getx() + 10, point5[i]->gety() + 10);
    point5[i]->draw();
    point5[i]->swapxy();
    point5[i]->draw();
  }
  for (i = 0; i < 10; i++) delete point5[i];
  delete[] point5;
  getch();
  closegraph();
}

int sign(int chislo) {
  if (chislo < 0) return -1;
  if (chislo > 0) return 1;
  return 0;
}

// A 4-connected line from (x1, y1) to (x2, y2) in colour 5: before each unit move along one axis,
// the error term chooses the major axis or the minor one. The deltas, the error term and the
// counter are kept in int, which is wider than the PC's 16 bits, so that every pair of 16-bit end
// points gives a line that ends where it should.
void drawlinia(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2) {
  int x, y, dx, dy, sx, sy, z, cc, e, i, color;

  graph();
  color = 5;
  x = x1;
  y = y1;
  dx = std::abs(x2 - x1);
  dy = std::abs(y2 - y1);
  sx = sign(x2 - x1);
  sy = sign(y2 - y1);
  if (dy >= dx) {
    z = dx;
    dx = dy;
    dy = z;
    cc = 1;
  } else {
    cc = 0;
  }
  e = 2 * dy - dx;
  i = 1;
  do {
    putpixel(x, y, color);
    if (e < dx) {  // a move along the major axis
      if (cc == 1) {
        y += sy;
      } else {
        x += sx;
      }
      e += 2 * dy;
    } else {  // a move along the minor axis
      if (cc == 1) {
        x += sx;
      } else {
        y += sy;
      }
      e -= 2 * dx;
    }
    i += 1;
  } while (dx + dy >= i);
  putpixel(x, y, color);
  getch();
  closegraph();
}
