// The panel's place and look on real X screens of several sizes: the window lies on the screen
// whatever its size, and the speed buttons show the colour buttons' bevel, sunken while held.
// Each case has an X server of its own with the screen it needs. Screenshots go to the artefacts
// folder and are named in the output.
#include "PanelLayout.h"
#include "Session.h"
#include "UnevenBlocks.h"
#include "WindowManager.h"
#include "XvfbServer.h"

#include <QDir>
#include <QTest>

#include <memory>
#include <stdexcept>

using namespace std::chrono_literals;

namespace {

const QStringList SpeedButtons{QStringLiteral("KlWyl"), QStringLiteral("Ustawienia"),
                               QStringLiteral("Informacja"), QStringLiteral("Koniec")};

// The four rings of a 2-pixel bevel, read in the middle of the top and bottom edges.
struct Bevel {
  QRgb outerTop, innerTop, innerBottom, outerBottom;
  bool operator==(const Bevel&) const = default;
};

Bevel bevelOf(const QImage& shot, const QRect& button) {
  const int x = button.left() + button.width() / 2;
  return {shot.pixel(x, button.top()), shot.pixel(x, button.top() + 1),
          shot.pixel(x, button.bottom() - 1), shot.pixel(x, button.bottom())};
}

QString text(const Bevel& bevel) {
  return QStringLiteral("outer top %1, inner top %2, inner bottom %3, outer bottom %4")
      .arg(QColor(bevel.outerTop).name(), QColor(bevel.innerTop).name(),
           QColor(bevel.innerBottom).name(), QColor(bevel.outerBottom).name());
}

int lightness(QRgb colour) { return qGray(colour); }

// The smallest rectangle of the face (inside the bevel) holding every pixel that is not the
// face's colour: where the caption is.
QRect captionBox(const QImage& shot, const QRect& button) {
  const QRect face = button.adjusted(2, 2, -2, -2);
  const QRgb faceColour = shot.pixel(face.topLeft());
  QRect box;
  for (int y = face.top(); y <= face.bottom(); ++y)
    for (int x = face.left(); x <= face.right(); ++x)
      if (shot.pixel(x, y) != faceColour) box |= QRect(x, y, 1, 1);
  return box;
}

// Where a window is to be found on the screen.
enum class Place { Exactly, Centred, TopLeftCorner };

QString describe(const QRect& r) {
  return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

}  // namespace

Q_DECLARE_METATYPE(Place)

class TestEndToEndLook : public QObject {
  Q_OBJECT

private slots:
  void initTestCase();
  void cleanup();

  void onTheScreen_data();
  void onTheScreen();
  void dialogsOnTheScreen_data();
  void dialogsOnTheScreen();
  void speedButtonBevel();
  void framedOnTheScreen_data();
  void framedOnTheScreen();
  void lampAtScaleTwo();

private:
  // Starts an X server with the given screen and the panel on it, with the program's own
  // environment settings; gives the session and the client area of "Form1" on the screen.
  void startPanel(QSize screen, const QStringList& settings);
  void xdo(const QStringList& arguments);
  QString savePicture(const QImage& picture, const QString& what);

