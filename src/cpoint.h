// The subject of the exercise: one pixel of the graphics screen, with a position and a colour.
#pragma once

#include <cstdint>

class cpoint {
 public:
  cpoint();
  cpoint(std::int16_t xx, std::int16_t yy);
  cpoint(std::int16_t xx, std::int16_t yy, std::int16_t collor);

  void draw();
  void setxy(std::int16_t xx, std::int16_t yy);
  std::int16_t getx() const;
  std::int16_t gety() const;
  void setcolor(std::int16_t cl);
  void swapxy();
  std::int16_t getcolor() const;

 private:
  std::int16_t x;
  std::int16_t y;
  std::int16_t color;
};
