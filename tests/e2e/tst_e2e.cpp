// The real program on an X server of the test's own, driven with real X input through xdotool, its
// frames read at the far end of a pseudo-terminal mapped as "COM1". Screenshots go to the artefacts
// folder and are named in the output.
#include "PanelLayout.h"
#include "Ser2net.h"
#include "Session.h"
#include "XvfbServer.h"

#include <QDir>
#include <QProcess>
#include <QTest>

#include <unistd.h>

#include <algorithm>
#include <map>
#include <memory>
#include <stdexcept>

using namespace std::chrono_literals;

namespace {
const QString Off = QStringLiteral("00 00 00 00 00 00 00 00");
const QString Light1 = QStringLiteral("00 00 00 00 00 00 00 FF");
const QString Light2 = QStringLiteral("00 00 00 00 00 00 FF 00");
const QString Lights = QStringLiteral("00 00 00 00 00 00 FF FF");
const QString Up = QStringLiteral("00 00 00 00 00 FF 00 00");
const QString Down = QStringLiteral("00 00 00 00 FF 00 00 00");
const QString Left = QStringLiteral("00 00 FF 00 00 00 00 00");
const QString Right = QStringLiteral("FF 00 00 00 00 00 00 00");
const QString LightsUp = QStringLiteral("00 00 00 00 00 FF FF FF");

const QRgb Teal = qRgb(0, 128, 128);
const QRgb Yellow = qRgb(255, 255, 0);
const QRgb Lime = qRgb(0, 255, 0);
const QRgb Green = qRgb(0, 128, 0);

// A point of a colour button's face that neither the caption, the focus rectangle nor the frame
// covers: the middle column, just above the frame's lower edge.
QPoint facePoint(const QRect& button) {
  return {button.left() + button.width() / 2, button.top() + button.height() - 4};
}

QString hex(QRgb colour) { return QColor(colour).name(); }

bool nearBlack(QRgb pixel) { return std::max({qRed(pixel), qGreen(pixel), qBlue(pixel)}) < 48; }

// The caption's strokes inside the face: solid ones in exactly clGreen, and nothing near black (a
// black caption blended over a lime face would also give clGreen where it covers half a pixel).
bool captionIsGreen(const QImage& shot, const QRect& button) {
  int solid = 0;
  const QRect inside = button.adjusted(5, 5, -5, -5);
  for (int y = inside.top(); y <= inside.bottom(); ++y) {
    for (int x = inside.left(); x <= inside.right(); ++x) {
      if (nearBlack(shot.pixel(x, y))) return false;
      if (shot.pixel(x, y) == Green) ++solid;
    }
  }
  return solid >= 3;
}

// A caption in the window-text colour (black here) has solid strokes near black.
bool captionIsDark(const QImage& shot, const QRect& button) {
  const QRect inside = button.adjusted(5, 5, -5, -5);
  for (int y = inside.top(); y <= inside.bottom(); ++y)
    for (int x = inside.left(); x <= inside.right(); ++x)
      if (nearBlack(shot.pixel(x, y))) return true;
  return false;
}

QString fileSafe(QString text) {
  for (QChar& c : text)
    if (c.unicode() > 127 || !c.isLetterOrNumber()) c = u'_';
  return text;
}

// The program under test, started with its window shown.
struct Panel {
  std::unique_ptr<Session> session;
  XWindowId window = 0;
  QRect geometry;  // of the client area, on the screen

  QPoint at(const QString& control) const {
    return geometry.topLeft() + controlRect(control).center();
  }

  // The last press made, so that two separate clicks on one spot are not taken for a double click.
  QPoint lastPressAt;
  Clock::time_point lastPress;
};

// Longer than the toolkit's double-click interval (400 ms).
constexpr std::chrono::milliseconds DoubleClickGap{500};

}  // namespace

class TestEndToEnd : public QObject {
  Q_OBJECT

private slots:
  void initTestCase();
  void cleanup();
  void cleanupTestCase();

