// The floor for a command that prints: exec of a C++ program that writes its
// first argument to standard output in one write and exits.
#include <unistd.h>

#include <cstring>

int main(int argc, char** argv) {
  if (argc < 2) return 1;
  const std::size_t length = std::strlen(argv[1]);
  return write(STDOUT_FILENO, argv[1], length) == static_cast<ssize_t>(length) ? 0 : 1;
}
