// The real program as a screen reader meets it: over AT-SPI, on a session bus and an accessibility
// bus of the test's own, driven with real X input. The test is also where every process that the
// program, the buses and the accessibility services start ends up (a child subreaper), so that it
// sees whatever any of them leaves running.
#include "AtSpiClient.h"
#include "Session.h"
#include "SessionBus.h"
#include "XvfbServer.h"

#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusVariant>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTest>

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <set>

using namespace std::chrono_literals;

namespace {
// A point of the screen away from every window of the program.
const QPoint Parking(1010, 750);

using Objects = std::vector<AtSpiClient::Object>;

// The processes whose parent is this test program, by process id and name.
std::set<std::pair<pid_t, QString>> childProcesses() {
  std::set<std::pair<pid_t, QString>> children;
  for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
    bool number = false;
    const pid_t pid = entry.toInt(&number);
    if (!number) continue;
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) continue;
    // "pid (name) state ppid ...": the name may hold blanks and brackets.
    const QByteArray line = stat.readAll();
    const qsizetype open = line.indexOf('('), close = line.lastIndexOf(')');
    if (open < 0 || close < open) continue;
    const QList<QByteArray> rest = line.mid(close + 2).split(' ');
    if (rest.size() > 1 && rest[1].toInt() == ::getpid())
      children.insert({pid, QString::fromUtf8(line.mid(open + 1, close - open - 1))});
  }
  return children;
}

QString describe(const std::set<std::pair<pid_t, QString>>& processes) {
  QStringList names;
  for (const auto& [pid, name] : processes) names << QStringLiteral("%1 %2").arg(pid).arg(name);
  return names.join(QStringLiteral(", "));
}

// Waits for the processes beyond those expected to end; ends and reaps those that do not and
// returns them.
std::set<std::pair<pid_t, QString>> leftOver(const std::set<std::pair<pid_t, QString>>& expected) {
  std::set<std::pair<pid_t, QString>> extra;
  for (int round = 0; round < 100; ++round) {
    extra.clear();
    for (const auto& child : childProcesses())
      if (!expected.contains(child)) extra.insert(child);
    // Orphans that came to this program and ended are reaped here, so that they do not stay.
    for (const auto& [pid, name] : extra) ::waitpid(pid, nullptr, WNOHANG);
    if (extra.empty()) return extra;
    QTest::qWait(20);
  }
  for (const auto& [pid, name] : extra) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
  }
  return extra;
}

const AtSpiClient::Object* find(const Objects& objects,
                                const std::function<bool(const AtSpiClient::Object&)>& match) {
  const auto found = std::ranges::find_if(objects, match);
  return found == objects.end() ? nullptr : &*found;
}

const AtSpiClient::Object* named(const Objects& objects, const QString& name) {
  return find(objects, [&](const AtSpiClient::Object& o) { return o.name == name; });
}

const AtSpiClient::Object* described(const Objects& objects, const QString& description) {
  return find(objects, [&](const AtSpiClient::Object& o) { return o.description == description; });
}

QStringList moveTo(const QPoint& point) {
  return {QStringLiteral("mousemove"), QString::number(point.x()), QString::number(point.y())};
}
}  // namespace

class TestAccessibility : public QObject {
  Q_OBJECT

private slots:
  void initTestCase();
  void cleanup();
  void cleanupTestCase();

  void lighting_data();
  void lighting();
  void allOff();
  void descriptions_data();
  void descriptions();
  void directionPressedWhileHeld_data();
  void directionPressedWhileHeld();
  void errorBoxText();
  void noSessionBusLeftBehind();

private:
  std::unique_ptr<Session> start(Session::Port port, bool withBus = true);
  // Reads the program's objects until the condition holds on them; false when the time is up.
  bool waitForObjects(Session& session, const std::function<bool(const Objects&)>& condition,
                      Objects* objects = nullptr);
  bool waitForEvent(Session& session, const std::function<bool(const AtSpiClient::Event&)>& match);
  // The panel's main window, shown and exposed over AT-SPI.
  Session& panel();

  std::unique_ptr<XvfbServer> m_server;
  std::unique_ptr<SessionBus> m_bus;
  std::unique_ptr<AtSpiClient> m_client;
  std::unique_ptr<Session> m_panel;  // shared by the cases that only read
};

