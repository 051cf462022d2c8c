#pragma once

#include <QByteArray>
#include <QString>

#include <chrono>

// A pseudo-terminal pair for tests: the program opens the device side by name, the test reads and
// writes the far side. Never a real serial device.
class PtyPair {
public:
  PtyPair();
  ~PtyPair();
  PtyPair(const PtyPair&) = delete;
  PtyPair& operator=(const PtyPair&) = delete;

  QString DevicePath() const { return m_devicePath; }
  int FarEnd() const { return m_master; }

  // Reads until n bytes have arrived or the time is up; returns what arrived.
  QByteArray Read(int n, std::chrono::milliseconds timeout = std::chrono::milliseconds(2000));
  // Everything that arrives within the quiet time.
  QByteArray ReadAll(std::chrono::milliseconds quiet = std::chrono::milliseconds(100));
  void Write(const QByteArray& bytes);
  // The far end goes away: the device side then sees a hang-up.
  void HangUp();

private:
  int m_master = -1;
  int m_slave = -1;  // kept open so that the device side never sees a hang-up between users
  QString m_devicePath;
};

// Maps the port name to a device for everything opened from now on.
void MapPort(const QString& name, const QString& device);
