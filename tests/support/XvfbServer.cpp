#include "XvfbServer.h"

#include "FileDescriptor.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

XvfbServer::XvfbServer(QSize screen) {
  int pipe[2];
  if (::pipe2(pipe, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  const FileDescriptor announcements(pipe[0]);
  FileDescriptor announcer(pipe[1]);
  const FileDescriptor null(::open("/dev/null", O_WRONLY | O_CLOEXEC));
  // -displayfd: the server picks a free display and writes its number there once it accepts
  // connections. -noreset: no server reset between one client and the next.
  const std::string size =
      std::to_string(screen.width()) + 'x' + std::to_string(screen.height()) + "x24";
  std::vector<std::string> args{XVFB_PROGRAM, "-displayfd", std::to_string(announcer.get()),
                                "-screen",    "0",          size,
                                "-nolisten",  "tcp",        "-noreset"};
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  const pid_t parent = ::getpid();
  m_pid = ::fork();
  if (m_pid < 0) throw std::runtime_error("fork failed");
  if (m_pid == 0) {
    // Only async-signal-safe calls between fork and exec.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != parent) ::_exit(127);
    ::fcntl(announcer.get(), F_SETFD, 0);  // the one descriptor the server keeps
    if (null) ::dup2(null.get(), STDERR_FILENO);
    ::execvp(argv[0], argv.data());
    ::_exit(127);
  }
  announcer = FileDescriptor();
  std::string number;
  for (;;) {
    pollfd p{announcements.get(), POLLIN, 0};
    if (::poll(&p, 1, 15000) <= 0) break;
    char c;
    if (::read(announcements.get(), &c, 1) != 1 || c == '\n') break;
    number += c;
  }
  if (number.empty()) {
    stop();
    throw std::runtime_error("Xvfb did not start");
  }
  m_display = QString::fromStdString(':' + number);
}

XvfbServer::~XvfbServer() { stop(); }

void XvfbServer::stop() {
  if (m_pid <= 0) return;
  // Asked to end first, so that it removes its lock and socket files; killed if it does not.
  ::kill(m_pid, SIGTERM);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (::waitpid(m_pid, nullptr, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(m_pid, SIGKILL);
      ::waitpid(m_pid, nullptr, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  m_pid = -1;
}