void TestAccessibility::initTestCase() {
  QVERIFY(::prctl(PR_SET_CHILD_SUBREAPER, 1) == 0);
  m_server = std::make_unique<XvfbServer>();
  // Settings are kept in memory: the accessibility services start no settings service of the
  // desktop's.
  qputenv("GSETTINGS_BACKEND", "memory");
  m_bus = std::make_unique<SessionBus>();
  // As a screen reader does when it starts: it says so on the session bus, which starts the
  // accessibility bus for it.
  QDBusConnection bus = QDBusConnection::connectToBus(m_bus->address(), QStringLiteral("test"));
  QVERIFY(bus.isConnected());
  {
    QDBusInterface status(QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                          QStringLiteral("org.freedesktop.DBus.Properties"), bus);
    const QDBusMessage reply =
        status.call(QStringLiteral("Set"), QStringLiteral("org.a11y.Status"),
                    QStringLiteral("ScreenReaderEnabled"), QVariant::fromValue(QDBusVariant(true)));
    QVERIFY2(reply.type() == QDBusMessage::ReplyMessage, qPrintable(reply.errorMessage()));
  }
  QDBusConnection::disconnectFromBus(QStringLiteral("test"));
  m_client = std::make_unique<AtSpiClient>(m_bus->address());
}

void TestAccessibility::cleanup() {
  runXdotool(m_server->display(),
             {QStringLiteral("mouseup"), QStringLiteral("1"), QStringLiteral("mouseup"),
              QStringLiteral("2"), QStringLiteral("mouseup"), QStringLiteral("3")});
}

// Nothing that the program, the buses or the accessibility services started may outlive them.
void TestAccessibility::cleanupTestCase() {
  m_panel.reset();
  m_client.reset();
  m_bus.reset();
  m_server.reset();
  const auto left = leftOver({});
  QVERIFY2(left.empty(), qPrintable(QStringLiteral("left running: ") + describe(left)));
}

std::unique_ptr<Session> TestAccessibility::start(Session::Port port, bool withBus) {
  QStringList settings;
  if (withBus) settings << QStringLiteral("DBUS_SESSION_BUS_ADDRESS=") + m_bus->address();
  auto session = std::make_unique<Session>(m_server->display(), QStringLiteral(KAMERA_PROGRAM),
                                           QStringList{}, port, settings);
  if (!session->started()) return nullptr;
  session->xdo(moveTo(Parking));
  return session;
}

bool TestAccessibility::waitForObjects(Session& session,
                                       const std::function<bool(const Objects&)>& condition,
                                       Objects* objects) {
  Objects last;
  const bool held = session.waitUntil([&] {
    m_client->pump();
    last = m_client->objects(session.program().processId());
    return condition(last);
  });
  if (objects) *objects = last;
  return held;
}

bool TestAccessibility::waitForEvent(Session& session,
                                     const std::function<bool(const AtSpiClient::Event&)>& match) {
  return session.waitUntil([&] {
    m_client->pump();
    return std::ranges::any_of(m_client->events(), match);
  });
}

Session& TestAccessibility::panel() {
  if (!m_panel) {
    m_panel = start(Session::Port::PseudoTerminal);
    if (m_panel)
      waitForObjects(*m_panel, [](const Objects& o) { return named(o, QStringLiteral("Koniec")); });
  }
  return *m_panel;
}

void TestAccessibility::lighting_data() {
  QTest::addColumn<QString>("button");
  QTest::addColumn<QString>("lampHint");
  QTest::addColumn<QString>("otherLampHint");
  QTest::newRow("Oświetlenie 1") << QStringLiteral("Oświetlenie 1")
                                 << QStringLiteral("Wskaźnik aktywności urządzenia 1")
                                 << QStringLiteral("Wskaźnik aktywności urządzenia 2");
  QTest::newRow("Oświetlenie 2") << QStringLiteral("Oświetlenie 2")
                                 << QStringLiteral("Wskaźnik aktywności urządzenia 2")
                                 << QStringLiteral("Wskaźnik aktywności urządzenia 1");
}

