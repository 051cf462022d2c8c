#pragma once

#include "FileDescriptor.h"

#include <QByteArray>
#include <QString>

#include <chrono>

// A pseudo-terminal pair for tests and benchmarks: the program opens the device side by name, the
// test reads and writes the far side. Never a real serial device. Both descriptors are closed on
// exec, so that a program started meanwhile holds neither and a hang-up reaches the device side.
class PtyPair {
public:
  // How the line stands before anyone sets it up.
  enum class Line {
    Raw,            // bytes pass unchanged even before the program opens the device
    KernelDefault,  // as the kernel makes a terminal (canonical, echoing): opening must change it
  };

  explicit PtyPair(Line line = Line::Raw);
  ~PtyPair();  // hangs up first, so that the device side sees the far end go

  QString devicePath() const { return m_devicePath; }
  int farEnd() const { return m_master.get(); }
  // The pair's own descriptor on the device side, non-blocking: for the line's settings, or for
  // filling the far end's queue.
  int device() const { return m_slave.get(); }

  // Reads until n bytes have arrived or the time is up; returns what arrived. A zero timeout
  // takes only what is there already.
  QByteArray read(int n, std::chrono::milliseconds timeout = std::chrono::milliseconds(2000));
  // Everything that arrives within the quiet time.
  QByteArray readAll(std::chrono::milliseconds quiet = std::chrono::milliseconds(100));
  // Everything waiting at the far end now.
  QByteArray drain() { return readAll(std::chrono::milliseconds(0)); }
  void write(const QByteArray& bytes);
  // The far end goes away: the device side then sees a hang-up.
  void hangUp();

private:
  FileDescriptor m_master;
  FileDescriptor m_slave;  // kept open so that the device side never sees a hang-up between users
  QString m_devicePath;
};

// Maps the port name to a device for everything opened from now on.
void mapPort(const QString& name, const QString& device);
