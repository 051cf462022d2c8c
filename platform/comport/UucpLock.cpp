#include "UucpLock.h"

#include "EComPort.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <limits>

namespace {

// /run/lock on current systems, where /var/lock links to it.
constexpr const char* LockFolder = "/var/lock";

std::string LockPathFor(const std::string& device) {
  std::string name = device.starts_with("/dev/") ? device.substr(5) : device;
  for (char& c : name)
    if (c == '/') c = '_';
  return std::string(LockFolder) + "/LCK.." + name;
}

// The PID a lock file names: 0 when there is no such file, -1 when it names none (being written
// by its owner, damaged, or unreadable).
pid_t OwnerOf(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return errno == ENOENT ? 0 : -1;
  std::array<char, 64> text{};
  const ssize_t got = ::read(fd, text.data(), text.size() - 1);
  ::close(fd);
  if (got <= 0) return -1;
  long long pid = 0;
  std::size_t i = 0;
  while (i < std::size_t(got) && text[i] == ' ') ++i;
  const std::size_t digits = i;
  for (; i < std::size_t(got) && text[i] >= '0' && text[i] <= '9'; ++i) {
    pid = pid * 10 + (text[i] - '0');
    if (pid > std::numeric_limits<pid_t>::max()) return -1;
  }
  if (i == digits || pid <= 0 || (i < std::size_t(got) && text[i] != '\n')) return -1;
  return static_cast<pid_t>(pid);
}

bool Alive(pid_t pid) { return kill(pid, 0) == 0 || errno == EPERM; }

// This program's file name, as Qt's lock files compare it with the owner's.
std::string ProgramName() {
  std::array<char, 4096> target{};
  const ssize_t n = readlink("/proc/self/exe", target.data(), target.size() - 1);
  std::string name = n > 0 ? std::string(target.data(), std::size_t(n)) : std::string();
  if (const std::string deleted = " (deleted)"; name.ends_with(deleted))
    name.resize(name.size() - deleted.size());
  return name.substr(name.rfind('/') + 1);
}

std::string HostName() {
  std::array<char, 256> name{};
  return gethostname(name.data(), name.size() - 1) == 0 ? name.data() : "";
}

// The lock's contents written whole under a name of this process's own, so that nobody ever
// reads a part of them under the lock's name; empty when the folder cannot be written.
std::string WriteCandidate() {
  const std::string path = std::string(LockFolder) + "/LTMP." + std::to_string(getpid());
  ::unlink(path.c_str());  // left by an earlier process with this PID
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) return {};
  std::array<char, 16> pid{};
  std::snprintf(pid.data(), pid.size(), "%10d\n", int(getpid()));
  const std::string text = pid.data() + ProgramName() + '\n' + HostName() + '\n';
  const bool written = ::write(fd, text.data(), text.size()) == ssize_t(text.size());
  if (::close(fd) != 0 || !written) {
    ::unlink(path.c_str());
    return {};
  }
  return path;
}

}  // namespace

TUucpLock::TUucpLock(const std::string& device) {
  const std::string path = LockPathFor(device);
  const std::string candidate = WriteCandidate();
  // A lock that appears between the look and the link is looked at again; two processes that
  // both replace the same stale lock are settled by the advisory lock on the device.
  for (int attempt = 0; attempt < 3 && m_path.empty(); ++attempt) {
    const pid_t owner = OwnerOf(path);
    if (owner < 0 || (owner > 0 && Alive(owner))) {
      if (!candidate.empty()) ::unlink(candidate.c_str());
      throw EComPort(CError_OpenFailed, EBUSY);
    }
    if (owner > 0) ::unlink(path.c_str());  // its process is gone
    if (candidate.empty()) break;
    if (::link(candidate.c_str(), path.c_str()) == 0)
      m_path = path;
    else if (errno != EEXIST)
      break;
  }
  if (!candidate.empty()) ::unlink(candidate.c_str());
}

TUucpLock::~TUucpLock() {
  if (!m_path.empty() && OwnerOf(m_path) == getpid()) ::unlink(m_path.c_str());
}