// A lamp says in words whether its channel is on, with an event as it switches; its lighting
// button is checked while the channel is on. The other lamp stays as it was.
void TestAccessibility::lighting() {
  QFETCH(QString, button);
  QFETCH(QString, lampHint);
  QFETCH(QString, otherLampHint);
  Session& session = panel();
  const QString on = QStringLiteral("włączone"), off = QStringLiteral("wyłączone");
  Objects objects;
  QVERIFY2(waitForObjects(
               session, [&](const Objects& o) { return named(o, button); }, &objects),
           "the panel is not on the accessibility bus");
  const auto lamp = [&](const Objects& o, const QString& hint) {
    const AtSpiClient::Object* found = described(o, hint);
    return found ? found->name : QString();
  };
  QCOMPARE(described(objects, lampHint)->role, QStringLiteral("image"));
  QCOMPARE(lamp(objects, lampHint), off);
  QCOMPARE(lamp(objects, otherLampHint), off);
  QCOMPARE(named(objects, button)->role, QStringLiteral("check box"));
  QVERIFY(!named(objects, button)->states.contains(QStringLiteral("checked")));

  for (const QString& now : {on, off}) {
    m_client->forgetEvents();
    QVERIFY(session.xdo(moveTo(named(objects, button)->extents.center())
                        << QStringLiteral("click") << QStringLiteral("1")));
    QVERIFY(session.xdo(moveTo(Parking)));
    QVERIFY2(waitForEvent(session,
                          [&](const AtSpiClient::Event& e) {
                            return e.type == u"object:property-change:accessible-name" &&
                                   e.sourceDescription == lampHint && e.sourceName == now;
                          }),
             qPrintable(QStringLiteral("no name change of the lamp to ") + now));
    QVERIFY2(waitForEvent(session,
                          [&](const AtSpiClient::Event& e) {
                            return e.type == u"object:state-changed:checked" &&
                                   e.sourceName == button && e.detail1 == (now == on ? 1 : 0);
                          }),
             "no change of the button's checked state");
    QVERIFY(waitForObjects(
        session,
        [&](const Objects& o) {
          const AtSpiClient::Object* b = named(o, button);
          return b && b->states.contains(QStringLiteral("checked")) == (now == on);
        },
        &objects));
    QCOMPARE(lamp(objects, lampHint), now);
    QCOMPARE(lamp(objects, otherLampHint), off);
    // Two clicks on one spot must not make a double click.
    session.watch(500ms);
  }
}

// "Wyłącz" switches both channels off, and so their buttons read unchecked and their lamps off.
void TestAccessibility::allOff() {
  Session& session = panel();
  Objects objects;
  const QString lighting[] = {QStringLiteral("Oświetlenie 1"), QStringLiteral("Oświetlenie 2")};
  QVERIFY(waitForObjects(
      session, [](const Objects& o) { return named(o, QStringLiteral("Wyłącz")); }, &objects));
  const auto click = [&](const QString& name) {
    return session.xdo(moveTo(named(objects, name)->extents.center())
                       << QStringLiteral("click") << QStringLiteral("1"));
  };
  const auto lit = [&](const Objects& o, bool on) {
    for (const QString& button : lighting)
      if (named(o, button)->states.contains(QStringLiteral("checked")) != on) return false;
    const QString lamp = on ? QStringLiteral("włączone") : QStringLiteral("wyłączone");
    return std::ranges::count_if(o, [&](const auto& x) { return x.name == lamp; }) == 2;
  };
  for (const QString& button : lighting) QVERIFY(click(button));
  QVERIFY2(waitForObjects(session, [&](const Objects& o) { return lit(o, true); }),
           "both channels should be on");
  QVERIFY(click(QStringLiteral("Wyłącz")));
  QVERIFY2(waitForObjects(session, [&](const Objects& o) { return lit(o, false); }),
           "both channels should be off");
  QVERIFY(session.xdo(moveTo(Parking)));
}

void TestAccessibility::descriptions_data() {
  QTest::addColumn<QString>("name");
  QTest::addColumn<QString>("role");
  QTest::addColumn<QString>("description");
  const auto row = [](const char* name, const char* role, const char* description) {
    QTest::newRow(name) << QString::fromUtf8(name) << QString::fromUtf8(role)
                        << QString::fromUtf8(description);
  };
  row("Oświetlenie 1", "check box", "Włączenie/wyłączenie urządzenia 1");
  row("Oświetlenie 2", "check box", "Włączenie/wyłączenie urządzenia 2");
  row("Góra", "push button", "Włączenie/wyłączenie urządzenia 3");
  row("Dół", "push button", "Włączenie/wyłączenie urządzenia 4");
  row("Lewo", "push button", "Włączenie/wyłączenie urządzenia 6");
  row("Prawo", "push button", "Włączenie/wyłączenie urządzenia 8");
  row("Wyłącz", "push button", "Wszystkie urządzenia zostaną wyłączone");
  row("Parametry", "push button", "Tu możesz zmienić parametry portu");
  row("Opis", "push button", "Informacje o programie i autorze");
  row("Koniec", "push button", "Zakończenie pracy programu");
  row("Zdjęcie kamery", "image", "");
}

