#pragma once

#include <QString>

#include <sys/types.h>

// A D-Bus session bus of the caller's own: a dbus-daemon with the standard session configuration,
// ended and reaped with the object, so that nothing of it outlives a test or a benchmark.
class SessionBus {
public:
  SessionBus();  // waits until the daemon listens; throws std::runtime_error when it does not
  ~SessionBus();
  SessionBus(const SessionBus&) = delete;
  SessionBus& operator=(const SessionBus&) = delete;

  // For DBUS_SESSION_BUS_ADDRESS.
  QString address() const { return m_address; }
  pid_t pid() const { return m_pid; }

private:
  void stop();

  pid_t m_pid = -1;
  QString m_address;
};
