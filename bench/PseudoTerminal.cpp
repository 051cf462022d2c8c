/*
 * Wraps openpty() for the benchmarks. The constructor sets up both ends, the far one non-blocking,
 * and the reading methods rely on that. Read() waits in poll() against a deadline, while Drain()
 * never waits.
 */
#include "PseudoTerminal.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <stdexcept>

PseudoTerminal::PseudoTerminal() {
  char name[256] = {};
  termios raw{};
  // Raw mode keeps the line from echoing bytes or translating newlines.
  cfmakeraw(&raw);
  if (::openpty(&m_master, &m_slave, name, &raw, nullptr) != 0)
    throw std::runtime_error("openpty failed");
  m_devicePath = name;
  for (const int fd : {m_master, m_slave}) ::fcntl(fd, F_SETFD, FD_CLOEXEC);
  ::fcntl(m_master, F_SETFL, ::fcntl(m_master, F_GETFL) | O_NONBLOCK);
}

PseudoTerminal::~PseudoTerminal() {
  ::close(m_master);
  ::close(m_slave);
}

std::size_t PseudoTerminal::Read(char* into, std::size_t n, std::chrono::milliseconds timeout) {
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + timeout;
  std::size_t got = 0;
  while (got < n) {
    // Truncation leaves 0 in the last millisecond, so even a zero timeout polls once; the loop
    // ends when this reaches -1.
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left < 0) break;
    pollfd p{m_master, POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(left)) <= 0) continue;
    const ssize_t r = ::read(m_master, into + got, n - got);
    if (r > 0) got += static_cast<std::size_t>(r);
  }
  return got;
}

void PseudoTerminal::Drain() {
  char buffer[4096];
  // Ends when the non-blocking read finds nothing and returns -1.
  while (::read(m_master, buffer, sizeof buffer) > 0) {
  }
}
