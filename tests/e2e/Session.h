#pragma once

#include "XClient.h"

#include <QByteArray>
#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class PtyPair;
class Ser2net;

struct LineByte {
  Clock::time_point when;  // when the test read it
  std::uint8_t value;
};

// One run of a program on the test display, with "COM1" mapped to a pseudo-terminal of the
// session's own (directly, or through ser2net on loopback as rfc2217://), or to a device that does
// not exist, and a record, with times, of every byte on the line and every top-level window that
// came and went. The program is ended with the session.
class Session {
public:
  enum class Port { PseudoTerminal, Network, Missing };
  static constexpr std::chrono::milliseconds Patience{15000};

  // settings: environment variables of the program's own, each "NAME=value".
  Session(const QString& display, const QString& program, const QStringList& arguments, Port port,
          const QStringList& settings = {});
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  bool started() const;
  QString display() const { return m_display; }
  QProcess& program() { return m_program; }
  XClient& x() { return m_x; }
  // The pseudo-terminal that "COM1" is mapped to; null for a missing port.
  PtyPair* pty() const { return m_pty.get(); }
  // The ser2net in front of it for a network port; null otherwise.
  Ser2net* server() const { return m_server.get(); }

  // Reads the line and the display until the condition holds (true) or the time is up (false).
  bool waitUntil(const std::function<bool()>& condition,
                 std::chrono::milliseconds timeout = Patience);
  // Reads the line and the display for the given time.
  void watch(std::chrono::milliseconds time);
  // Takes what the line and the display hold now, without waiting.
  void pump() { pumpOnce(std::chrono::milliseconds(0)); }
  // Waits for the program to end; reads what it left on the line.
  bool waitForExit(std::chrono::milliseconds timeout = Patience);

  const std::vector<LineByte>& line() const { return m_line; }
  // The line in frames of eight bytes, each as "00 00 00 00 00 00 00 FF"; an incomplete rest last.
  QStringList frames() const;
  // Frames() once at least this many frames have come, or when the time is up.
  QStringList framesOnceThere(qsizetype count);

  // Runs xdotool on the session's display and waits for it; false when it failed.
  bool xdo(const QStringList& arguments);
  // Starts xdotool without waiting and returns the time just before it was started.
  Clock::time_point startXdo(const QStringList& arguments);
  bool finishXdo();

  // Hides the machine's real serial devices from the programs started from now on, where the
  // wrapper works here; tells whether it does.
  static bool hideSerialDevices();

private:
  void pumpOnce(std::chrono::milliseconds timeout);
  void readLine(Clock::time_point now);

  QString m_display;
  QTemporaryDir m_runtimeDir;
  std::unique_ptr<PtyPair> m_pty;
  std::unique_ptr<Ser2net> m_server;  // after m_pty: ended first
  XClient m_x;
  std::vector<LineByte> m_line;
  QProcess m_program;
  QProcess m_xdo;
};

QString hexFrame(const QByteArray& bytes);
// Runs xdotool on the display and waits for it; false when it failed.
bool runXdotool(const QString& display, const QStringList& arguments);
