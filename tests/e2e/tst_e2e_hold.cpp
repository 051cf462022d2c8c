// Holds on the direction buttons with real X input: presses that begin outside every window of the
// program, several mouse buttons down at once, released in either order, and keyboard focus moved
// during a hold. There is no window manager, so a press on the root window goes to no client.
#include "PanelLayout.h"
#include "Session.h"
#include "XvfbServer.h"

#include <QTest>

#include <memory>
#include <stdexcept>

using namespace std::chrono_literals;

namespace {
constexpr int Right = 0, Left = 2, Down = 4, Up = 5;

// Away from every window of the program.
const QPoint Outside(700, 700);

// The shadow edge that runs along the top of a colour button only while it is drawn pressed.
const QRgb Shadow = qRgb(0x9f, 0x9f, 0x9f);
bool drawnPressed(const QImage& shot, const QRect& button) {
  const int x = button.center().x();
  return shot.pixel(x, button.top()) == Shadow || shot.pixel(x, button.top() + 1) == Shadow;
}

// The time a step that sends nothing is watched for a stray frame.
constexpr std::chrono::milliseconds Quiet{150};
}  // namespace

class TestHold : public QObject {
  Q_OBJECT

private slots:
  void initTestCase();
  void cleanup();
  void cleanupTestCase() { m_server.reset(); }
  void mixedButtons_data();
  void mixedButtons();

private:
  std::unique_ptr<XvfbServer> m_server;
};

void TestHold::initTestCase() {
  try {
    m_server = std::make_unique<XvfbServer>();
  } catch (const std::runtime_error& e) {
    QFAIL(e.what());
  }
  Session::hideSerialDevices();
}

// A case that failed half-way may leave a mouse button down on the server.
void TestHold::cleanup() {
  runXdotool(m_server->display(),
             {QStringLiteral("mouseup"), QStringLiteral("1"), QStringLiteral("mouseup"),
              QStringLiteral("2"), QStringLiteral("mouseup"), QStringLiteral("3")});
}

void TestHold::mixedButtons_data() {
  QTest::addColumn<QStringList>("steps");
  QTest::addColumn<QStringList>("frames");  // what each step sends: one frame or nothing

  const auto row = [](const char* name,
                      std::initializer_list<std::pair<const char*, QString>> steps) {
    QStringList words, frames;
    for (const auto& [step, sent] : steps) {
      words << QString::fromUtf8(step);
      frames << sent;
    }
    QTest::newRow(name) << words << frames;
  };
  row("middle down outside, left click on Góra, middle up", {{"move outside", {}},
                                                             {"down 2", {}},
                                                             {"move KKl3", {}},
                                                             {"down 1", frameWith({Up})},
                                                             {"up 1", frameWith()},
                                                             {"up 2", {}}});
  row("middle down outside, left on Góra, middle up first", {{"move outside", {}},
                                                             {"down 2", {}},
                                                             {"move KKl3", {}},
                                                             {"down 1", frameWith({Up})},
                                                             {"up 2", {}},
                                                             {"up 1", frameWith()}});
  row("right down outside, left click on Prawo, right up", {{"move outside", {}},
                                                            {"down 3", {}},
                                                            {"move KKl8", {}},
                                                            {"down 1", frameWith({Right})},
                                                            {"up 1", frameWith()},
                                                            {"up 3", {}}});
  row("right down outside, left on Prawo, right up first", {{"move outside", {}},
                                                            {"down 3", {}},
                                                            {"move KKl8", {}},
                                                            {"down 1", frameWith({Right})},
                                                            {"up 3", {}},
                                                            {"up 1", frameWith()}});
  row("middle down outside, left on Lewo, right on Dół", {{"move outside", {}},
                                                          {"down 2", {}},
                                                          {"move KKl6", {}},
                                                          {"down 1", frameWith({Left})},
                                                          {"move KKl4", {}},
                                                          {"down 3", frameWith({Left, Down})},
                                                          {"up 1", frameWith({Down})},
                                                          {"up 2", {}},
                                                          {"up 3", frameWith()}});
  row("left and right on Dół, left up first", {{"move KKl4", {}},
                                               {"down 1", frameWith({Down})},
                                               {"down 3", {}},
                                               {"up 1", {}},
                                               {"up 3", frameWith()}});
  row("Tab during a hold on Góra", {{"focus", {}},
                                    {"move KKl3", {}},
                                    {"down 1", frameWith({Up})},
                                    {"key Tab", {}},
                                    {"up 1", frameWith()}});
  row("Shift+Tab during a hold on Dół", {{"focus", {}},
                                         {"move KKl4", {}},
                                         {"down 1", frameWith({Down})},
                                         {"key shift+Tab", {}},
                                         {"up 1", frameWith()}});
}

