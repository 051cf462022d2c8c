/*
 * Sets or reads a terminal's rate as a plain number through termios2 ioctls, starting from the
 * current state so that the other line settings survive.
 */
#include "CustomBaud.h"

#include <asm/termbits.h>
#include <sys/ioctl.h>

#include <cerrno>

int setCustomBaud(int fd, int bitsPerSecond) {
  termios2 t{};
  if (ioctl(fd, TCGETS2, &t) != 0) return errno;
  // The part shifted by IBSHIFT is the input rate's own selector.
  t.c_cflag &= ~(CBAUD | (CBAUD << IBSHIFT));
  t.c_cflag |= BOTHER | (BOTHER << IBSHIFT);
  t.c_ispeed = t.c_ospeed = static_cast<speed_t>(bitsPerSecond);
  if (ioctl(fd, TCSETS2, &t) != 0) return errno;
  termios2 got{};
  if (ioctl(fd, TCGETS2, &got) != 0) return errno;
  return got.c_ospeed == t.c_ospeed && got.c_ispeed == t.c_ispeed ? 0 : EINVAL;
}

int readBaud(int fd, int& bitsPerSecond) {
  termios2 t{};
  if (ioctl(fd, TCGETS2, &t) != 0) return errno;
  bitsPerSecond = static_cast<int>(t.c_ospeed);
  return 0;
}
