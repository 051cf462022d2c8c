/*
 * Carries a signal number as one byte through a socket pair: onSignal() writes it, the notifier
 * wakes the event loop, and drain() emits received().
 */
#include "SignalWatcher.h"

#include <QSocketNotifier>

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <system_error>

namespace {

volatile std::sig_atomic_t g_writeFd = -1;

void onSignal(int signal) {
  // write() may change errno, which the interrupted code may still need.
  const int saved = errno;
  const auto byte = static_cast<unsigned char>(signal);
  [[maybe_unused]] const ssize_t n = ::write(g_writeFd, &byte, 1);
  errno = saved;
}

}  // namespace

SignalWatcher::SignalWatcher(std::initializer_list<int> signalNumbers, QObject* parent)
    : QObject(parent) {
  int fds[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, fds) != 0)
    throw std::system_error(errno, std::generic_category(), "socketpair");
  m_read = TFileDescriptor(fds[0]);
  m_write = TFileDescriptor(fds[1]);
  // Set before sigaction() below, as the handler can run as soon as it is installed.
  g_writeFd = m_write.Get();

  m_notifier = new QSocketNotifier(m_read.Get(), QSocketNotifier::Read, this);
  connect(m_notifier, &QSocketNotifier::activated, this, &SignalWatcher::drain);

  struct sigaction action {};
  action.sa_handler = onSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (const int signal : signalNumbers) ::sigaction(signal, &action, nullptr);
}

// The handlers stay installed; their writes to -1 just fail.
SignalWatcher::~SignalWatcher() { g_writeFd = -1; }

// Reads until the non-blocking socket is empty, as several signals may be waiting.
void SignalWatcher::drain() {
  unsigned char byte;
  while (::read(m_read.Get(), &byte, 1) == 1) emit received(byte);
}