  std::unique_ptr<XvfbServer> m_server;
  std::unique_ptr<Session> m_session;
  XWindowId m_window = 0;
  QRect m_client;
};

void TestEndToEndLook::initTestCase() {
  QVERIFY(QDir().mkpath(QStringLiteral(ARTEFACTS_DIR)));
  Session::hideSerialDevices();
}

void TestEndToEndLook::cleanup() {
  if (m_server) runXdotool(m_server->display(), {QStringLiteral("mouseup"), QStringLiteral("1")});
  m_session.reset();
  m_server.reset();
}

void TestEndToEndLook::startPanel(QSize screen, const QStringList& settings) {
  try {
    m_server = std::make_unique<XvfbServer>(screen);
  } catch (const std::runtime_error& e) {
    QFAIL(e.what());
  }
  m_session = std::make_unique<Session>(m_server->display(), QStringLiteral(KAMERA_PROGRAM),
                                        QStringList{}, Session::Port::PseudoTerminal, settings);
  Session& session = *m_session;
  QVERIFY2(session.started(), "the program did not start");
  QVERIFY2(
      session.waitUntil([&] { return session.x().firstMap(QStringLiteral("Form1")).has_value(); }),
      "no window \"Form1\" came up");
  m_window = session.x().firstMap(QStringLiteral("Form1"))->window;
  m_client = session.x().geometry(m_window);
  QVERIFY(!m_client.isEmpty());
  QVERIFY2(session.waitUntil([&] { return session.line().size() >= 8; }), "no start-up frame");
}

void TestEndToEndLook::xdo(const QStringList& arguments) {
  QVERIFY2(m_session->xdo(arguments), qPrintable(arguments.join(u' ')));
}

QString TestEndToEndLook::savePicture(const QImage& picture, const QString& what) {
  QString name = QString::fromLatin1(QTest::currentTestFunction());
  if (const char* tag = QTest::currentDataTag()) {
    QString safe = QString::fromUtf8(tag);
    for (QChar& c : safe)
      if (c.unicode() > 127 || !c.isLetterOrNumber()) c = u'_';
    name += u'-' + safe;
  }
  const QString path =
      QStringLiteral(ARTEFACTS_DIR "/") + name + u'-' + what + QStringLiteral(".png");
  picture.save(path);
  qInfo("screenshot %s", qPrintable(path));
  return path;
}

// No window manager runs here, so the window's frame is its client area. It opens at its designed
// place when it fits there; otherwise it is moved just enough to lie on the screen, its top-left
// corner first; where it fits, "Koniec" can be clicked and ends the program.
void TestEndToEndLook::onTheScreen_data() {
  QTest::addColumn<QSize>("screen");
  QTest::addColumn<QString>("scale");  // QT_SCALE_FACTOR, empty for none
  QTest::addColumn<QRect>("client");   // on the screen, in its pixels
  QTest::addColumn<bool>("koniecShown");

  QTest::newRow("1024x768: at the designed place")
      << QSize(1024, 768) << QString() << QRect(279, 133, 219, 313) << true;
  QTest::newRow("400x400: moved left and up just enough")
      << QSize(400, 400) << QString() << QRect(181, 87, 219, 313) << true;
  QTest::newRow("200x200: larger than the screen, top-left corner on it")
      << QSize(200, 200) << QString() << QRect(0, 0, 219, 313) << false;
  QTest::newRow("1024x768 at scale factor 2: 438x626, moved up")
      << QSize(1024, 768) << QStringLiteral("2") << QRect(558, 142, 438, 626) << true;
}

void TestEndToEndLook::onTheScreen() {
  QFETCH(QSize, screen);
  QFETCH(QString, scale);
  QFETCH(QRect, client);
  QFETCH(bool, koniecShown);
  QStringList settings;
  if (!scale.isEmpty()) settings << QStringLiteral("QT_SCALE_FACTOR=") + scale;
  startPanel(screen, settings);
  if (QTest::currentTestFailed()) return;
  QCOMPARE(describe(m_client), describe(client));
  // What of it the screen shows, once drawn: the teal background in its top-left corner.
  const int factor = scale.isEmpty() ? 1 : scale.toInt();
  const QRect shown = m_client & QRect(QPoint(0, 0), screen);
  QImage picture;
  m_session->waitUntil(
      [&] {
        picture = m_session->x().grabScreen(shown);
        return !picture.isNull() && picture.pixel(QPoint(2, 2) * factor) == qRgb(0, 128, 128);
      },
      5s);
  savePicture(picture, QStringLiteral("screen"));
  if (!koniecShown) return;

  const QPoint koniec =
      m_client.topLeft() + controlRect(QStringLiteral("Koniec")).center() * factor;
  QVERIFY(QRect(QPoint(0, 0), screen).contains(koniec));
  xdo({QStringLiteral("mousemove"), QString::number(koniec.x()), QString::number(koniec.y()),
       QStringLiteral("click"), QStringLiteral("1")});
  QVERIFY2(m_session->waitForExit(), "\"Koniec\" did not end the program");
  QCOMPARE(m_session->program().exitCode(), 0);
}

// "Opis" and "Parametry" on screens where the panel's controls can be reached: the information
// window at its designed place when it fits there, otherwise moved just enough; the settings
// dialog centred when it fits, otherwise with its top-left corner on the screen.
void TestEndToEndLook::dialogsOnTheScreen_data() {
  QTest::addColumn<QSize>("screen");
  QTest::addColumn<QString>("scale");
  QTest::addColumn<QString>("button");
  QTest::addColumn<QString>("title");
  QTest::addColumn<Place>("place");
  QTest::addColumn<QRect>("window");  // for Place::Exactly

  QTest::newRow("1024x768, Opis: at the designed place")
      << QSize(1024, 768) << QString() << "Informacja"
      << "Info" << Place::Exactly << QRect(192, 107, 369, 286);
  QTest::newRow("1024x768 at scale factor 2, Opis: 738x572, moved just enough")
      << QSize(1024, 768) << QStringLiteral("2") << "Informacja"
      << "Info" << Place::Exactly << QRect(286, 196, 738, 572);
  QTest::newRow("200x200, Opis: larger than the screen, top-left corner on it")
      << QSize(200, 200) << QString() << "Informacja"
      << "Info" << Place::Exactly << QRect(0, 0, 369, 286);
  QTest::newRow("1024x768 at scale factor 2, Parametry: centred")
      << QSize(1024, 768) << QStringLiteral("2") << "Ustawienia"
      << "Setup" << Place::Centred << QRect();
  QTest::newRow("200x200, Parametry: larger than the screen, top-left corner on it")
      << QSize(200, 200) << QString() << "Ustawienia"
      << "Setup" << Place::TopLeftCorner << QRect();
}

void TestEndToEndLook::dialogsOnTheScreen() {
  QFETCH(QSize, screen);
  QFETCH(QString, scale);
  QFETCH(QString, button);
  QFETCH(QString, title);
  QFETCH(Place, place);
  QFETCH(QRect, window);
  QStringList settings;
  if (!scale.isEmpty()) settings << QStringLiteral("QT_SCALE_FACTOR=") + scale;
  startPanel(screen, settings);
  if (QTest::currentTestFailed()) return;
  const int factor = scale.isEmpty() ? 1 : scale.toInt();
  const QPoint at = m_client.topLeft() + controlRect(button).center() * factor;
  QVERIFY(QRect(QPoint(0, 0), screen).contains(at));
  xdo({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()),
       QStringLiteral("click"), QStringLiteral("1")});
  Session& session = *m_session;
  QVERIFY2(session.waitUntil([&] { return session.x().firstMap(title).has_value(); }),
           qPrintable(QStringLiteral("no window \"%1\" came up").arg(title)));
  const QRect shown = session.x().geometry(session.x().firstMap(title)->window);
  const QRect whole(QPoint(0, 0), screen);
  savePicture(session.x().grabScreen(shown & whole), title);
  switch (place) {
    case Place::Exactly: QCOMPARE(describe(shown), describe(window)); break;
    case Place::Centred: {
      QVERIFY2(whole.contains(shown), qPrintable(describe(shown)));
      const QPoint offCentre = shown.center() - whole.center();
      QVERIFY2(offCentre.manhattanLength() <= 2, qPrintable(describe(shown)));
      break;
    }
    case Place::TopLeftCorner:
      QCOMPARE(shown.topLeft(), QPoint(0, 0));
      QVERIFY(shown.width() > screen.width() || shown.height() > screen.height());
      break;
  }
}