  void startupFrameBeforeWindow();
  void look();
  void gestures_data();
  void gestures();
  void hold_data();
  void hold();
  void keyboard_data();
  void keyboard();
  void modal_data();
  void modal();
  void exit_data();
  void exit();
  void missingPort();
  void networkPort();

private:
  void startPanel(Panel& panel);
  void runSteps(Panel& panel, const QStringList& steps);
  void focusPanel(Panel& panel);
  // Reads the panel's area of the screen until the condition holds; saves the last picture.
  bool waitForLook(Panel& panel, const QString& what,
                   const std::function<bool(const QImage&)>& look, QImage* shot = nullptr);
  QString savePicture(const QImage& picture, const QString& what);
  // The picture of an error box showing exactly this message, as the program's box would show it.
  void expectedBox(const QString& message, const QString& what, QImage& picture);
  // Waits for the window to show exactly the picture; saves what it showed.
  bool showsPicture(Session& session, XWindowId window, const QImage& picture, const QString& what);

  std::unique_ptr<XvfbServer> m_server;
};

void TestEndToEnd::initTestCase() {
  try {
    m_server = std::make_unique<XvfbServer>();
  } catch (const std::runtime_error& e) {
    QFAIL(e.what());
  }
  qInfo("X server on %s", qPrintable(m_server->display()));
  QVERIFY(QDir().mkpath(QStringLiteral(ARTEFACTS_DIR)));
  const bool hidden = Session::hideSerialDevices();
  qInfo(hidden ? "the program runs with the machine's serial devices hidden"
               : "the program runs with COM1 mapped only (no device hiding here)");
}

// A case that failed half-way may leave a mouse button down on the server, which would swallow
// the next case's press of it.
void TestEndToEnd::cleanup() {
  runXdotool(m_server->display(),
             {QStringLiteral("mouseup"), QStringLiteral("1"), QStringLiteral("mouseup"),
              QStringLiteral("2"), QStringLiteral("mouseup"), QStringLiteral("3")});
}

void TestEndToEnd::cleanupTestCase() { m_server.reset(); }

void TestEndToEnd::startPanel(Panel& panel) {
  panel.session = std::make_unique<Session>(m_server->display(), QStringLiteral(KAMERA_PROGRAM),
                                            QStringList{}, Session::Port::PseudoTerminal);
  Session& session = *panel.session;
  QVERIFY2(session.started(), "the program did not start");
  QVERIFY(session.xdo(moveTo(Parking)));
  QVERIFY2(
      session.waitUntil([&] { return session.x().firstMap(QStringLiteral("Form1")).has_value(); }),
      "no window \"Form1\" came up");
  panel.window = session.x().firstMap(QStringLiteral("Form1"))->window;
  panel.geometry = session.x().geometry(panel.window);
  QVERIFY(!panel.geometry.isEmpty());
  QVERIFY2(session.waitUntil([&] { return session.line().size() >= 8; }), "no start-up frame");
}

// Steps, each one xdotool run: "click KKl1", "dblclick KKl3", "press KKl4 3" (button 3 down over
// "Dół"), "release 3", "away" (the pointer off the window).
void TestEndToEnd::runSteps(Panel& panel, const QStringList& steps) {
  for (const QString& step : steps) {
    const QStringList words = step.split(u' ');
    if (words[0] == u"click" || words[0] == u"dblclick" || words[0] == u"press") {
      const QPoint at = panel.at(words[1]);
      const auto since = Clock::now() - panel.lastPress;
      if (at == panel.lastPressAt && since < DoubleClickGap)
        panel.session->watch(std::chrono::ceil<std::chrono::milliseconds>(DoubleClickGap - since));
      panel.lastPressAt = at;
      panel.lastPress = Clock::now();
    }
    QStringList arguments;
    if (words[0] == u"click") {
      arguments = moveTo(panel.at(words[1])) << QStringLiteral("click") << QStringLiteral("1");
    } else if (words[0] == u"dblclick") {
      arguments = moveTo(panel.at(words[1]))
                  << QStringLiteral("click") << QStringLiteral("--repeat") << QStringLiteral("2")
                  << QStringLiteral("--delay") << QStringLiteral("60") << QStringLiteral("1");
    } else if (words[0] == u"press") {
      arguments = moveTo(panel.at(words[1])) << QStringLiteral("mousedown") << words[2];
    } else if (words[0] == u"release") {
      arguments = {QStringLiteral("mouseup"), words[1]};
    } else if (words[0] == u"away") {
      arguments = moveTo(Parking);
    } else {
      QFAIL(qPrintable(QStringLiteral("unknown step ") + step));
    }
    QVERIFY2(panel.session->xdo(arguments), qPrintable(step));
  }
}

