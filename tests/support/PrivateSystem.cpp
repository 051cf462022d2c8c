/*
 * Moves the calling process into a mount namespace of its own and covers parts of the system's
 * folders with content from one folder. The order in enter() matters: leave the shared namespace,
 * map the ids, cut mount propagation, then mount. The first failing step ends it and comes back as
 * text, without undoing the earlier ones; empty text means success. unavailable() runs the same
 * enter() in a forked child, so the caller's own namespace stays as it was, and gets the text back
 * through a pipe.
 */
#include "PrivateSystem.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace {

// Reads errno, so it has to run before any cleanup, such as an rmdir, can overwrite the failing
// call's value.
std::string failure(const std::string& step) { return step + ": " + std::strerror(errno); }

// Does not create the file, and sends the text in one write, as the kernel requires for an id map.
bool writeFile(const std::string& path, const std::string& text) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool written = ::write(fd, text.data(), text.size()) == ssize_t(text.size());
  return ::close(fd) == 0 && written;
}

// An empty file or folder for a mount to cover.
bool mountPoint(const std::string& path, bool folder) {
  // What an earlier use of the same folder left behind is accepted, so the folder can serve again.
  if (folder) return ::mkdir(path.c_str(), 0755) == 0 || errno == EEXIST;
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  return fd >= 0 && ::close(fd) == 0;
}

std::string bind(const std::string& from, const std::string& to, bool folder) {
  if (!mountPoint(to, folder)) return failure("making " + to);
  if (::mount(from.c_str(), to.c_str(), nullptr, MS_BIND | MS_REC, nullptr) != 0)
    return failure("binding " + from + " on " + to);
  return {};
}

// The new namespace's own /dev, built under folder/dev (on the test's file system, where the
// device nodes bound in from the machine's /dev stay usable also in a user namespace).
std::string privateDev(const std::string& folder, const std::string& serialStandIn) {
  const std::string dev = folder + "/dev";
  if (!mountPoint(dev, true)) return failure("making " + dev);
  for (const char* node : {"null", "zero", "full", "random", "urandom", "tty", "ptmx"})
    if (std::string error = bind(std::string("/dev/") + node, dev + '/' + node, false);
        !error.empty())
      return error;
  if (std::string error = bind("/dev/pts", dev + "/pts", true); !error.empty()) return error;
  if (!mountPoint(dev + "/shm", true) ||
      ::mount("shm", (dev + "/shm").c_str(), "tmpfs", 0, "mode=1777") != 0)
    return failure("mounting " + dev + "/shm");
  // These resolve through /proc/self when used, so each process finds its own descriptors.
  for (const auto& [name, target] : {std::pair{"fd", "/proc/self/fd"},
                                     {"stdin", "/proc/self/fd/0"},
                                     {"stdout", "/proc/self/fd/1"},
                                     {"stderr", "/proc/self/fd/2"}})
    if (::symlink(target, (dev + '/' + name).c_str()) != 0 && errno != EEXIST)
      return failure("linking " + dev + '/' + name);
  if (std::string error = bind(serialStandIn, dev + "/ttyS0", false); !error.empty()) return error;
  // Comes last, because the binds above still need the machine's /dev as their source. Recursive,
  // because a plain bind would show the empty files under dev instead of the nodes mounted on
  // them.
  if (::mount(dev.c_str(), "/dev", nullptr, MS_BIND | MS_REC, nullptr) != 0)
    return failure("binding " + dev + " on /dev");
  return {};
}

}  // namespace

PrivateSystem::PrivateSystem(std::string folder, std::string serialStandIn)
    : m_folder(std::move(folder)), m_serialStandIn(std::move(serialStandIn)) {}

std::string PrivateSystem::enter() const {
  // Read before unshare: in a new user namespace the ids show as the overflow id until the maps
  // are written.
  const uid_t uid = geteuid();
  const gid_t gid = getegid();
  if (uid == 0) {
    if (::unshare(CLONE_NEWNS) != 0) return failure("a mount namespace");
  } else {
    // The user stays who they are inside, with the rights to mount there only.
    if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) return failure("a user namespace");
    // An unprivileged process may write gid_map only after setgroups is denied. Each map reads
    // inside id, outside id, count: user 1000 writes "1000 1000 1" and keeps that number inside.
    if (!writeFile("/proc/self/setgroups", "deny") ||
        !writeFile("/proc/self/uid_map", std::to_string(uid) + ' ' + std::to_string(uid) + " 1") ||
        !writeFile("/proc/self/gid_map", std::to_string(gid) + ' ' + std::to_string(gid) + " 1"))
      return failure("mapping the user");
  }
  // Nothing mounted from here on reaches the machine's own namespace.
  if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
    return failure("making the mounts private");
  const std::string lock = m_folder + "/lock";
  if (!mountPoint(lock, true)) return failure("making " + lock);
  if (::mount(lock.c_str(), "/var/lock", nullptr, MS_BIND, nullptr) != 0)
    return failure("binding " + lock + " on /var/lock");
  if (struct stat etc{}; ::stat((m_folder + "/etc").c_str(), &etc) == 0) {
    // The leftmost layer is the top one, so a file in the test's etc hides its namesake in /etc.
    const std::string layers = "lowerdir=" + m_folder + "/etc:/etc";
    if (::mount("overlay", "/etc", "overlay", MS_RDONLY, layers.c_str()) != 0)
      return failure("laying " + m_folder + "/etc over /etc");
  }
  if (!m_serialStandIn.empty()) return privateDev(m_folder, m_serialStandIn);
  return {};
}

std::string PrivateSystem::unavailable() {
  // The answer does not change within a run, and every data row asks.
  static const std::string verdict = [] {
    char folder[] = "/tmp/private-system-XXXXXX";
    if (!::mkdtemp(folder)) return failure("a folder for the probe");
    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0) {
      const std::string why = failure("a pipe");
      ::rmdir(folder);
      return why;
    }
    const pid_t child = ::fork();
    if (child < 0) {
      const std::string why = failure("a process for the probe");
      ::close(report[0]);
      ::close(report[1]);
      ::rmdir(folder);
      return why;
    }
    if (child == 0) {
      const std::string error = PrivateSystem(folder).enter();
      [[maybe_unused]] const ssize_t n = ::write(report[1], error.data(), error.size());
      ::_exit(0);
    }
    ::close(report[1]);
    std::string error;
    char buffer[512];
    // Ends when the child exits; this works only because the parent has closed its own copy of the
    // write end.
    for (ssize_t n; (n = ::read(report[0], buffer, sizeof buffer)) > 0;) error.append(buffer, n);
    ::close(report[0]);
    ::waitpid(child, nullptr, 0);
    ::rmdir((std::string(folder) + "/lock").c_str());
    ::rmdir(folder);
    if (error.empty()) return std::string();
    return "a private mount namespace takes root or user namespaces open to users (" + error + ")";
  }();
  return verdict;
}
