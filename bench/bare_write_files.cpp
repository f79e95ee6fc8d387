// The floor for a command that writes files: exec of a C++ program that
// writes a given number of bytes to each named file (PATH SIZE ...), one
// write each, and exits.
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string bytes(std::strtoul(argv[i + 1], nullptr, 10), ' ');
    const int fd = open(argv[i], O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) return 1;
    const bool whole = write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
    if (close(fd) != 0 || !whole) return 1;
  }
  return 0;
}
