// The smallest C++ program, linked as ours are: the floor of resident memory.
int main() { return 0; }
