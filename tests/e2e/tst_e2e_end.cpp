// The ways the program ends other than "Koniec" and the close box: the signals of kill, Ctrl-C and
// a logout, and the display going away. Each must let the port go at once: no exclusive mode left
// on the device, no lock held, and nothing sent on the way out.
#include "PanelLayout.h"
#include "PtyPair.h"
#include "Session.h"
#include "XvfbServer.h"

#include <QTest>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <memory>
#include <stdexcept>

using namespace std::chrono_literals;

namespace {
constexpr int Up = 5, Light1 = 7;

// The program under test with its window up and the start-up frame on the line.
std::unique_ptr<Session> startPanel(const QString& display, QRect& client) {
  auto session = std::make_unique<Session>(display, QStringLiteral(KAMERA_PROGRAM), QStringList{},
                                           Session::Port::PseudoTerminal);
  if (!session->started() || !session->xdo(moveTo(Parking)) || !session->waitUntil([&] {
        return session->x().firstMap(QStringLiteral("Form1")).has_value();
      }) ||
      !session->waitUntil([&] { return session->line().size() >= 8; }))
    return nullptr;
  client = session->x().geometry(session->x().firstMap(QStringLiteral("Form1"))->window);
  return session;
}

// The steps before the end: "light" switches lighting channel 1 on, "hold" presses "Góra", "Opis"
// and "Parametry" open the information window and the settings dialog.
bool prepare(Session& session, const QRect& client, const QString& state, QStringList& frames) {
  const auto at = [&](const char* name) {
    return client.topLeft() + controlRect(QString::fromLatin1(name)).center();
  };
  const auto click = [&](const char* name) {
    return session.xdo(moveTo(at(name)) << QStringLiteral("click") << QStringLiteral("1"));
  };
  if (state == u"light") {
    frames << frameWith({Light1});
    if (!click("KKl1")) return false;
  } else if (state == u"hold") {
    frames << frameWith({Up});
    if (!session.xdo(moveTo(at("KKl3")) << QStringLiteral("mousedown") << QStringLiteral("1")))
      return false;
  } else if (state == u"Opis" || state == u"Parametry") {
    const bool info = state == u"Opis";
    if (!click(info ? "Informacja" : "Ustawienia")) return false;
    const QString title = info ? QStringLiteral("Info") : QStringLiteral("Setup");
    if (!session.waitUntil([&] { return session.x().firstMap(title).has_value(); })) return false;
  }
  return session.framesOnceThere(frames.size()) == frames;
}

const char* signalName(int signal) {
  switch (signal) {
    case SIGTERM: return "SIGTERM";
    case SIGINT: return "SIGINT";
    case SIGHUP: return "SIGHUP";
    default: return "?";
  }
}
}  // namespace

class TestEnd : public QObject {
  Q_OBJECT

private slots:
  void initTestCase();
  void cleanup();
  void cleanupTestCase() { m_server.reset(); }
  void bySignal_data();
  void bySignal();
  void signalDuringStartUpBox_data();
  void signalDuringStartUpBox();
  void lostDisplay_data();
  void lostDisplay();

private:
  // Another user could take the port now: exclusive mode is off and the lock is free.
  void portIsFree(Session& session);
  std::unique_ptr<XvfbServer> m_server;
};

void TestEnd::initTestCase() {
  try {
    m_server = std::make_unique<XvfbServer>();
  } catch (const std::runtime_error& e) {
    QFAIL(e.what());
  }
  Session::hideSerialDevices();
}

void TestEnd::cleanup() {
  runXdotool(m_server->display(), {QStringLiteral("mouseup"), QStringLiteral("1")});
}

