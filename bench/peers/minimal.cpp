// The smallest C++ program that waits for a key, with the C++ run-time loaded as ours has it:
// the floor of resident memory, read while it waits.
#include <iostream>

int main() { return std::cin.get() == EOF ? 1 : 0; }
