#pragma once

#include <QString>
#include <QStringList>

// The system's list of serial ports, as the settings dialog offers them: the data of every value
// under the local machine's registry key HARDWARE\DEVICEMAP\SERIALCOMM, where Windows and the
// drivers of USB adapters list the ports that are there. Never opens a device.
class SerialPorts {
public:
  // Sorted as text without regard to case ("COM10" before "COM2"), each name once. Throws
  // EComPort ("Registry error" with the system's error number) when the key cannot be opened,
  // as on a machine without serial ports, or read.
  QStringList list() const;
};
