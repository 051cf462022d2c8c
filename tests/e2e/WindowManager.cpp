/*
 * Starts Openbox on the given display with a temporary folder as its home, then asks the root
 * window every 20 ms whether a window manager has announced itself, until one has, the process
 * ends or ten seconds pass.
 */
#include "WindowManager.h"

#include "DieWithParent.h"
#include "XClient.h"

#include <QDeadlineTimer>
#include <QProcessEnvironment>
#include <QThread>

WindowManager::WindowManager(const QString& display) {
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(QStringLiteral("DISPLAY"), display);
  environment.insert(QStringLiteral("HOME"), m_home.path());
  environment.insert(QStringLiteral("XDG_CONFIG_HOME"), m_home.path());
  environment.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
  m_process.setProcessEnvironment(environment);
  m_process.setStandardOutputFile(QProcess::nullDevice());
  m_process.setStandardErrorFile(QProcess::nullDevice());
  dieWithParent(m_process);
  m_process.start(QStringLiteral(OPENBOX_PROGRAM), {QStringLiteral("--sm-disable")});
  if (!m_process.waitForStarted()) return;
  XClient x(display);
  const QDeadlineTimer deadline(10000);
  // The assignment stands first in the condition, so m_started holds the latest answer whichever
  // of the three ends the loop.
  while (!(m_started = x.windowManagerRuns()) && !deadline.hasExpired() &&
         m_process.state() == QProcess::Running)
    QThread::msleep(20);
}

WindowManager::~WindowManager() { endProcess(m_process); }
