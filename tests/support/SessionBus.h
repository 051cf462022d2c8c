#pragma once

#include <QString>
#include <QTemporaryDir>

#include <sys/types.h>

// A D-Bus session bus of the caller's own: a dbus-daemon with the standard session configuration,
// ended and reaped with the object, so that nothing of it outlives a test or a benchmark. The
// daemon and every service it starts get a runtime folder of their own (XDG_RUNTIME_DIR): the
// accessibility bus launcher puts its socket at a fixed name there, which would otherwise be one
// path for every bus of the same user, and another test's launcher would take it over.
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

  QTemporaryDir m_runtimeDir;
  pid_t m_pid = -1;
  QString m_address;
};
