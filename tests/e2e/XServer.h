#pragma once

#include <QProcess>
#include <QString>

// An Xvfb of the tests' own on a display number that it picks itself (1024x768, 24 bits), ended
// with the object, and killed with the test program should that die first.
class XServer {
public:
  XServer();  // waits until the server has taken its display; IsUp() tells whether it did
  ~XServer();
  XServer(const XServer&) = delete;
  XServer& operator=(const XServer&) = delete;

  bool IsUp() const { return !m_display.isEmpty(); }
  QString Display() const { return m_display; }  // ":N"

private:
  QProcess m_process;
  QString m_display;
};

// Makes a child process die with the test program, even when the test program crashes.
void DieWithParent(QProcess& process);
