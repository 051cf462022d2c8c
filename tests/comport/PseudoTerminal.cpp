/*
 * Creates a pseudo-terminal pair and plays its far end: bytes pass through m_far, while m_path
 * names the device at the other end. m_device stays open until destruction, so on Linux reads from
 * m_far do not fail with EIO merely because another opener of the path closes it.
 */
#include "PseudoTerminal.h"

#include <QElapsedTimer>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <array>
#include <stdexcept>

PseudoTerminal::PseudoTerminal() {
  std::array<char, 256> name{};
  if (openpty(&m_far, &m_device, name.data(), nullptr, nullptr) != 0)
    throw std::runtime_error("openpty failed");
  // Drain needs this: with nothing queued, read fails at once instead of blocking, which ends its
  // loop.
  fcntl(m_far, F_SETFL, fcntl(m_far, F_GETFL) | O_NONBLOCK);
  fcntl(m_device, F_SETFL, fcntl(m_device, F_GETFL) | O_NONBLOCK);
  m_path = QString::fromLocal8Bit(name.data());
}

PseudoTerminal::~PseudoTerminal() {
  if (m_far >= 0) ::close(m_far);
  ::close(m_device);
}

// Waits for count bytes but may return more, since each read takes up to 4096: asked for 3 with 10
// queued, it returns 10. On timeout it returns what has come, possibly nothing.
QByteArray PseudoTerminal::Read(int count, int timeoutMs) {
  QByteArray received;
  QElapsedTimer clock;
  clock.start();
  while (received.size() < count && clock.elapsed() < timeoutMs) {
    pollfd in{m_far, POLLIN, 0};
    if (poll(&in, 1, static_cast<int>(timeoutMs - clock.elapsed())) <= 0) continue;
    std::array<char, 4096> buffer{};
    const ssize_t n = ::read(m_far, buffer.data(), buffer.size());
    if (n > 0) received.append(buffer.data(), n);
  }
  return received;
}

QByteArray PseudoTerminal::Drain() {
  QByteArray received;
  std::array<char, 4096> buffer{};
  for (ssize_t n; (n = ::read(m_far, buffer.data(), buffer.size())) > 0;) received.append(buffer.data(), n);
  return received;
}

void PseudoTerminal::Send(const QByteArray& bytes) {
  if (::write(m_far, bytes.data(), bytes.size()) != bytes.size()) throw std::runtime_error("pty write failed");
}

void PseudoTerminal::HangUp() {
  ::close(m_far);
  // Keeps the destructor from closing the descriptor again; poll ignores a negative one, so a
  // later Read waits out its timeout and returns empty.
  m_far = -1;
}

std::unique_ptr<PseudoTerminal> OpenPseudoTerminal() { return std::make_unique<PseudoTerminal>(); }
