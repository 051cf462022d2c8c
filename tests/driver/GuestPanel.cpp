/*
 * Runs the panel as a background process in the guest and talks to it in lines of text: perform()
 * sends a command and collect() reads the replies up to the closing one. Reading the "exit" line
 * sets m_ended, and the destructor then has nothing to kill.
 */
#include "GuestPanel.h"

namespace {
using namespace std::chrono_literals;
const QString Errors = QStringLiteral("/tmp/panel.err");
const QString Pid = QStringLiteral("/tmp/panel.pid");
}  // namespace

GuestPanel::GuestPanel(Guest& guest, const QString& device, const QString& otherPorts)
    : m_guest(guest) {
  const QString program = Guest::guestPath(QStringLiteral(DRIVER_PANEL_PROGRAM));
  const QString ports = QStringLiteral("COM1=") + device +
                        (otherPorts.isEmpty() ? QString() : QLatin1Char(';') + otherPorts);
  m_started.sent = WallClock::now();
  // The last & leaves the panel running behind run(); the inner shell waits for it and reports its
  // status as an "exit" line on descriptor 4.
  const Guest::Reply reply = m_guest.run(
      QStringLiteral("mkdir -p -m 700 /tmp/runtime; (KAMERA_PORTS='%1' "
                     "QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR=/tmp/runtime '%2' <&4 >&4 2>%3 & "
                     "echo $! >%4; wait $!; echo \"exit $?\" >&4) >/dev/null 2>&1 &")
          .arg(ports, program, Errors, Pid));
  if (reply.finished && reply.status == 0) m_started = collect(QStringLiteral("started"));
}

GuestPanel::~GuestPanel() {
  if (!m_ended) m_guest.run(QStringLiteral("kill $(cat %1); sleep 0.5").arg(Pid));
}

// The 30 seconds count for each line, not for the whole answer. On a time-out or "exit", done
// stays false and the boxes read so far are returned.
PanelAnswer GuestPanel::collect(const QString& last) {
  PanelAnswer answer;
  answer.sent = WallClock::now();
  for (;;) {
    const std::optional<QString> line = m_guest.programLine(30s);
    if (!line) return answer;
    if (line->startsWith(QStringLiteral("box "))) {
      answer.boxTimes << line->section(QLatin1Char(' '), 1, 1).toInt();
      answer.boxes << line->section(QLatin1Char(' '), 2);
    } else if (line->startsWith(last)) {
      answer.milliseconds = line->section(QLatin1Char(' '), 1, 1).toInt();
      answer.done = true;
      answer.answered = WallClock::now();
      return answer;
    } else if (line->startsWith(QStringLiteral("exit "))) {
      m_ended = true;
      return answer;
    }
  }
}

PanelAnswer GuestPanel::perform(const QString& command) {
  const WallClock::time_point sent = WallClock::now();
  m_guest.program().send(command.toUtf8() + '\n');
  PanelAnswer answer = collect(QStringLiteral("done"));
  // collect() takes its own time only after the command has gone out, so the earlier one replaces
  // it.
  answer.sent = sent;
  return answer;
}

// Skips other lines until "exit". If collect() has already read that line, the status is gone and
// the result is nothing.
std::optional<int> GuestPanel::exit() {
  while (!m_ended) {
    const std::optional<QString> line = m_guest.programLine(30s);
    if (!line) return std::nullopt;
    if (line->startsWith(QStringLiteral("exit "))) {
      m_ended = true;
      return line->section(QLatin1Char(' '), 1, 1).toInt();
    }
  }
  return std::nullopt;
}

QString GuestPanel::pid() { return m_guest.run(QStringLiteral("cat ") + Pid).output.trimmed(); }

QString GuestPanel::errors() { return m_guest.run(QStringLiteral("cat ") + Errors).output; }
