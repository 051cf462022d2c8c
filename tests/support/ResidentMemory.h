#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

// The resident memory of a process, named as /proc names it ("self" is this one), in KiB; 0 once
// it is gone.
inline qint64 residentKiB(const QString& process = QStringLiteral("self")) {
  QFile status(QStringLiteral("/proc/%1/status").arg(process));
  if (!status.open(QIODevice::ReadOnly)) return 0;
  for (const QByteArray& line : status.readAll().split('\n'))
    if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').front().toLongLong();
  return 0;
}