// Each speed button's bevel ring by ring is the colour button's ("Góra", neither focused nor
// hovered): one painter for both. Held, "Wyłącz" shows the same rings swapped side for side, and
// its caption one pixel right and down; the click on release sends the all-off frame.
void TestEndToEndLook::speedButtonBevel() {
  startPanel({1024, 768}, {});
  if (QTest::currentTestFailed()) return;
  xdo({QStringLiteral("mousemove"), QStringLiteral("1010"), QStringLiteral("750")});
  QImage up;
  const Bevel gora = [&] {
    m_session->waitUntil(
        [&] {
          up = m_session->x().grabScreen(m_client);
          return !up.isNull() && captionBox(up, controlRect(QStringLiteral("Koniec"))).isValid();
        },
        5s);
    return up.isNull() ? Bevel{} : bevelOf(up, controlRect(QStringLiteral("KKl3")));
  }();
  savePicture(up, QStringLiteral("up"));
  QVERIFY(!up.isNull());
  QVERIFY2(lightness(gora.outerTop) > lightness(gora.innerBottom) &&
               lightness(gora.innerBottom) > lightness(gora.outerBottom),
           qPrintable(text(gora)));
  for (const QString& name : SpeedButtons) {
    const QRect button = controlRect(name);
    const Bevel bevel = bevelOf(up, button);
    QVERIFY2(bevel == gora, qPrintable(name + QStringLiteral(": ") + text(bevel) +
                                       QStringLiteral("; want ") + text(gora)));
    // Left and right edges take the top and bottom colours.
    const int y = button.top() + button.height() / 2;
    QCOMPARE(QColor(up.pixel(button.left(), y)).name(), QColor(gora.outerTop).name());
    QCOMPARE(QColor(up.pixel(button.right(), y)).name(), QColor(gora.outerBottom).name());
  }

  const QRect allOff = controlRect(QStringLiteral("KlWyl"));
  const QPoint at = m_client.topLeft() + allOff.center();
  xdo({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()),
       QStringLiteral("mousedown"), QStringLiteral("1")});
  const Bevel sunken{gora.innerBottom, gora.outerBottom, gora.innerTop, gora.outerTop};
  QImage held;
  const bool seen = m_session->waitUntil(
      [&] {
        held = m_session->x().grabScreen(m_client);
        return !held.isNull() && bevelOf(held, allOff) == sunken;
      },
      5s);
  savePicture(held, QStringLiteral("held"));
  QVERIFY2(seen,
           qPrintable(text(bevelOf(held, allOff)) + QStringLiteral("; want ") + text(sunken)));
  QCOMPARE(describe(captionBox(held, allOff)), describe(captionBox(up, allOff).translated(1, 1)));
  QCOMPARE(m_session->frames().size(), 1);  // nothing sent while held
  xdo({QStringLiteral("mouseup"), QStringLiteral("1")});
  const QStringList frames = m_session->framesOnceThere(2);
  QCOMPARE(frames.size(), 2);
  QCOMPARE(frames.last(), QStringLiteral("00 00 00 00 00 00 00 00"));
}

