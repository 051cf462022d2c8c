#include "UucpLock.h"

#include "EComPort.h"
#include "RegularFile.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <string>

namespace {

// /run/lock on current systems, where /var/lock links to it.
constexpr const char* LockFolder = "/var/lock";

std::string lockPathFor(const std::string& device) {
  std::string name = device.starts_with("/dev/") ? device.substr(5) : device;
  for (char& c : name)
    if (c == '/') c = '_';
  return std::string(LockFolder) + "/LCK.." + name;
}

// A lock holds a PID line, a program's name and a host's name, each far shorter than this; a larger
// file is no lock of any program.
constexpr std::size_t MaxLockFileSize = 1024;

// What a lock file says: pid 0 when there is no such file; otherwise the process it names, with the
// program's name when it gives one, or what keeps it from naming one.
struct LockOwner {
  pid_t pid = 0;
  std::string program;
  std::string damage;  // empty for a lock that names a process
};

// The lock folder is open to every user: a link, a FIFO, a device or a huge file may stand under a
// lock's name. None of them is followed, opened or read whole.
LockOwner ownerOf(const std::string& path) {
  const RegularFile file = readRegularFile(path, MaxLockFileSize, RegularFile::Links::Refuse);
  if (file.missing) return {};
  if (!file.wasRead()) return {0, {}, file.problem()};
  const std::string& text = file.text;
  if (text.empty()) return {0, {}, "it is empty"};
  const std::size_t start = text.find_first_not_of(' ');
  const std::size_t end = text.find('\n');
  const std::string digits =
      start == std::string::npos ? std::string() : text.substr(start, end - start);
  if (digits.empty() || digits.size() > 9 ||
      digits.find_first_not_of("0123456789") != std::string::npos)
    return {0, {}, "it names no process"};
  const auto pid = static_cast<pid_t>(std::stol(digits));
  if (pid <= 0) return {0, {}, "it names no process"};
  const std::size_t nameEnd = end == std::string::npos ? end : text.find('\n', end + 1);
  return {
      pid, end == std::string::npos ? std::string() : text.substr(end + 1, nameEnd - end - 1), {}};
}

std::string baseName(const std::string& path) { return path.substr(path.rfind('/') + 1); }

// The file name of a process's program; empty when it cannot be read.
std::string programOf(const std::string& process) {
  std::array<char, 4096> target{};
  const ssize_t n = readlink(("/proc/" + process + "/exe").c_str(), target.data(), target.size());
  std::string name = n > 0 ? std::string(target.data(), std::size_t(n)) : std::string();
  if (const std::string deleted = " (deleted)"; name.ends_with(deleted))
    name.resize(name.size() - deleted.size());
  return baseName(name);
}

// The kernel's short name for a process's program (15 characters at most); empty when unknown.
std::string shortNameOf(pid_t pid) {
  std::string name;
  if (std::FILE* comm = std::fopen(("/proc/" + std::to_string(pid) + "/comm").c_str(), "re")) {
    std::array<char, 64> line{};
    if (std::fgets(line.data(), line.size(), comm)) name = line.data();
    std::fclose(comm);
  }
  if (!name.empty() && name.back() == '\n') name.pop_back();
  return name;
}

// Whether the lock's owner still runs. PIDs come round again, within minutes on a busy machine,
// so a lock that names its program is a living process's only while that PID runs the program,
// by its file name or by the kernel's short name for it, as Qt reads its lock files.
bool alive(const LockOwner& owner) {
  if (kill(owner.pid, 0) != 0 && errno != EPERM) return false;
  if (owner.program.empty()) return true;
  const std::string program = baseName(owner.program);
  const std::string running = programOf(std::to_string(owner.pid));
  const std::string shortName = shortNameOf(owner.pid);
  if (running.empty() && shortName.empty()) return true;  // nothing to tell them apart by
  return program == running || (!shortName.empty() && program.substr(0, 15) == shortName);
}

// " (<program>)" for the lock's owner, when its name is known.
std::string nameOf(const LockOwner& owner) {
  std::string name = owner.program.empty() ? programOf(std::to_string(owner.pid)) : owner.program;
  return name.empty() ? std::string() : " (" + baseName(name) + ")";
}

std::string hostName() {
  std::array<char, 256> name{};
  return gethostname(name.data(), name.size() - 1) == 0 ? name.data() : "";
}

// The lock's contents written whole under a name of this process's own, so that nobody ever
// reads a part of them under the lock's name; empty when the folder cannot be written.
std::string writeCandidate() {
  const std::string path = std::string(LockFolder) + "/LTMP." + std::to_string(getpid());
  ::unlink(path.c_str());  // left by an earlier process with this PID
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) return {};
  std::array<char, 16> pid{};
  std::snprintf(pid.data(), pid.size(), "%10d\n", int(getpid()));
  const std::string text = pid.data() + programOf("self") + '\n' + hostName() + '\n';
  const bool written = ::write(fd, text.data(), text.size()) == ssize_t(text.size());
  if (::close(fd) != 0 || !written) {
    ::unlink(path.c_str());
    return {};
  }
  return path;
}

}  // namespace

UucpLock::UucpLock(const std::string& device) {
  const std::string path = lockPathFor(device);
  const std::string candidate = writeCandidate();
  // A lock that appears between the look and the link is looked at again; two processes that
  // both replace the same stale lock are settled by the advisory lock on the device.
  for (int attempt = 0; attempt < 3 && m_path.empty(); ++attempt) {
    const LockOwner owner = ownerOf(path);
    std::string refusal;
    if (!owner.damage.empty())
      refusal = "the lock file " + path + " is not a valid lock: " + owner.damage +
                "; it may be removed once no program uses the device";
    else if (owner.pid > 0 && alive(owner))
      refusal = "process " + std::to_string(owner.pid) + nameOf(owner) +
                " holds the device by its lock file " + path;
    if (!refusal.empty()) {
      if (!candidate.empty()) ::unlink(candidate.c_str());
      throw EComPort(OpenFailedError, EBUSY, refusal);
    }
    if (owner.pid > 0) ::unlink(path.c_str());  // its process is gone
    if (candidate.empty()) break;
    if (::link(candidate.c_str(), path.c_str()) == 0)
      m_path = path;
    else if (errno != EEXIST)
      break;
  }
  if (!candidate.empty()) ::unlink(candidate.c_str());
}

UucpLock::~UucpLock() {
  if (!m_path.empty() && ownerOf(m_path).pid == getpid()) ::unlink(m_path.c_str());
}