// Without a window manager nothing gives the window the keyboard; do what a window manager would.
void TestEndToEnd::focusPanel(Panel& panel) {
  QVERIFY(panel.session->xdo(
      {QStringLiteral("windowfocus"), QStringLiteral("--sync"), QString::number(panel.window)}));
}

QString TestEndToEnd::savePicture(const QImage& picture, const QString& what) {
  QString name = QString::fromLatin1(QTest::currentTestFunction());
  if (const char* tag = QTest::currentDataTag()) name += u'-' + fileSafe(QString::fromUtf8(tag));
  const QString path =
      QStringLiteral(ARTEFACTS_DIR "/") + name + u'-' + what + QStringLiteral(".png");
  picture.save(path);
  qInfo("screenshot %s", qPrintable(path));
  return path;
}

bool TestEndToEnd::waitForLook(Panel& panel, const QString& what,
                               const std::function<bool(const QImage&)>& look, QImage* shot) {
  QImage picture;
  const bool seen = panel.session->waitUntil(
      [&] {
        picture = panel.session->x().grabScreen(panel.geometry);
        return !picture.isNull() && look(picture);
      },
      5s);
  savePicture(picture, what);
  if (shot) *shot = picture;
  return seen;
}

void TestEndToEnd::expectedBox(const QString& message, const QString& what, QImage& picture) {
  Session reference(m_server->display(), QStringLiteral(ERRORBOX_PROGRAM), {message},
                    Session::Port::Missing);
  QVERIFY(reference.started());
  QVERIFY2(reference.waitUntil(
               [&] { return reference.x().firstMap(QStringLiteral("kamera")).has_value(); }),
           "no reference box");
  const XWindowId box = reference.x().firstMap(QStringLiteral("kamera"))->window;
  picture = settledPicture(reference.x(), box,
                           [&](const auto& condition) { return reference.waitUntil(condition); });
  QVERIFY2(!picture.isNull(), "the reference box was never drawn");
  savePicture(picture, QStringLiteral("expected-") + what + QStringLiteral("-box"));
  QVERIFY(reference.xdo({QStringLiteral("windowfocus"), QStringLiteral("--sync"),
                         QString::number(box), QStringLiteral("key"), QStringLiteral("Return")}));
  QVERIFY(reference.waitForExit());
}

bool TestEndToEnd::showsPicture(Session& session, XWindowId window, const QImage& picture,
                                const QString& what) {
  QImage shown;
  const bool same = session.waitUntil(
      [&] {
        shown = session.x().grabWindow(window);
        return shown == picture;
      },
      5s);
  savePicture(shown, what);
  return same;
}

// The adapter gets the all-off frame before the panel is on the screen, and nothing else.
void TestEndToEnd::startupFrameBeforeWindow() {
  Panel panel;
  startPanel(panel);
  if (QTest::currentTestFailed()) return;
  const WindowChange shown = *panel.session->x().firstMap(QStringLiteral("Form1"));
  // The line is read before the display in every round, so a frame written before the map is
  // always counted by the round that saw the map.
  QCOMPARE(shown.lineBytes, std::size_t{8});
  QCOMPARE(panel.session->frames(), QStringList{Off});
  // The window sits where it was designed, with the designed client area (no window manager here,
  // so the outer corner is the client area's corner).
  QCOMPARE(panel.geometry, QRect(279, 133, 219, 313));
}

