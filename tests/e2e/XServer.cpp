#include "XServer.h"

#include <QDeadlineTimer>

#include <sys/prctl.h>
#include <csignal>

void DieWithParent(QProcess& process) {
  process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
}

XServer::XServer() {
  DieWithParent(m_process);
  m_process.setProcessChannelMode(QProcess::SeparateChannels);
  m_process.setStandardErrorFile(QProcess::nullDevice());
  // -displayfd 1: the server picks a free display and writes its number on our pipe once it
  // accepts connections. -noreset: no server reset between one program under test and the next.
  m_process.start(QStringLiteral(XVFB_PROGRAM),
                  {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                   QStringLiteral("0"), QStringLiteral("1024x768x24"), QStringLiteral("-nolisten"),
                   QStringLiteral("tcp"), QStringLiteral("-noreset")});
  QByteArray announced;
  const QDeadlineTimer deadline(15000);
  while (!announced.contains('\n') && !deadline.hasExpired() &&
         m_process.state() != QProcess::NotRunning) {
    m_process.waitForReadyRead(static_cast<int>(deadline.remainingTime()));
    announced += m_process.readAllStandardOutput();
  }
  bool ok = false;
  const int number = announced.trimmed().toInt(&ok);
  if (ok) m_display = u':' + QString::number(number);
}

XServer::~XServer() {
  if (m_process.state() == QProcess::NotRunning) return;
  m_process.terminate();
  if (!m_process.waitForFinished(5000)) {
    m_process.kill();
    m_process.waitForFinished(5000);
  }
}
