// Calls of cpoint's members as a lesson makes them, for the cost of watching them: this file is
// built three ways, into namespaces of their own (LESSON_CALLS): as the program was built before
// it was watched (optimised across files, so that the members are inlined), as the watched
// lesson is compiled but unwatched (without optimisation, every member a real call), and
// watched, each loop a demonstration whose locals are read.
#include "bench/lesson_calls.h"

#include "cpoint.h"

namespace LESSON_CALLS {

void setxy_calls(cpoint& point, int calls) {
  for (int i = 0; i < calls; ++i) point.setxy(static_cast<std::int16_t>(i), 7);
}

void heap_points(int points) {
  for (int i = 0; i < points; ++i) {
    cpoint* point = new cpoint(1, 2, 3);
    delete point;
  }
}

}  // namespace LESSON_CALLS