// With a window manager, which frames the windows and tells their frames only once it maps them:
// each window's frame, not only its client area, lies at its designed place where it fits,
// otherwise on the screen from its first showing on; the settings dialog's frame is centred.
void TestEndToEndLook::framedOnTheScreen_data() {
  QTest::addColumn<QSize>("screen");
  QTest::addColumn<QString>("button");  // opens the window to look at; empty for the panel
  QTest::addColumn<QString>("title");
  QTest::addColumn<Place>("place");
  QTest::addColumn<QPoint>("corner");  // the frame's, for Place::Exactly

  QTest::newRow("1024x768, the panel: its frame at the designed place")
      << QSize(1024, 768) << QString() << "Form1" << Place::Exactly << QPoint(279, 133);
  QTest::newRow("400x300, the panel: its frame's top on the screen, its right edge at the screen's")
      << QSize(400, 300) << QString() << "Form1" << Place::Exactly << QPoint(179, 0);
  QTest::newRow("1024x768, Opis: its frame at the designed place")
      << QSize(1024, 768) << "Informacja"
      << "Info" << Place::Exactly << QPoint(192, 107);
  QTest::newRow("400x300, Opis: its frame's top on the screen")
      << QSize(400, 300) << "Informacja"
      << "Info" << Place::Exactly << QPoint(29, 0);
  QTest::newRow("1024x768, Parametry: its frame centred") << QSize(1024, 768) << "Ustawienia"
                                                          << "Setup" << Place::Centred << QPoint();
}