void TestEndToEnd::look() {
  Panel panel;
  startPanel(panel);
  if (QTest::currentTestFailed()) return;
  const QStringList lighting{QStringLiteral("KKl1"), QStringLiteral("KKl2")};
  const QStringList directions{QStringLiteral("KKl3"), QStringLiteral("KKl4"),
                               QStringLiteral("KKl6"), QStringLiteral("KKl8")};
  QImage start;
  const bool offLook = waitForLook(
      panel, QStringLiteral("start"),
      [&](const QImage& shot) {
        for (const QString& b : lighting)
          if (shot.pixel(facePoint(controlRect(b))) != Yellow ||
              !captionIsDark(shot, controlRect(b)))
            return false;
        for (const QString& b : directions)
          if (shot.pixel(facePoint(controlRect(b))) != Lime || !captionIsDark(shot, controlRect(b)))
            return false;
        return shot.pixel(4, 20) == Teal && shot.pixel(214, 100) == Teal &&
               shot.pixel(4, 300) == Teal;
      },
      &start);
  QVERIFY2(offLook, qPrintable(QStringLiteral("at start: teal ") + hex(start.pixel(4, 20)) +
                               QStringLiteral(", face of KKl1 ") +
                               hex(start.pixel(facePoint(controlRect(QStringLiteral("KKl1"))))) +
                               QStringLiteral(", face of KKl3 ") +
                               hex(start.pixel(facePoint(controlRect(QStringLiteral("KKl3")))))));

  // Lit, with the pointer still over it: the hover face, the caption green.
  runSteps(panel, {QStringLiteral("click KKl1")});
  if (QTest::currentTestFailed()) return;
  const QRect kkl1 = controlRect(QStringLiteral("KKl1"));
  QVERIFY(waitForLook(panel, QStringLiteral("lit-hovered"), [&](const QImage& shot) {
    return captionIsGreen(shot, kkl1) && shot.pixel(facePoint(kkl1)) != Yellow;
  }));
  // Pointer gone: the yellow face again, the caption still green, its lamp changed; channel 2 as it
  // was.
  runSteps(panel, {QStringLiteral("away")});
  if (QTest::currentTestFailed()) return;
  const QRect lamp1 = controlRect(QStringLiteral("ComLed1"));
  const QRect kkl2 = controlRect(QStringLiteral("KKl2"));
  QVERIFY(waitForLook(panel, QStringLiteral("lit"), [&](const QImage& shot) {
    return captionIsGreen(shot, kkl1) && shot.pixel(facePoint(kkl1)) == Yellow &&
           shot.copy(lamp1) != start.copy(lamp1) && captionIsDark(shot, kkl2) &&
           shot.copy(controlRect(QStringLiteral("ComLed2"))) ==
               start.copy(controlRect(QStringLiteral("ComLed2")));
  }));
  QCOMPARE(panel.session->framesOnceThere(2), (QStringList{Off, Light1}));
}

void TestEndToEnd::gestures_data() {
  QTest::addColumn<QStringList>("steps");
  QTest::addColumn<QStringList>("frames");  // after the start-up frame, before the closing "Wyłącz"

  QTest::newRow("Oświetlenie 1 clicked twice")
      << QStringList{"click KKl1", "click KKl1"} << QStringList{Light1, Off};
  QTest::newRow("Oświetlenie 2 clicked") << QStringList{"click KKl2"} << QStringList{Light2};
  QTest::newRow("both lighting channels")
      << QStringList{"click KKl1", "click KKl2"} << QStringList{Light1, Lights};
  QTest::newRow("Góra pressed and released")
      << QStringList{"press KKl3 1", "release 1"} << QStringList{Up, Off};
  QTest::newRow("Dół with the right button")
      << QStringList{"press KKl4 3", "release 3"} << QStringList{Down, Off};
  QTest::newRow("Prawo with the middle button")
      << QStringList{"press KKl8 2", "release 2"} << QStringList{Right, Off};
  QTest::newRow("Lewo dragged off before the release")
      << QStringList{"press KKl6 1", "away", "release 1"} << QStringList{Left, Off};
  QTest::newRow("Góra double-clicked")
      << QStringList{"dblclick KKl3"} << QStringList{Up, Off, Up, Off};
  QTest::newRow("Oświetlenie 1 double-clicked")
      << QStringList{"dblclick KKl1"} << QStringList{Light1};
  QTest::newRow("Góra held with both lights on")
      << QStringList{"click KKl1", "click KKl2", "press KKl3 1", "release 1"}
      << QStringList{Light1, Lights, LightsUp, Lights};
  QTest::newRow("Wyłącz with everything off") << QStringList{"click KlWyl"} << QStringList{Off};
  QTest::newRow("Wyłącz with both lights on")
      << QStringList{"click KKl1", "click KKl2", "click KlWyl"} << QStringList{Light1, Lights, Off};
}

