#include "PortLink.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <stdexcept>
#include <system_error>
#include <utility>

namespace {

[[noreturn]] void fail(const std::string& what) {
  throw std::system_error(errno, std::generic_category(), what);
}

std::string linkTarget(const std::string& path) {
  char buf[4096];
  const ssize_t n = ::readlink(path.c_str(), buf, sizeof buf);
  return n < 0 ? std::string() : std::string(buf, static_cast<std::size_t>(n));
}

}  // namespace

PortLink::PortLink(std::string linkPath, std::string target)
    : m_linkPath(std::move(linkPath)), m_target(std::move(target)) {
  struct stat st {};
  if (::lstat(m_linkPath.c_str(), &st) == 0 && !S_ISLNK(st.st_mode))
    throw std::runtime_error(m_linkPath + ": exists and is not a symbolic link; not replaced");

  // A link under a name of our own beside the wanted one, renamed over it: a client never
  // finds the path missing or half made.
  const std::string temporary = m_linkPath + ".kamera-adapter." + std::to_string(::getpid());
  ::unlink(temporary.c_str());
  if (::symlink(m_target.c_str(), temporary.c_str()) != 0) fail(temporary);
  if (::rename(temporary.c_str(), m_linkPath.c_str()) != 0) {
    const int err = errno;
    ::unlink(temporary.c_str());
    errno = err;
    fail(m_linkPath);
  }
}

PortLink::~PortLink() {
  if (linkTarget(m_linkPath) == m_target) ::unlink(m_linkPath.c_str());
}
