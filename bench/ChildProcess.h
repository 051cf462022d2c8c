#pragma once

#include <sys/resource.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

// A program started by a benchmark, which owns it: a child still running when this goes is
// killed and reaped. Its end can be waited for exactly (a pidfd), with its resource usage.
class ChildProcess {
public:
  struct Exit {
    int status = 0;  // as wait4 gives it
    rusage usage{};
  };

  // environment: NAME=VALUE entries that replace or add to this process's own environment; a
  // NAME alone takes that variable away.
  // Descriptor fdToPass, if not -1, is handed to the child under the same number.
  ChildProcess(const std::vector<std::string>& argv, const std::vector<std::string>& environment,
               int fdToPass = -1);
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  int pid() const { return m_pid; }
  // Readable once the child has ended; for poll() beside other descriptors.
  int exitDescriptor() const { return m_pidfd; }
  bool running() const { return m_pid > 0; }

  // Waits for the end; nothing if the child is still running after the timeout.
  std::optional<Exit> wait(std::chrono::milliseconds timeout);
  void kill();

private:
  int m_pid = -1;
  int m_pidfd = -1;
};
