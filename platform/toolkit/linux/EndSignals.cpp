/*
 * Carries a signal from the handler to the event loop as a byte in a non-blocking pipe. The
 * constructor opens the pipe and installs the handler, so bytes gather there even before watch()
 * attaches a notifier to the read end. The notifier then empties the pipe and calls the request.
 */
#include "EndSignals.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <system_error>

namespace {
constexpr std::array HandledSignals{SIGTERM, SIGINT, SIGHUP};

// The handler reaches the pipe through this alone.
int g_noteEnd = -1;

extern "C" void noteEndSignal(int) {
  // The handler may interrupt code that has yet to read errno from its own failed call.
  const int saved = errno;
  const char byte = 1;
  // A full pipe holds enough notes already.
  [[maybe_unused]] const ssize_t written = ::write(g_noteEnd, &byte, 1);
  errno = saved;
}
}  // namespace

EndSignals::EndSignals() {
  if (::pipe2(m_pipe, O_CLOEXEC | O_NONBLOCK) != 0)
    throw std::system_error(errno, std::generic_category(), "pipe2");
  // Set before the handlers are installed, so that the first signal finds the pipe.
  g_noteEnd = m_pipe[1];
  struct sigaction action {};
  action.sa_handler = noteEndSignal;
  sigemptyset(&action.sa_mask);
  // Calls that a signal interrupts go on; the rest of the program already retries the others.
  action.sa_flags = SA_RESTART;
  for (const int signal : HandledSignals) sigaction(signal, &action, nullptr);
}

EndSignals::~EndSignals() {
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  // Default actions return before the pipe closes, so a later signal does not write to a closed
  // descriptor.
  for (const int signal : HandledSignals) sigaction(signal, &action, nullptr);
  g_noteEnd = -1;
  ::close(m_pipe[0]);
  ::close(m_pipe[1]);
}

void EndSignals::watch(QCoreApplication& application, std::function<void()> request) {
  auto* notifier = new QSocketNotifier(m_pipe[0], QSocketNotifier::Read, &application);
  const int notes = m_pipe[0];
  QObject::connect(notifier, &QSocketNotifier::activated, notifier,
                   [notes, request = std::move(request)] {
                     char bytes[64];
                     // Ends when the empty pipe makes read fail instead of block. Three signals
                     // noted together give one request; one arriving during the request leaves a
                     // new byte.
                     while (::read(notes, bytes, sizeof bytes) > 0) {
                     }
                     request();
                   });
}
