// Calls of cpoint's members as a lesson makes them, built three ways (lesson_calls.cpp): each
// way's functions in a namespace of its own.
#pragma once

class cpoint;

namespace inlined {  // optimised across files, as the program was built before it was watched
void setxy_calls(cpoint& point, int calls);
void heap_points(int points);
}  // namespace inlined

namespace called {  // compiled as the watched lesson is, every member a real call, unwatched
void setxy_calls(cpoint& point, int calls);
void heap_points(int points);
}  // namespace called

namespace watched {  // the same, watched
void setxy_calls(cpoint& point, int calls);
void heap_points(int points);
}  // namespace watched
