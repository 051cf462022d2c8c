#pragma once

#include "PortNames.h"

#include <QByteArray>
#include <QString>

// What the serial layer tells standard error (which a desktop session keeps in its journal),
// beside the error box: every EComPort raised writes one line naming the program, the port and
// its device, the operation, the system's error text and number, and, for a refused permission,
// the group the user must be in.

// The port that this thread is working on while a port operation runs, for the failure line:
// the target it resolved to, or only its name while it is not open.
class TPortAtWork {
public:
  explicit TPortAtWork(const TPortTarget& target);
  explicit TPortAtWork(const QString& closedPort);
  ~TPortAtWork();
  TPortAtWork(const TPortAtWork&) = delete;
  TPortAtWork& operator=(const TPortAtWork&) = delete;

  // "<name> (<device>)", "<name> (no device[: why])" or "<name> (not open)".
  QByteArray Description() const;
  QByteArray Device() const { return m_target ? m_target->Device : QByteArray(); }

  static const TPortAtWork* Current();

private:
  const TPortTarget* m_target = nullptr;
  QString m_closedPort;
  const TPortAtWork* m_outer;
};

// The failure line of an EComPort with this code and errno; EComPort's constructor calls it.
void ReportComFailure(int code, int error);
