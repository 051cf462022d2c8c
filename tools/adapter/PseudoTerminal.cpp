#include "PseudoTerminal.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <string_view>
#include <system_error>

namespace {

[[noreturn]] void fail(const char* what) {
  throw std::system_error(errno, std::generic_category(), what);
}

struct CloseDir {
  void operator()(DIR* dir) const { ::closedir(dir); }
};

// Hands each entry name of a folder of /proc to each until it returns true; none when the folder
// cannot be read (another user's process, or one that has ended).
template <typename Each>
void forEachEntry(const std::string& folder, Each each) {
  const std::unique_ptr<DIR, CloseDir> dir(::opendir(folder.c_str()));
  if (!dir) return;
  while (const dirent* entry = ::readdir(dir.get()))
    if (entry->d_name[0] != '.' && each(std::string_view(entry->d_name))) return;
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
  // Looked at first: a client that ended exclusive use itself leaves nothing to do, whoever
  // opened the port since.
  int exclusive = 0;
  if (::ioctl(m_slave.get(), TIOCGEXCL, &exclusive) == 0 && exclusive != 0 && !openElsewhere())
    ::ioctl(m_slave.get(), TIOCNXCL);
}

// Whether a process other than the simulator has a descriptor open on the slave. Only links
// whose text names it are followed, so that no file of another file system is touched; the file
// system is compared too, since each devpts instance numbers its terminals from 0.
bool PseudoTerminal::openElsewhere() const {
  struct stat slave {};
  if (::fstat(m_slave.get(), &slave) != 0) return true;  // cannot tell: left as it is
  const std::string own = std::to_string(::getpid());
  const std::string_view name = std::string_view(m_slavePath).substr(m_slavePath.rfind('/'));
  bool found = false;
  forEachEntry("/proc", [&](std::string_view process) {
    if (process == own || process.find_first_not_of("0123456789") != std::string_view::npos)
      return false;
    const std::string fds = "/proc/" + std::string(process) + "/fd/";
    forEachEntry(fds, [&](std::string_view fd) {
      const std::string link = fds + std::string(fd);
      char target[256];
      const ssize_t length = ::readlink(link.c_str(), target, sizeof target);
      struct stat opened {};
      found = length > 0 && std::string_view(target, std::size_t(length)).ends_with(name) &&
              ::stat(link.c_str(), &opened) == 0 && S_ISCHR(opened.st_mode) &&
              opened.st_dev == slave.st_dev && opened.st_rdev == slave.st_rdev;
      return found;
    });
    return found;
  });
  return found;
}
