// Another lesson over the same class, watched the same way as the demonstration program: its
// points live in a heap array of objects and in an automatic structure, one is seen through a
// pointer to a constant point, and its calls come in another order. The observation's test reads
// its trace, which nothing but this file decides.
#include <cstdint>

#include "cpoint.h"
#include "platform/console.h"
#include "platform/graphics.h"

struct pair_of_points {
  cpoint near;
  cpoint far;
};

void razom() {
  cpoint* row = new cpoint[3];
  row[2].setxy(7, 9);
  row[2].setcolor(1);
  row[2].swapxy();
  row[2].draw();
  const cpoint* seen = &row[2];
  row[0].setcolor(static_cast<std::int16_t>(seen->getcolor() + 3));
  delete[] row;
}

void para() {
  pair_of_points two{cpoint(1, 2), cpoint(3, 4, 5)};
  two.far.draw();
  two.near.setcolor(two.far.getcolor());
  two.near.draw();
}

// What the program's main runs, after it has cleared the screen.
void menu() {
  std::int16_t driver = 0, mode = 0;
  initgraph(&driver, &mode, "");
  para();
  razom();
  cpoint last(30, 40, 2);
  last.draw();
  closegraph();
}
