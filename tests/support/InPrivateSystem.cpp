// Runs a command in a private system of a test's own (PrivateSystem.h):
//   in-private-system FOLDER [--serial PTY] [--closed-standard-descriptors] -- COMMAND [ARG...]
// With --closed-standard-descriptors the command starts with descriptors 0 to 2 closed, as some
// launchers and schedulers start programs. Ends with status 125 when the system cannot be made.
#include "PrivateSystem.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr,
                 "usage: in-private-system FOLDER [--serial PTY] "
                 "[--closed-standard-descriptors] -- COMMAND [ARG...]\n");
    return 125;
  }
  std::string serial;
  bool closeStandard = false;
  int next = 2;
  for (; next < argc && std::strcmp(argv[next], "--") != 0; ++next) {
    if (std::strcmp(argv[next], "--serial") == 0 && next + 1 < argc)
      serial = argv[++next];
    else if (std::strcmp(argv[next], "--closed-standard-descriptors") == 0)
      closeStandard = true;
  }
  if (next + 1 >= argc) {
    std::fprintf(stderr, "in-private-system: no command\n");
    return 125;
  }
  if (const std::string error = PrivateSystem(argv[1], serial).enter(); !error.empty()) {
    std::fprintf(stderr, "in-private-system: %s\n", error.c_str());
    return 125;
  }
  if (closeStandard)
    for (int fd = 0; fd <= 2; ++fd) ::close(fd);
  ::execv(argv[next + 1], argv + next + 1);
  if (!closeStandard) std::perror("in-private-system");
  return 125;
}
