#pragma once

#include <QString>
#include <QStringList>

// The system's list of serial ports, as the settings dialog offers them. Reads sysfs only and
// never opens a device, since opening one can disturb whatever hangs on it.
class SerialPorts {
public:
  // The roots are those of the running system; tests hand in a folder tree of their own.
  explicit SerialPorts(QString sysRoot = QStringLiteral("/sys"),
                       QString devRoot = QStringLiteral("/dev"));

  // Every 8250-style UART that is really there as "COMn" (ttyS0 is "COM1"), other serial
  // devices such as USB adapters by their device path, and the names that the port mappings map;
  // sorted as text without regard to case, each name once. Throws EComPort ("Registry error"
  // with the system's error number) when the list of tty devices cannot be read.
  QStringList list() const;

private:
  QString m_sysRoot;
  QString m_devRoot;
};
