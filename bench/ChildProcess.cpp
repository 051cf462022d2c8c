/*
 * Starts a program with an adjusted environment and ties its lifetime to an object. The
 * constructor spawns it and opens a pidfd, on which wait() can sleep with a timeout. Whichever of
 * wait() and kill() reaps the child sets m_pid to -1, which turns later calls of either into
 * no-ops.
 */
#include "ChildProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <stdexcept>

extern char** environ;

namespace {
// An override "LANG=C" replaces the inherited LANG, while a bare "LANG" removes it. Comparing up
// to and including the "=" leaves LANGUAGE alone.
std::vector<std::string> mergedEnvironment(const std::vector<std::string>& overrides) {
  std::vector<std::string> merged;
  for (const std::string& o : overrides)
    if (o.find('=') != std::string::npos) merged.push_back(o);
  for (char** entry = environ; *entry; ++entry) {
    const std::string current = *entry;
    const std::string name = current.substr(0, current.find('='));
    bool replaced = false;
    for (const std::string& o : overrides)
      replaced |= o == name || o.compare(0, name.size() + 1, name + "=") == 0;
    if (!replaced) merged.push_back(current);
  }
  return merged;
}

// The pointers lead into the given strings, which must stay alive and unchanged while the result
// is used.
std::vector<char*> pointers(std::vector<std::string>& strings) {
  std::vector<char*> pointers;
  for (std::string& s : strings) pointers.push_back(s.data());
  pointers.push_back(nullptr);
  return pointers;
}
}  // namespace

ChildProcess::ChildProcess(const std::vector<std::string>& argv,
                           const std::vector<std::string>& environment, int fdToPass) {
  std::vector<std::string> args = argv;
  std::vector<std::string> env = mergedEnvironment(environment);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Duplicating a descriptor onto itself clears its close-on-exec flag in the child.
  if (fdToPass >= 0) posix_spawn_file_actions_adddup2(&actions, fdToPass, fdToPass);
  // posix_spawn returns the error number itself, and takes a path without searching PATH.
  const int failed = posix_spawn(&m_pid, args.front().c_str(), &actions, nullptr,
                                 pointers(args).data(), pointers(env).data());
  posix_spawn_file_actions_destroy(&actions);
  if (failed) {
    m_pid = -1;
    throw std::runtime_error("cannot start " + args.front() + ": " + std::strerror(failed));
  }
  m_pidfd = static_cast<int>(::syscall(SYS_pidfd_open, m_pid, 0));
  if (m_pidfd < 0) {
    // A throwing constructor runs no destructor, so the child is killed and reaped here.
    kill();
    throw std::runtime_error("pidfd_open failed");
  }
}

ChildProcess::~ChildProcess() {
  kill();
  if (m_pidfd >= 0) ::close(m_pidfd);
}

std::optional<ChildProcess::Exit> ChildProcess::wait(std::chrono::milliseconds timeout) {
  if (m_pid <= 0) return std::nullopt;
  pollfd p{m_pidfd, POLLIN, 0};
  if (::poll(&p, 1, static_cast<int>(timeout.count())) <= 0) return std::nullopt;
  Exit exit;
  // The pidfd turns readable when the child ends, so this does not block.
  if (::wait4(m_pid, &exit.status, 0, &exit.usage) != m_pid) return std::nullopt;
  m_pid = -1;
  return exit;
}

void ChildProcess::kill() {
  if (m_pid <= 0) return;
  ::kill(m_pid, SIGKILL);
  ::waitpid(m_pid, nullptr, 0);
  // A reaped pid may be reused, and ::kill(-1) would signal every process it may reach.
  m_pid = -1;
}
