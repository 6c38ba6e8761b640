// The floor of a start: a C++ program that only reads the driver file and exits, with the C++
// run-time loaded as ours has it. Built twice: as it is, and linked with the program's own
// libraries as well, so that what is left of a start is the program's own.
#include <fstream>
#include <iterator>
#include <vector>

int main() {
  std::ifstream file("EGAVGA.BGI", std::ios::binary);
  const std::vector<char> bytes((std::istreambuf_iterator<char>(file)),
                                std::istreambuf_iterator<char>());
  return bytes.empty() ? 1 : 0;
}