// Each gesture, then "Wyłącz" as a marker: the line must carry exactly the gesture's frames and the
// marker's, so a missing, doubled or stray frame shows without waiting for silence.
void TestEndToEnd::gestures() {
  QFETCH(QStringList, steps);
  QFETCH(QStringList, frames);
  Panel panel;
  startPanel(panel);
  if (QTest::currentTestFailed()) return;
  runSteps(panel, steps + QStringList{QStringLiteral("click KlWyl")});
  if (QTest::currentTestFailed()) return;
  const QStringList expected = QStringList{Off} + frames + QStringList{Off};
  Session& session = *panel.session;
  QCOMPARE(session.framesOnceThere(expected.size()), expected);
}

void TestEndToEnd::hold_data() {
  QTest::addColumn<QString>("button");
  QTest::addColumn<QString>("frame");
  QTest::addColumn<int>("pauseMs");  // the least time from the press to its frame

  QTest::newRow("Góra") << QStringLiteral("KKl3") << Up << 0;
  QTest::newRow("Dół") << QStringLiteral("KKl4") << Down << 0;
  QTest::newRow("Lewo") << QStringLiteral("KKl6") << Left << 30;
  QTest::newRow("Prawo") << QStringLiteral("KKl8") << Right << 30;
}

// A direction is on from the press to the release and sends nothing while held; "Lewo" and "Prawo"
// wait 30 ms before the press sends.
void TestEndToEnd::hold() {
  QFETCH(QString, button);
  QFETCH(QString, frame);
  QFETCH(int, pauseMs);
  Panel panel;
  startPanel(panel);
  if (QTest::currentTestFailed()) return;
  Session& session = *panel.session;
  QVERIFY(session.xdo(moveTo(panel.at(button))));

  // The press is made some time after this instant, so the frame's delay from the press is at least
  // the delay measured from here.
  const Clock::time_point beforePress =
      session.startXdo({QStringLiteral("mousedown"), QStringLiteral("1")});
  QVERIFY2(session.waitUntil([&] { return session.line().size() >= 16; }), "no frame at the press");
  QVERIFY(session.finishXdo());
  const auto pressDelay = session.line()[15].when - beforePress;
  qInfo("press to frame at most %.1f ms",
        std::chrono::duration<double, std::milli>(pressDelay).count());
  QVERIFY2(pressDelay >= std::chrono::milliseconds(pauseMs), "the press frame came too early");
  QCOMPARE(session.frames(), (QStringList{Off, frame}));

  const QRect rect = controlRect(button);
  QVERIFY(waitForLook(panel, QStringLiteral("held"),
                      [&](const QImage& shot) { return captionIsGreen(shot, rect); }));
  session.watch(300ms);
  QCOMPARE(session.line().size(), std::size_t{16});  // nothing while held

  const Clock::time_point beforeRelease =
      session.startXdo({QStringLiteral("mouseup"), QStringLiteral("1")});
  QVERIFY2(session.waitUntil([&] { return session.line().size() >= 24; }),
           "no frame at the release");
  QVERIFY(session.finishXdo());
  qInfo("release to frame at most %.1f ms",
        std::chrono::duration<double, std::milli>(session.line()[23].when - beforeRelease).count());
  QCOMPARE(session.frames(), (QStringList{Off, frame, Off}));

  runSteps(panel, {QStringLiteral("away")});
  if (QTest::currentTestFailed()) return;
  QVERIFY(waitForLook(panel, QStringLiteral("released"), [&](const QImage& shot) {
    return captionIsDark(shot, rect) && shot.pixel(facePoint(rect)) == Lime;
  }));
}

