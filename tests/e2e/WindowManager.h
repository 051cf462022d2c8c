#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

// A window manager of the test's own on its display (Openbox, with a configuration folder of its
// own, so that none of the machine's applies): it frames the windows and tells their frames, as a
// desktop does. Ended with the object.
class WindowManager {
public:
  // Waits until it manages the display; started() tells whether it does.
  explicit WindowManager(const QString& display);
  ~WindowManager();
  WindowManager(const WindowManager&) = delete;
  WindowManager& operator=(const WindowManager&) = delete;

  bool started() const { return m_started; }

private:
  QTemporaryDir m_home;
  QProcess m_process;
  bool m_started = false;
};
