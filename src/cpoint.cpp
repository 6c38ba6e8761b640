#include "cpoint.h"

#include "platform/graphics.h"

// A point made without values has no position and no colour until setxy and setcolor give it
// them; nothing reads a member before that.
cpoint::cpoint() {}

cpoint::cpoint(std::int16_t xx, std::int16_t yy) : x(xx), y(yy) {}

cpoint::cpoint(std::int16_t xx, std::int16_t yy, std::int16_t collor)
    : x(xx), y(yy), color(collor) {}

void cpoint::draw() { putpixel(x, y, color); }

void cpoint::setxy(std::int16_t xx, std::int16_t yy) {
  x = xx;
  y = yy;
}

std::int16_t cpoint::getx() const { return x; }

std::int16_t cpoint::gety() const { return y; }

void cpoint::setcolor(std::int16_t cl) { color = cl; }

// Mirrors the point across the line x = y.
void cpoint::swapxy() {
  std::int16_t temp = x;
  x = y;
  y = temp;
}

std::int16_t cpoint::getcolor() const { return color; }