void TestEndToEnd::keyboard_data() {
  QTest::addColumn<QStringList>("keys");
  QTest::addColumn<QStringList>("frames");  // after the start-up frame, before the closing "Wyłącz"

  QTest::newRow("Space on the first focus") << QStringList{"space"} << QStringList{Light1};
  QTest::newRow("Enter on the first focus") << QStringList{"Return"} << QStringList{Light1};
  QTest::newRow("Tab then Space") << QStringList{"Tab", "space"} << QStringList{Light2};
  QTest::newRow("Tab, Space twice")
      << QStringList{"Tab", "space", "space"} << QStringList{Light2, Off};
  QTest::newRow("Shift+Tab back to Oświetlenie 1")
      << QStringList{"Tab", "shift+Tab", "space"} << QStringList{Light1};
  QTest::newRow("six Tabs come round to Oświetlenie 1")
      << QStringList{"Tab", "Tab", "Tab", "Tab", "Tab", "Tab", "space"} << QStringList{Light1};
  QTest::newRow("Space on Góra") << QStringList{"Tab", "Tab", "space"} << QStringList{};
  QTest::newRow("Enter on Prawo") << QStringList{"Tab", "Tab", "Tab", "Tab", "Tab", "Return"}
                                  << QStringList{};
}

// Keys on the panel once it has the keyboard, then a click on "Wyłącz" as the closing marker.
void TestEndToEnd::keyboard() {
  QFETCH(QStringList, keys);
  QFETCH(QStringList, frames);
  Panel panel;
  startPanel(panel);
  if (QTest::currentTestFailed()) return;
  focusPanel(panel);
  if (QTest::currentTestFailed()) return;
  QVERIFY(panel.session->xdo(
      QStringList{QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("30")} + keys));
  runSteps(panel, {QStringLiteral("click KlWyl")});
  if (QTest::currentTestFailed()) return;
  const QStringList expected = QStringList{Off} + frames + QStringList{Off};
  Session& session = *panel.session;
  QCOMPARE(session.framesOnceThere(expected.size()), expected);
}

void TestEndToEnd::modal_data() {
  QTest::addColumn<QString>("opener");
  QTest::addColumn<QString>("title");

  QTest::newRow("Opis") << QStringLiteral("Informacja") << QStringLiteral("Info");
  QTest::newRow("Parametry") << QStringLiteral("Ustawienia") << QStringLiteral("Setup");
}

// While the information window or the settings dialog is open, clicks and presses on the panel do
// nothing; closing it from its close box changes nothing either.
void TestEndToEnd::modal() {
  QFETCH(QString, opener);
  QFETCH(QString, title);
  Panel panel;
  startPanel(panel);
  if (QTest::currentTestFailed()) return;
  Session& session = *panel.session;
  runSteps(panel, {QStringLiteral("click KKl1"), QStringLiteral("click ") + opener});
  if (QTest::currentTestFailed()) return;
  QVERIFY2(session.waitUntil([&] { return session.x().firstMap(title).has_value(); }),
           qPrintable(u'"' + title + QStringLiteral("\" did not come up")));
  const XWindowId dialog = session.x().firstMap(title)->window;
  // Out of the way, as a user would drag it, so that the clicks land on the panel.
  QVERIFY(session.xdo({QStringLiteral("windowmove"), QString::number(dialog),
                       QString::number(panel.geometry.right() + 20), QStringLiteral("0")}));
  QVERIFY2(
      session.waitUntil([&] { return !session.x().geometry(dialog).intersects(panel.geometry); }),
      "the dialog could not be moved off the panel");
  runSteps(panel, {QStringLiteral("click KKl1"), QStringLiteral("click KKl2"),
                   QStringLiteral("press KKl3 1"), QStringLiteral("release 1"),
                   QStringLiteral("click KlWyl")});
  if (QTest::currentTestFailed()) return;
  QVERIFY(session.x().requestClose(dialog));
  QVERIFY2(session.waitUntil([&] { return !session.x().isMapped(dialog); }),
           "the dialog stayed open");
  runSteps(panel, {QStringLiteral("click KlWyl")});
  if (QTest::currentTestFailed()) return;
  const QStringList expected{Off, Light1, Off};
  QCOMPARE(session.framesOnceThere(expected.size()), expected);
}

void TestEndToEnd::exit_data() {
  QTest::addColumn<bool>("closeBox");    // the window's close box instead of "Koniec"
  QTest::addColumn<bool>("lightFirst");  // lighting channel 1 switched on before

  QTest::newRow("Koniec") << false << false;
  QTest::newRow("Koniec with a light on") << false << true;
  QTest::newRow("close box") << true << false;
  QTest::newRow("close box with a light on") << true << true;
}

