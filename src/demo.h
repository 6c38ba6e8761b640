// Laboratory work 2: the class cpoint, shown through five ways of holding points.
#pragma once

#include <cstdint>

void menu();
void vivod();
void graph();
void sluchai1();
void sluchai2();
void sluchai3();
void sluchai4();
void sluchai5();
int sign(int chislo);
void drawlinia(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2);
