/*
 * Runs a program on a test display and records what it writes to its serial line and what its
 * windows do. The constructor builds the port chain, passes it to the program through the
 * environment and starts it. While a test waits, pumpOnce() polls the line and the display
 * together, adding timestamped bytes to m_line and passing window events to m_x; waitUntil(),
 * watch() and pump() all rest on it. No background thread reads here, so the record grows only
 * when one of these or waitForExit() is called. xdotool runs in a process of its own to supply
 * input.
 */
#include "Session.h"

#include "DieWithParent.h"
#include "MissingPath.h"
#include "PtyPair.h"
#include "Ser2net.h"

#include <QProcessEnvironment>

#include <poll.h>
#include <unistd.h>

#include <cerrno>

namespace {
// Shared by all sessions of the process and read when a session starts its program, so a change
// does not affect programs already running.
bool g_withoutSerialDevices = false;

QProcessEnvironment displayEnvironment(const QString& display) {
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(QStringLiteral("DISPLAY"), display);
  // Nothing of the desktop that runs the tests may reach the program under test.
  for (const char* name :
       {"WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS", "QT_QPA_PLATFORMTHEME", "QT_STYLE_OVERRIDE",
        "QT_SCALE_FACTOR", "QT_SCREEN_SCALE_FACTORS", "KAMERA_PORTS"})
    environment.remove(QString::fromLatin1(name));
  return environment;
}
}  // namespace

bool Session::hideSerialDevices() {
  // Hiding the machine's serial devices takes root; every run maps COM1 away from them anyway.
  const QString wrapper = QStringLiteral(WITHOUT_SERIAL_DEVICES);
  // The checks run from cheap to costly: a wrapper must be configured, the user must be root, and
  // a trial run of "true" through the wrapper must succeed.
  g_withoutSerialDevices = !wrapper.isEmpty() && ::geteuid() == 0 &&
                           QProcess::execute(wrapper, {QStringLiteral("true")}) == 0;
  return g_withoutSerialDevices;
}

bool runXdotool(const QString& display, const QStringList& arguments) {
  QProcess xdo;
  xdo.setProcessEnvironment(displayEnvironment(display));
  xdo.setProcessChannelMode(QProcess::ForwardedChannels);
  dieWithParent(xdo);
  xdo.start(QStringLiteral(XDOTOOL_PROGRAM), arguments);
  // A timeout, a crash and a nonzero exit code all count as failure.
  return xdo.waitForFinished(static_cast<int>(Session::Patience.count())) &&
         xdo.exitStatus() == QProcess::NormalExit && xdo.exitCode() == 0;
}

// The bytes 0x00 0xFF become "00 FF".
QString hexFrame(const QByteArray& bytes) {
  return QString::fromLatin1(bytes.toHex(' ').toUpper());
}

Session::Session(const QString& display, const QString& program, const QStringList& arguments,
                 Port port, const QStringList& settings)
    : m_display(display), m_x(display) {
  // Stays in force for Port::Missing; the other kinds replace it. For a network port the
  // pseudo-terminal's path goes to Ser2net first, and the program then gets the server's URL.
  QString device = missingPath(QStringLiteral("COM1"));
  if (port != Port::Missing) {
    m_pty = std::make_unique<PtyPair>();
    device = m_pty->devicePath();
  }
  if (port == Port::Network) {
    m_server = std::make_unique<Ser2net>(device);
    device = m_server->url();
  }
  QProcessEnvironment environment = displayEnvironment(display);
  environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
  environment.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
  environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtimeDir.path());
  environment.insert(QStringLiteral("KAMERA_PORTS"), QStringLiteral("COM1=") + device);
  // Inserted last, so a setting can override the values above. The split is at the first equals
  // sign: "A=b=c" sets A to "b=c".
  for (const QString& setting : settings) {
    const qsizetype equals = setting.indexOf(u'=');
    environment.insert(setting.left(equals), setting.mid(equals + 1));
  }
  m_program.setProcessEnvironment(environment);
  m_program.setProcessChannelMode(QProcess::ForwardedChannels);
  dieWithParent(m_program);
  if (g_withoutSerialDevices) {
    // The wrapper takes the program as its first argument, followed by the program's own
    // arguments.
    m_program.start(QStringLiteral(WITHOUT_SERIAL_DEVICES), QStringList{program} + arguments);
  } else {
    m_program.start(program, arguments);
  }
  m_program.waitForStarted();

  m_xdo.setProcessEnvironment(displayEnvironment(display));
  m_xdo.setProcessChannelMode(QProcess::ForwardedChannels);
  dieWithParent(m_xdo);
}

