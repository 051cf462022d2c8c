/*
 * Opens a pseudo-terminal pair and acts as the far end of the line, exchanging bytes through the
 * master while the slave stays open beside it. Both descriptors are non-blocking, so read() does
 * its waiting in poll, against one deadline for the whole request.
 */
#include "PtyPair.h"

#include <QtGlobal>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <stdexcept>

PtyPair::PtyPair(Line line) {
  char name[256] = {};
  termios raw{};
  cfmakeraw(&raw);
  int master = -1;
  int slave = -1;
  if (openpty(&master, &slave, name, line == Line::Raw ? &raw : nullptr, nullptr) != 0)
    throw std::runtime_error("openpty failed");
  m_master = FileDescriptor(master);
  m_slave = FileDescriptor(slave);
  m_devicePath = QString::fromLocal8Bit(name);
  for (const int fd : {master, slave}) {
    fcntl(fd, F_SETFD, FD_CLOEXEC);
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
  }
}

PtyPair::~PtyPair() { hangUp(); }

QByteArray PtyPair::read(int n, std::chrono::milliseconds timeout) {
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + timeout;
  QByteArray got;
  while (got.size() < n && m_master) {
    // Rounded up, so that the last wait reaches the deadline instead of spinning short of it.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    pollfd p{m_master.get(), POLLIN, 0};
    // Clamped at 0, since poll takes a negative timeout as waiting forever.
    if (::poll(&p, 1, static_cast<int>(std::max<decltype(left)>(left, 0))) > 0) {
      char buffer[4096];
      const ssize_t r =
          ::read(m_master.get(), buffer, std::min<qsizetype>(sizeof buffer, n - got.size()));
      if (r > 0) got.append(buffer, r);
    }
    // Tested after the poll, so a zero timeout still takes one look at what is waiting.
    if (left <= 0) break;
  }
  return got;
}

QByteArray PtyPair::readAll(std::chrono::milliseconds quiet) {
  QByteArray got;
  for (;;) {
    // Each round gets a fresh quiet time: at 100 ms, 5000 waiting bytes come as 4096, then 904,
    // then an empty read that ends the loop.
    const QByteArray more = read(4096, quiet);
    if (more.isEmpty()) return got;
    got += more;
  }
}

void PtyPair::write(const QByteArray& bytes) {
  // A partial write, possible on a non-blocking descriptor, throws just as an error does.
  if (::write(m_master.get(), bytes.constData(), bytes.size()) != bytes.size())
    throw std::runtime_error("write to the far end failed");
}

void PtyPair::hangUp() { m_master = FileDescriptor(); }

void mapPort(const QString& name, const QString& device) {
  // Replaces the whole variable, so a second call drops the first mapping.
  qputenv("KAMERA_PORTS", (name + u'=' + device).toLocal8Bit());
}
