/*
 * Starts Xvfb as a child process and blocks until it has reported its display number through a
 * pipe.
 */
#include "XvfbServer.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <stdexcept>

XvfbServer::XvfbServer() {
  int pipe[2];
  if (::pipe2(pipe, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  // Xvfb picks a free display and writes its number to the descriptor once it takes clients.
  m_server = std::make_unique<ChildProcess>(
      std::vector<std::string>{"/usr/bin/Xvfb", "-displayfd", std::to_string(pipe[1]), "-screen",
                               "0", "1024x768x24", "-nolisten", "tcp", "-noreset"},
      std::vector<std::string>{}, pipe[1]);
  ::close(pipe[1]);
  std::string number;
  // With the parent's write end closed above, a server that dies gives end of file here instead of
  // a time-out; the ten seconds count anew for each byte.
  for (;;) {
    pollfd p{pipe[0], POLLIN, 0};
    if (::poll(&p, 1, 10000) <= 0) break;
    char c;
    if (::read(pipe[0], &c, 1) != 1 || c == '\n') break;
    number += c;
  }
  ::close(pipe[0]);
  if (number.empty()) throw std::runtime_error("Xvfb did not start");
  m_display = ":" + number;
}