void TestEnd::portIsFree(Session& session) {
  int exclusive = -1;
  QCOMPARE(::ioctl(session.pty()->device(), TIOCGEXCL, &exclusive), 0);
  QCOMPARE(exclusive, 0);
  const int fd =
      ::open(session.pty()->devicePath().toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  QVERIFY2(fd >= 0, std::strerror(errno));
  const bool locked = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
  ::close(fd);
  QVERIFY2(!locked, "the lock on the port is still held");
}

void TestEnd::bySignal_data() {
  QTest::addColumn<int>("signal");
  QTest::addColumn<QString>("state");      // "idle", "light" or "hold"
  QTest::addColumn<QString>("lastFrame");  // what the program sends on the way out, if anything

  for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
    QTest::addRow("%s, idle", signalName(signal)) << signal << "idle" << QString();
    QTest::addRow("%s, a light on", signalName(signal)) << signal << "light" << QString();
  }
  // The window goes, so the hold ends and the camera stops; nothing else is sent.
  QTest::addRow("SIGTERM, Góra held") << SIGTERM << "hold" << frameWith();
  // A modal window runs an event loop of its own; the request ends it too.
  QTest::addRow("SIGTERM, Opis open") << SIGTERM << "Opis" << QString();
  QTest::addRow("SIGHUP, Parametry open") << SIGHUP << "Parametry" << QString();
}

// The program ends as "Koniec" ends it: exit status 0, nothing sent, the port free at once.
void TestEnd::bySignal() {
  QFETCH(int, signal);
  QFETCH(QString, state);
  QFETCH(QString, lastFrame);
  QRect client;
  const std::unique_ptr<Session> session = startPanel(m_server->display(), client);
  QVERIFY2(session, "the panel did not come up");
  QStringList frames{frameWith()};
  QVERIFY2(prepare(*session, client, state, frames), qPrintable(session->frames().join(u'|')));

  QCOMPARE(::kill(static_cast<pid_t>(session->program().processId()), signal), 0);
  QVERIFY2(session->waitForExit(5s), "the program did not end");
  QCOMPARE(session->program().exitStatus(), QProcess::NormalExit);
  QCOMPARE(session->program().exitCode(), 0);
  if (!lastFrame.isEmpty()) frames << lastFrame;
  QCOMPARE(session->frames(), frames);
  portIsFree(*session);
}

void TestEnd::signalDuringStartUpBox_data() {
  QTest::addColumn<int>("signal");
  for (const int signal : {SIGTERM, SIGINT, SIGHUP}) QTest::newRow(signalName(signal)) << signal;
}

// The box that reports a port that cannot be opened holds start-up; a signal then ends the
// program without showing the panel.
void TestEnd::signalDuringStartUpBox() {
  QFETCH(int, signal);
  Session session(m_server->display(), QStringLiteral(KAMERA_PROGRAM), {}, Session::Port::Missing);
  QVERIFY(session.started());
  QVERIFY2(
      session.waitUntil([&] { return session.x().firstMap(QStringLiteral("kamera")).has_value(); }),
      "no error box came up");
  QCOMPARE(::kill(static_cast<pid_t>(session.program().processId()), signal), 0);
  QVERIFY2(session.waitForExit(5s), "the program did not end");
  QCOMPARE(session.program().exitStatus(), QProcess::NormalExit);
  QCOMPARE(session.program().exitCode(), 0);
  session.pump();
  QVERIFY(!session.x().firstMap(QStringLiteral("Form1")).has_value());
}

void TestEnd::lostDisplay_data() {
  QTest::addColumn<QString>("state");
  QTest::newRow("idle") << "idle";
  QTest::newRow("a light on") << "light";
}

// The X server goes away under the panel (its own server, stopped by the test): the program ends,
// sends nothing and lets the port go.
void TestEnd::lostDisplay() {
  QFETCH(QString, state);
  std::unique_ptr<XvfbServer> server;
  try {
    server = std::make_unique<XvfbServer>();
  } catch (const std::runtime_error& e) {
    QFAIL(e.what());
  }
  QRect client;
  const std::unique_ptr<Session> session = startPanel(server->display(), client);
  QVERIFY2(session, "the panel did not come up");
  QStringList frames{frameWith()};
  QVERIFY(prepare(*session, client, state, frames));

  server.reset();
  QVERIFY2(session->waitForExit(5s), "the program did not end");
  QCOMPARE(session->program().exitStatus(), QProcess::NormalExit);
  qInfo("exit status %d", session->program().exitCode());
  QCOMPARE(session->frames(), frames);
  portIsFree(*session);
}

QTEST_GUILESS_MAIN(TestEnd)
#include "tst_e2e_end.moc"