// Both ways out end the program with status 0 and leave the outputs as they are: nothing is sent.
void TestEndToEnd::exit() {
  QFETCH(bool, closeBox);
  QFETCH(bool, lightFirst);
  Panel panel;
  startPanel(panel);
  if (QTest::currentTestFailed()) return;
  Session& session = *panel.session;
  QStringList expected{Off};
  if (lightFirst) {
    runSteps(panel, {QStringLiteral("click KKl1")});
    if (QTest::currentTestFailed()) return;
    expected << Light1;
    QCOMPARE(session.framesOnceThere(2), expected);
  }
  if (closeBox) {
    QVERIFY(session.x().requestClose(panel.window));
  } else {
    runSteps(panel, {QStringLiteral("click Koniec")});
    if (QTest::currentTestFailed()) return;
  }
  QVERIFY2(session.waitForExit(), "the program did not end");
  QCOMPARE(session.program().exitStatus(), QProcess::NormalExit);
  QCOMPARE(session.program().exitCode(), 0);
  QCOMPARE(session.frames(), expected);
}

// Without the port: the error box comes before the panel, showing the port's message as the
// program's error box shows it; after OK the panel comes up, and a click then reports the failed
// write while the button shows the new state.
void TestEndToEnd::missingPort() {
  QImage expectedOpenBox;
  expectedBox(QStringLiteral("Unable to open com port (win error code: 2)"), QStringLiteral("open"),
              expectedOpenBox);
  if (QTest::currentTestFailed()) return;
  // Writing to a port that is not open: the system's answer to a closed handle, EBADF.
  QImage expectedWriteBox;
  expectedBox(QStringLiteral("WriteFile function failed (win error code: 9)"),
              QStringLiteral("write"), expectedWriteBox);
  if (QTest::currentTestFailed()) return;

  Panel panel;
  panel.session = std::make_unique<Session>(m_server->display(), QStringLiteral(KAMERA_PROGRAM),
                                            QStringList{}, Session::Port::Missing);
  Session& session = *panel.session;
  QVERIFY(session.started());
  QVERIFY(session.xdo(moveTo(Parking)));
  QVERIFY2(
      session.waitUntil([&] { return session.x().firstMap(QStringLiteral("kamera")).has_value(); }),
      "no error box");
  const XWindowId box = session.x().firstMap(QStringLiteral("kamera"))->window;
  QVERIFY2(showsPicture(session, box, expectedOpenBox, QStringLiteral("open-box")),
           "the error box does not show the message of the failed open");
  session.x().sync();
  session.pump();
  QVERIFY2(!session.x().firstMap(QStringLiteral("Form1")), "the panel came up under the error box");

  QVERIFY(session.xdo({QStringLiteral("windowfocus"), QStringLiteral("--sync"),
                       QString::number(box), QStringLiteral("key"), QStringLiteral("Return")}));
  QVERIFY2(
      session.waitUntil([&] { return session.x().firstMap(QStringLiteral("Form1")).has_value(); }),
      "no panel after OK");
  // The box went before the panel came: the server reports the two in that order.
  const std::vector<WindowChange>& changes = session.x().changes();
  const auto boxGone =
      std::find_if(changes.begin(), changes.end(), [&](const WindowChange& change) {
        return change.kind == WindowChange::Unmapped && change.window == box;
      });
  QVERIFY2(std::find_if(boxGone, changes.end(),
                        [](const WindowChange& change) { return change.title == u"Form1"; }) !=
               changes.end(),
           "the panel came up before the error box went");

  panel.window = session.x().firstMap(QStringLiteral("Form1"))->window;
  panel.geometry = session.x().geometry(panel.window);
  QVERIFY(!panel.geometry.isEmpty());
  runSteps(panel, {QStringLiteral("click KKl1"), QStringLiteral("away")});
  if (QTest::currentTestFailed()) return;
  // The write fails: a second box, and the button already lit.
  XWindowId writeBox = 0;
  QVERIFY2(session.waitUntil([&] {
    const std::vector<WindowChange>& changes = session.x().changes();
    auto after = std::find_if(changes.begin(), changes.end(), [&](const WindowChange& change) {
      return change.kind == WindowChange::Mapped && change.window == panel.window;
    });
    after = std::find_if(after, changes.end(), [](const WindowChange& change) {
      return change.kind == WindowChange::Mapped && change.title == u"kamera";
    });
    if (after != changes.end()) writeBox = after->window;
    return writeBox != 0;
  }),
           "no error box for the failed write");
  QVERIFY2(showsPicture(session, writeBox, expectedWriteBox, QStringLiteral("write-box")),
           "the error box does not show the message of the failed write");
  const QRect kkl1 = controlRect(QStringLiteral("KKl1"));
  QVERIFY(waitForLook(panel, QStringLiteral("lit-unsent"),
                      [&](const QImage& shot) { return captionIsGreen(shot, kkl1); }));
  QVERIFY(
      session.xdo({QStringLiteral("windowfocus"), QStringLiteral("--sync"),
                   QString::number(writeBox), QStringLiteral("key"), QStringLiteral("Return")}));
  QVERIFY(session.waitUntil([&] { return !session.x().isMapped(writeBox); }));
  runSteps(panel, {QStringLiteral("click Koniec")});
  if (QTest::currentTestFailed()) return;
  QVERIFY2(session.waitForExit(), "the program did not end");
  QCOMPARE(session.program().exitCode(), 0);
}

