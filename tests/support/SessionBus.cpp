/*
 * Spawns a dbus-daemon with a runtime folder of its own and learns its address through a pipe. The
 * constructor builds the child's environment, passes the write end on as descriptor 3 and reads
 * the other end until a newline completes the address. It calls stop() itself when no address
 * comes, since a constructor that throws gets no destructor call.
 */
#include "SessionBus.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

extern char** environ;

namespace {
// The daemon writes its address to this descriptor, then a newline.
constexpr int AddressDescriptor = 3;
constexpr int PatienceMs = 10000;
}  // namespace

SessionBus::SessionBus() {
  if (!m_runtimeDir.isValid()) throw std::runtime_error("no runtime folder for the session bus");
  const std::string runtime = "XDG_RUNTIME_DIR=" + m_runtimeDir.path().toStdString();
  // Holds borrowed pointers: environ's strings and runtime must stay in place until posix_spawnp
  // returns.
  std::vector<char*> environment;
  for (char** variable = environ; *variable; ++variable)
    if (!std::string_view(*variable).starts_with("XDG_RUNTIME_DIR="))
      environment.push_back(*variable);
  environment.push_back(const_cast<char*>(runtime.c_str()));
  environment.push_back(nullptr);

  int pipe[2];
  if (::pipe2(pipe, O_CLOEXEC) != 0) throw std::runtime_error("pipe2 failed");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipe[1], AddressDescriptor);
  char program[] = "dbus-daemon";
  char session[] = "--session";
  char nofork[] = "--nofork";
  char print[] = "--print-address=3";
  char* argv[] = {program, session, nofork, print, nullptr};
  const int failed = posix_spawnp(&m_pid, program, &actions, nullptr, argv, environment.data());
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipe[1]);
  if (failed) {
    ::close(pipe[0]);
    m_pid = -1;
    throw std::runtime_error(std::string("cannot start dbus-daemon: ") + std::strerror(failed));
  }
  std::string address;
  char buffer[512];
  for (;;) {
    pollfd p{pipe[0], POLLIN, 0};
    // A timeout, an error and end of file all end the loop; the limit holds for each wait, not for
    // their sum.
    const ssize_t got = ::poll(&p, 1, PatienceMs) > 0 ? ::read(pipe[0], buffer, sizeof buffer) : 0;
    if (got <= 0) break;
    address.append(buffer, static_cast<std::size_t>(got));
    if (address.back() == '\n') break;
  }
  ::close(pipe[0]);
  if (address.empty() || address.back() != '\n') {
    stop();
    throw std::runtime_error("dbus-daemon did not tell its address");
  }
  address.pop_back();
  m_address = QString::fromStdString(address);
}

SessionBus::~SessionBus() { stop(); }

void SessionBus::stop() {
  // Makes a second call harmless, and keeps -1 from kill, which would signal every process it may.
  if (m_pid <= 0) return;
  ::kill(m_pid, SIGTERM);
  ::waitpid(m_pid, nullptr, 0);
  m_pid = -1;
}
