#pragma once

#include <QProcess>

#include <sys/prctl.h>

#include <csignal>

// Makes a child process die with the test program, even when the test program crashes.
inline void dieWithParent(QProcess& process) {
  process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
}