Session::~Session() {
  for (QProcess* process : {&m_xdo, &m_program}) endProcess(*process);
}

// Needs both the display connection and a program that has not ended.
bool Session::started() const {
  return m_x.isConnected() && m_program.state() != QProcess::NotRunning;
}

// Drains the line until a read yields nothing. This relies on the far end being non-blocking;
// otherwise the last read would wait. Bytes taken in one call share one time, that of the reading.
void Session::readLine(Clock::time_point now) {
  if (!m_pty) return;
  char buffer[256];
  for (;;) {
    const ssize_t count = ::read(m_pty->farEnd(), buffer, sizeof buffer);
    if (count <= 0) return;  // EAGAIN: nothing more for now
    for (ssize_t i = 0; i < count; ++i)
      m_line.push_back({now, static_cast<std::uint8_t>(buffer[i])});
  }
}

void Session::pumpOnce(std::chrono::milliseconds timeout) {
  pollfd descriptors[2];
  nfds_t count = 0;
  if (m_pty) descriptors[count++] = {m_pty->farEnd(), POLLIN, 0};
  if (m_x.isConnected()) descriptors[count++] = {m_x.descriptor(), POLLIN, 0};
  // Events already queued in the client no longer make its descriptor readable, so poll could
  // sleep although there is work to do.
  if (m_x.hasQueuedEvents()) timeout = std::chrono::milliseconds(0);
  ::poll(descriptors, count, static_cast<int>(timeout.count()));
  // The line first: a window seen in this round was mapped after whatever the line holds now.
  const Clock::time_point now = Clock::now();
  readLine(now);
  // The line's length places each window event among the bytes: those before this index had been
  // read when the event was taken.
  m_x.takeEvents(now, m_line.size());
}

// The condition is tested before the deadline, so it is checked at least once even with a zero
// timeout. With 50 ms the rounds wait at most about 20, 20 and 10 ms, less if data arrives.
bool Session::waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
  const Clock::time_point deadline = Clock::now() + timeout;
  for (;;) {
    if (condition()) return true;
    const Clock::time_point now = Clock::now();
    if (now >= deadline) return false;
    // Short rounds, so that a condition that reads the screen is looked at again soon.
    pumpOnce(std::min(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now),
                      std::chrono::milliseconds(20)));
  }
}

void Session::watch(std::chrono::milliseconds time) {
  // A condition that never holds makes waitUntil() keep reading for the full time.
  waitUntil([] { return false; }, time);
}

bool Session::waitForExit(std::chrono::milliseconds timeout) {
  const bool ended = m_program.waitForFinished(static_cast<int>(timeout.count()));
  // The line is not read during the wait, so the bytes left on it are fetched here, all with this
  // time. Window events stay pending until the next pump.
  readLine(Clock::now());
  return ended;
}

// Cuts the whole record anew on each call, counting from its first byte: 19 bytes give two full
// frames and a last one of three bytes.
QStringList Session::frames() const {
  QStringList frames;
  QByteArray frame;
  for (const LineByte& byte : m_line) {
    frame.append(static_cast<char>(byte.value));
    if (frame.size() == 8) {
      frames << hexFrame(frame);
      frame.clear();
    }
  }
  if (!frame.isEmpty()) frames << hexFrame(frame);
  return frames;
}

// An incomplete last frame counts too, so nine bytes satisfy a count of 2. When the time runs out,
// the list may be shorter than asked.
QStringList Session::framesOnceThere(qsizetype count) {
  waitUntil([&] { return frames().size() >= count; });
  return frames();
}

bool Session::xdo(const QStringList& arguments) {
  startXdo(arguments);
  return finishXdo();
}

// The time is taken before the start, so no effect of the input can precede it. All calls share
// m_xdo, so finishXdo() belongs before the next start.
Clock::time_point Session::startXdo(const QStringList& arguments) {
  const Clock::time_point before = Clock::now();
  m_xdo.start(QStringLiteral(XDOTOOL_PROGRAM), arguments);
  return before;
}

bool Session::finishXdo() {
  return m_xdo.waitForFinished(static_cast<int>(Patience.count())) &&
         m_xdo.exitStatus() == QProcess::NormalExit && m_xdo.exitCode() == 0;
}
