#pragma once

#include <QProcess>

#include <sys/prctl.h>

#include <csignal>

// Makes a child process die with the test program, even when the test program crashes.
inline void dieWithParent(QProcess& process) {
  process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
}

// Ends a child process: asks it to (SIGTERM), and kills it when it has not ended within the
// patience; waits as long again for it to go.
inline void endProcess(QProcess& process, int patienceMs = 3000) {
  if (process.state() == QProcess::NotRunning) return;
  process.terminate();
  if (!process.waitForFinished(patienceMs)) {
    process.kill();
    process.waitForFinished(patienceMs);
  }
}