// Each row's steps, the far end read after every one, then an ordinary hold on "Góra", which must
// switch it on at the press and off at the release.
void TestHold::mixedButtons() {
  QFETCH(QStringList, steps);
  QFETCH(QStringList, frames);

  Session session(m_server->display(), QStringLiteral(KAMERA_PROGRAM), {},
                  Session::Port::PseudoTerminal);
  QVERIFY2(session.started(), "the program did not start");
  QVERIFY(session.xdo(moveTo(Parking)));
  QVERIFY2(
      session.waitUntil([&] { return session.x().firstMap(QStringLiteral("Form1")).has_value(); }),
      "no window \"Form1\" came up");
  const XWindowId window = session.x().firstMap(QStringLiteral("Form1"))->window;
  const QRect client = session.x().geometry(window);
  QVERIFY(!client.isEmpty());
  const auto centre = [&](const QString& name) {
    return client.topLeft() + controlRect(name).center();
  };

  const qsizetype rowSteps = steps.size();
  steps << QStringLiteral("move KKl3") << QStringLiteral("down 1") << QStringLiteral("up 1");
  frames << QString() << frameWith({Up}) << frameWith();
  QStringList expected{frameWith()};
  for (qsizetype i = 0; i < steps.size(); ++i) {
    const QStringList words = steps[i].split(u' ');
    QStringList arguments;
    if (words[0] == u"move") {
      arguments = moveTo(words[1] == u"outside" ? Outside : centre(words[1]));
    } else if (words[0] == u"down") {
      arguments = {QStringLiteral("mousedown"), words[1]};
    } else if (words[0] == u"up") {
      arguments = {QStringLiteral("mouseup"), words[1]};
    } else if (words[0] == u"key") {
      arguments = {QStringLiteral("key"), words[1]};
    } else if (words[0] == u"focus") {
      // Without a window manager nothing gives the window the keyboard.
      arguments = {QStringLiteral("windowfocus"), QStringLiteral("--sync"),
                   QString::number(window)};
    } else {
      QFAIL(qPrintable(QStringLiteral("unknown step ") + steps[i]));
    }
    QVERIFY2(session.xdo(arguments), qPrintable(steps[i]));
    if (!frames[i].isEmpty()) expected << frames[i];
    session.waitUntil([&] { return session.frames().size() >= expected.size(); }, 3s);
    session.watch(Quiet);
    QVERIFY2(session.frames() == expected,
             qPrintable(QStringLiteral("after step %1 (%2): %3")
                            .arg(i)
                            .arg(steps[i], session.frames().join(QStringLiteral(" | ")))));
    if (i + 1 == rowSteps) {
      // Every mouse button is up: no direction button may still look pressed.
      for (const char* name : {"KKl3", "KKl4", "KKl6", "KKl8"}) {
        const QRect button = controlRect(QString::fromLatin1(name));
        QVERIFY2(
            session.waitUntil(
                [&] {
                  const QImage shot = session.x().grabScreen(client);
                  return !shot.isNull() && !drawnPressed(shot, button);
                },
                2s),
            qPrintable(QStringLiteral("%1 still looks pressed").arg(QString::fromLatin1(name))));
      }
    }
  }
}

QTEST_GUILESS_MAIN(TestHold)
#include "tst_e2e_hold.moc"
