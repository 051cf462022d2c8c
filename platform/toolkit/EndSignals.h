#pragma once

#include <functional>

class QCoreApplication;

// SIGTERM, SIGINT and SIGHUP (kill, Ctrl-C in the terminal, the end of the session) as requests to
// end the program rather than its sudden end. Their handler only writes to a pipe, on whatever
// thread a signal lands; the user-interface thread reads the pipe in its event loop. One object
// per process; from its construction to its destruction none of these signals ends the process.
// Windows has no such signals for a program of its own windows: there the object watches nothing.
class EndSignals {
public:
  EndSignals();
  ~EndSignals();  // the signals' default actions again
  EndSignals(const EndSignals&) = delete;
  EndSignals& operator=(const EndSignals&) = delete;

  // From now on, for every signal noted (one that came before included) the request runs on the
  // user-interface thread, whichever event loop runs there. The watch goes with the application.
  void watch(QCoreApplication& application, std::function<void()> request);

private:
  int m_pipe[2] = {-1, -1};
};