void TestEndToEndLook::framedOnTheScreen() {
  QFETCH(QSize, screen);
  QFETCH(QString, button);
  QFETCH(QString, title);
  QFETCH(Place, place);
  QFETCH(QPoint, corner);
  try {
    m_server = std::make_unique<XvfbServer>(screen);
  } catch (const std::runtime_error& e) {
    QFAIL(e.what());
  }
  const WindowManager manager(m_server->display());
  QVERIFY2(manager.started(), "the window manager did not start");
  m_session = std::make_unique<Session>(m_server->display(), QStringLiteral(KAMERA_PROGRAM),
                                        QStringList{}, Session::Port::PseudoTerminal);
  Session& session = *m_session;
  QVERIFY2(session.started(), "the program did not start");
  // The frame of a viewable window with the title, once the window manager has told it.
  const auto frameOf = [&](const QString& name) {
    QRect frame;
    session.waitUntil([&] {
      const XWindowId window = session.x().findViewable(name);
      frame = window ? session.x().frame(window) : QRect();
      return !frame.isEmpty();
    });
    return frame;
  };
  const QRect panel = frameOf(QStringLiteral("Form1"));
  QVERIFY2(!panel.isEmpty(), "no framed window \"Form1\" came up");
  QRect frame = panel;
  if (!button.isEmpty()) {
    const XWindowId form = session.x().findViewable(QStringLiteral("Form1"));
    const QPoint at = session.x().geometry(form).topLeft() + controlRect(button).center();
    xdo(moveTo(at) << QStringLiteral("click") << QStringLiteral("1"));
    frame = frameOf(title);
    QVERIFY2(!frame.isEmpty(), qPrintable(QStringLiteral("no framed window \"%1\"").arg(title)));
  }
  savePicture(session.x().grabScreen(QRect(QPoint(0, 0), screen)), QStringLiteral("screen"));
  const QRect whole(QPoint(0, 0), screen);
  switch (place) {
    case Place::Exactly: QCOMPARE(frame.topLeft(), corner); break;
    case Place::Centred: {
      QVERIFY2(whole.contains(frame), qPrintable(describe(frame)));
      const QPoint offCentre = frame.center() - whole.center();
      QVERIFY2(offCentre.manhattanLength() <= 1, qPrintable(describe(frame)));
      break;
    }
    case Place::TopLeftCorner: break;
  }
  // On the screen as far as it fits: no edge beyond the screen's where the window is smaller.
  QVERIFY2(frame.top() >= 0 && frame.left() >= 0, qPrintable(describe(frame)));
  if (frame.width() <= screen.width()) QVERIFY(frame.right() < screen.width());
  if (frame.height() <= screen.height()) QVERIFY(frame.bottom() < screen.height());
  m_session.reset();  // before the window manager goes
}

// At QT_SCALE_FACTOR=2 the lamp's bulb is drawn at the screen's resolution, not enlarged from
// its 15 by 15 pixels: the glass's middle and the teal around it at named screen pixels, and the
// curve of the glass in blocks of 2 by 2 that are not of one colour.
void TestEndToEndLook::lampAtScaleTwo() {
  startPanel({1024, 768}, {QStringLiteral("QT_SCALE_FACTOR=2")});
  if (QTest::currentTestFailed()) return;
  // The lamp's area, 17 by 17 at 104,48, and the picture 1 pixel inside it, in screen pixels.
  const QRect lamp(m_client.topLeft() + QPoint(104, 48) * 2, QSize(34, 34));
  const QRgb teal = qRgb(0, 128, 128), glass = qRgb(200, 200, 200);
  QImage shot;
  m_session->waitUntil(
      [&] {
        shot = m_session->x().grabScreen(lamp);
        return !shot.isNull() && shot.pixel(2 + 14, 2 + 12) == glass;
      },
      5s);
  savePicture(shot, QStringLiteral("lamp"));
  QVERIFY(!shot.isNull());
  QCOMPARE(QColor(shot.pixel(2 + 14, 2 + 12)).name(), QColor(glass).name());  // glass, middle
  QCOMPARE(QColor(shot.pixel(33, 0)).name(), QColor(teal).name());            // around it
  QCOMPARE(QColor(shot.pixel(33, 33)).name(), QColor(teal).name());
  const int smooth = unevenBlocks(shot, QRect(2, 2, 30, 30));  // the picture's 15 by 15
  QVERIFY2(smooth >= 8, qPrintable(QString::number(smooth)));
}

QTEST_GUILESS_MAIN(TestEndToEndLook)

#include "tst_e2e_look.moc"
