// The floor of a start: a program that only opens the driver file, reads it and exits.
#include <cstdio>

int main() {
  std::FILE* f = std::fopen("EGAVGA.BGI", "rb");
  if (f == nullptr) return 1;
  char buffer[32768];
  std::size_t n = std::fread(buffer, 1, sizeof buffer, f);
  std::fclose(f);
  return n > 0 ? 0 : 1;
}
