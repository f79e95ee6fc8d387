// The floor for a start-up without a window: exec of a C++ program that does nothing.
int main() { return 0; }
