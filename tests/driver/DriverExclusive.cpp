// A program that holds a serial port by exclusive mode alone (TIOCEXCL), for the real-driver rig:
//   driver-exclusive hold DEVICE  opens the port, sets exclusive mode, says "held" and keeps it
//                                 until its standard input closes; status 1 when it cannot
#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstring>

int main(int argc, char** argv) {
  if (argc != 3 || std::strcmp(argv[1], "hold") != 0) return 2;
  const int device = ::open(argv[2], O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (device < 0 || ::ioctl(device, TIOCEXCL) != 0) return 1;
  if (::write(STDOUT_FILENO, "held\n", 5) != 5) return 1;
  char c = 0;
  while (::read(STDIN_FILENO, &c, 1) > 0) {
  }
  ::close(device);
  return 0;
}
