#include "PseudoTerminal.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <termios.h>

#include <cerrno>
#include <system_error>

namespace {

[[noreturn]] void fail(const char* what) {
  throw std::system_error(errno, std::generic_category(), what);
}

}  // namespace

PseudoTerminal::PseudoTerminal()
    : m_master(::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC)) {
  if (!m_master) fail("posix_openpt");
  if (::grantpt(m_master.get()) != 0) fail("grantpt");
  if (::unlockpt(m_master.get()) != 0) fail("unlockpt");
  char path[128];
  if (const int err = ::ptsname_r(m_master.get(), path, sizeof path); err != 0) {
    errno = err;
    fail("ptsname_r");
  }
  m_slavePath = path;
  m_slave = FileDescriptor(::open(path, O_RDWR | O_NOCTTY | O_CLOEXEC));
  if (!m_slave) fail(path);
  // Raw from the start: a client that sets no line settings of its own must still get every
  // byte through unchanged (no newline translation, no echo).
  termios tio{};
  if (::tcgetattr(m_slave.get(), &tio) != 0) fail("tcgetattr");
  ::cfmakeraw(&tio);
  if (::tcsetattr(m_slave.get(), TCSANOW, &tio) != 0) fail("tcsetattr");

  m_closeWatch = FileDescriptor(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
  if (!m_closeWatch) fail("inotify_init1");
  if (::inotify_add_watch(m_closeWatch.get(), path, IN_CLOSE_WRITE | IN_CLOSE_NOWRITE) < 0)
    fail(path);
}

void PseudoTerminal::clientClosed() {
  alignas(inotify_event) char events[4096];
  while (::read(m_closeWatch.get(), events, sizeof events) > 0) {
  }
  ::ioctl(m_slave.get(), TIOCNXCL);
}
