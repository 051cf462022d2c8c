#include "PtyPair.h"

#include <QtGlobal>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <stdexcept>

PtyPair::PtyPair() {
  char name[256] = {};
  termios raw{};
  cfmakeraw(&raw);
  if (openpty(&m_master, &m_slave, name, &raw, nullptr) != 0)
    throw std::runtime_error("openpty failed");
  m_devicePath = QString::fromLocal8Bit(name);
  fcntl(m_master, F_SETFL, fcntl(m_master, F_GETFL) | O_NONBLOCK);
}

PtyPair::~PtyPair() {
  HangUp();
  if (m_slave >= 0) ::close(m_slave);
}

QByteArray PtyPair::Read(int n, std::chrono::milliseconds timeout) {
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + timeout;
  QByteArray got;
  while (got.size() < n && m_master >= 0) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) break;
    pollfd p{m_master, POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(left)) <= 0) continue;
    char buffer[512];
    const ssize_t r = ::read(m_master, buffer, std::min<qsizetype>(sizeof buffer, n - got.size()));
    if (r > 0) got.append(buffer, r);
  }
  return got;
}

QByteArray PtyPair::ReadAll(std::chrono::milliseconds quiet) {
  QByteArray got;
  for (;;) {
    const QByteArray more = Read(4096, quiet);
    if (more.isEmpty()) return got;
    got += more;
  }
}

void PtyPair::Write(const QByteArray& bytes) {
  if (::write(m_master, bytes.constData(), bytes.size()) != bytes.size())
    throw std::runtime_error("write to the far end failed");
}

void PtyPair::HangUp() {
  if (m_master >= 0) ::close(m_master);
  m_master = -1;
}

void MapPort(const QString& name, const QString& device) {
  qputenv("KAMERA_PORTS", (name + u'=' + device).toLocal8Bit());
}