// The adapter behind ser2net, as a user meets it: the start-up frame before the window, a click
// through the network, the box of a change made while ser2net is stopped, and after its return the
// next change with the whole state.
void TestEndToEnd::networkPort() {
  if (const QString missing = Ser2net::unavailable(); !missing.isEmpty())
    QFAIL(qPrintable(missing));
  QImage refusedBox;
  expectedBox(QStringLiteral("WriteFile function failed (win error code: 111)"),
              QStringLiteral("refused"), refusedBox);
  if (QTest::currentTestFailed()) return;
  Panel panel;
  panel.session = std::make_unique<Session>(m_server->display(), QStringLiteral(KAMERA_PROGRAM),
                                            QStringList{}, Session::Port::Network);
  Session& session = *panel.session;
  QVERIFY(session.started());
  QVERIFY(session.xdo(moveTo(Parking)));
  QVERIFY2(
      session.waitUntil([&] { return session.x().firstMap(QStringLiteral("Form1")).has_value(); }),
      "no window \"Form1\" came up");
  QCOMPARE(session.x().firstMap(QStringLiteral("Form1"))->lineBytes, std::size_t{8});
  panel.window = session.x().firstMap(QStringLiteral("Form1"))->window;
  panel.geometry = session.x().geometry(panel.window);
  runSteps(panel, {QStringLiteral("click KKl1"), QStringLiteral("away")});
  QCOMPARE(session.framesOnceThere(2), (QStringList{Off, Light1}));

  session.server()->stop();
  session.watch(200ms);  // the panel lets the lost connection go while idle
  runSteps(panel, {QStringLiteral("click KKl2"), QStringLiteral("away")});
  if (QTest::currentTestFailed()) return;
  XWindowId box = 0;
  QVERIFY2(session.waitUntil([&] {
    for (const WindowChange& change : session.x().changes())
      if (change.kind == WindowChange::Mapped && change.title == u"kamera") box = change.window;
    return box != 0;
  }),
           "no error box for the change made while ser2net was away");
  QVERIFY2(showsPicture(session, box, refusedBox, QStringLiteral("refused-box")),
           "the error box does not show the refused connection");
  QVERIFY(session.xdo({QStringLiteral("windowfocus"), QStringLiteral("--sync"),
                       QString::number(box), QStringLiteral("key"), QStringLiteral("Return")}));
  QVERIFY(session.waitUntil([&] { return !session.x().isMapped(box); }));

  session.server()->start();
  runSteps(panel, {QStringLiteral("click KKl1"), QStringLiteral("away")});
  // Lighting 1 off and lighting 2, switched on while the server was away, on.
  QCOMPARE(session.framesOnceThere(3), (QStringList{Off, Light1, Light2}));
  runSteps(panel, {QStringLiteral("click Koniec")});
  QVERIFY2(session.waitForExit(), "the program did not end");
  QCOMPARE(session.program().exitCode(), 0);
}

QTEST_GUILESS_MAIN(TestEndToEnd)
#include "tst_e2e.moc"
