#pragma once

#include <QSize>
#include <QString>

#include <sys/types.h>

// An X server of a test's or a benchmark's own (Xvfb, one screen of 24 bits, 1024x768 unless
// asked otherwise) on a display number that it picks itself. It is ended with the object, and
// killed with the program that started it should that die first.
class XvfbServer {
public:
  // Waits until the server takes clients; throws std::runtime_error when it does not.
  explicit XvfbServer(QSize screen = {1024, 768});
  ~XvfbServer();
  XvfbServer(const XvfbServer&) = delete;
  XvfbServer& operator=(const XvfbServer&) = delete;

  QString display() const { return m_display; }  // ":N"

private:
  void stop();

  pid_t m_pid = -1;
  QString m_display;
};
