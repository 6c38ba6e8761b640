// The eight rows of the program's main screen, as it writes them, each without its line end.
#pragma once

namespace bench {

inline constexpr const char* kMenuRows[] = {
    "  Laboratornaya rabota   2  ",
    "    Zadanie: Realizovat class cpoint.                                     ",
    "                           1 - cpoint point1",
    "                           2 - cpoint* point2",
    "                           3 - cpoint point3[10]",
    "                           4 - cpoint* point4[10]",
    "                           5 - cpoint** point5 ",
    "                           6 - Exit",
};

}  // namespace bench