// Every control of the panel keeps its hint as its description; the picture is named.
void TestAccessibility::descriptions() {
  QFETCH(QString, name);
  QFETCH(QString, role);
  QFETCH(QString, description);
  Objects objects;
  QVERIFY2(waitForObjects(
               panel(), [&](const Objects& o) { return named(o, name); }, &objects),
           qPrintable(name + QStringLiteral(" is not on the accessibility bus")));
  QCOMPARE(named(objects, name)->role, role);
  QCOMPARE(named(objects, name)->description, description);
}

void TestAccessibility::directionPressedWhileHeld_data() {
  QTest::addColumn<QString>("button");
  QTest::addColumn<QString>("mouseButton");
  QTest::newRow("Góra, left button") << QStringLiteral("Góra") << QStringLiteral("1");
  QTest::newRow("Dół, right button") << QStringLiteral("Dół") << QStringLiteral("3");
  QTest::newRow("Lewo, middle button") << QStringLiteral("Lewo") << QStringLiteral("2");
}

// A direction button is pressed exactly while a mouse button holds it, whichever. (Qt's bridge
// sends no event for this state, but reports it whenever it is read.)
void TestAccessibility::directionPressedWhileHeld() {
  QFETCH(QString, button);
  QFETCH(QString, mouseButton);
  Session& session = panel();
  Objects objects;
  QVERIFY(waitForObjects(
      session, [&](const Objects& o) { return named(o, button); }, &objects));
  QVERIFY(!named(objects, button)->states.contains(QStringLiteral("pressed")));
  const QPoint at = named(objects, button)->extents.center();
  for (const bool held : {true, false}) {
    QVERIFY(session.xdo(held ? moveTo(at) << QStringLiteral("mousedown") << mouseButton
                             : QStringList{QStringLiteral("mouseup"), mouseButton}));
    QVERIFY2(waitForObjects(session,
                            [&](const Objects& o) {
                              return named(o, button)->states.contains(QStringLiteral("pressed")) ==
                                     held;
                            }),
             held ? "not pressed while held" : "still pressed after the release");
  }
  QVERIFY(session.xdo(moveTo(Parking)));
}

// The error box at start-up can be read, before the panel is there: its text is the serial layer's.
void TestAccessibility::errorBoxText() {
  const std::unique_ptr<Session> session = start(Session::Port::Missing);
  QVERIFY(session);
  const QString text = QStringLiteral("Unable to open com port (win error code: 2)");
  Objects objects;
  QVERIFY2(waitForObjects(
               *session, [&](const Objects& o) { return named(o, text); }, &objects),
           "the error box's text is not on the accessibility bus");
  QCOMPARE(named(objects, text)->role, QStringLiteral("label"));
  QVERIFY2(!named(objects, QStringLiteral("Koniec")), "the panel came up under the error box");
  QVERIFY(session->waitUntil(
      [&] { return session->x().firstMap(QStringLiteral("kamera")).has_value(); }));
  QVERIFY(session->xdo({QStringLiteral("windowfocus"), QStringLiteral("--sync"),
                        QString::number(session->x().firstMap(QStringLiteral("kamera"))->window),
                        QStringLiteral("key"), QStringLiteral("Return")}));
  QVERIFY2(
      waitForObjects(*session, [](const Objects& o) { return named(o, QStringLiteral("Koniec")); }),
      "no panel after the error box");
}

// Started without a session bus, as outside a desktop session, the program leaves nothing running
// when it ends: no bus is launched for it.
void TestAccessibility::noSessionBusLeftBehind() {
  m_panel.reset();
  const auto before = childProcesses();
  {
    const std::unique_ptr<Session> session = start(Session::Port::PseudoTerminal, false);
    QVERIFY(session);
    QVERIFY2(session->waitUntil(
                 [&] { return session->x().firstMap(QStringLiteral("Form1")).has_value(); }),
             "no window \"Form1\" came up");
    QVERIFY(session->x().requestClose(session->x().firstMap(QStringLiteral("Form1"))->window));
    QVERIFY2(session->waitForExit(), "the program did not end");
  }
  const auto left = leftOver(before);
  QVERIFY2(left.empty(), qPrintable(QStringLiteral("left running: ") + describe(left)));
}

QTEST_GUILESS_MAIN(TestAccessibility)
#include "tst_e2e_a11y.moc"
