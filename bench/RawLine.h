#pragma once

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

// Opens a serial device as the panel sets it up: raw, 9600 8N1, closed on exec. Returns the
// descriptor, or -1 when the device cannot be opened. Header only, so that the minimal start-up
// reference program links nothing more than it needs.
inline int openRawLine(const char* device) {
  const int fd = ::open(device, O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return -1;
  termios line{};
  ::tcgetattr(fd, &line);
  ::cfmakeraw(&line);
  ::cfsetspeed(&line, B9600);
  line.c_cflag |= CLOCAL | CREAD;
  ::tcsetattr(fd, TCSANOW, &line);
  return fd;
}
