// Where windows go on screens of several sizes: at their place when they fit there, otherwise
// moved just enough to lie on the screen's available area, the top-left corner first.
#include "ScreenPlacement.h"
#include "ShowPlacement.h"

#include <QApplication>
#include <QScreen>
#include <QTest>
#include <QWidget>

#include <algorithm>
#include <memory>

namespace {
// The panel's designed frame: 227 by 340 at 279,133.
const QRect Panel(279, 133, 227, 340);

// A window that keeps itself on the screen each time it is shown, as the program's windows do.
class PlacedWindow : public QWidget {
public:
  PlacedWindow() { new ShowPlacement(*this, keptOnScreen); }
};
}  // namespace

class TestScreenPlacement : public QObject {
  Q_OBJECT

private slots:
  void withinArea_data() {
    QTest::addColumn<QRect>("frame");
    QTest::addColumn<QRect>("area");
    QTest::addColumn<QPoint>("placed");
    QTest::newRow("1024x768: the designed place")
        << Panel << QRect(0, 0, 1024, 768) << Panel.topLeft();
    QTest::newRow("fits exactly to the corner")
        << Panel << QRect(0, 0, 279 + 227, 133 + 340) << Panel.topLeft();
    QTest::newRow("800x400: moved up just enough")
        << Panel << QRect(0, 0, 800, 400) << QPoint(279, 60);
    QTest::newRow("400x600: moved left just enough")
        << Panel << QRect(0, 0, 400, 600) << QPoint(173, 133);
    QTest::newRow("200x200: larger than the screen, its top-left corner on it")
        << Panel << QRect(0, 0, 200, 200) << QPoint(0, 0);
    QTest::newRow("1024x768 at scale 2 (512x384): moved up")
        << QRect(279, 133, 219, 313) << QRect(0, 0, 512, 384) << QPoint(279, 71);
    QTest::newRow("a panel along the top: below it")
        << QRect(279, 10, 227, 340) << QRect(0, 32, 1024, 736) << QPoint(279, 32);
    QTest::newRow("a dock on the left of a narrow screen: its left edge beside the dock")
        << Panel << QRect(48, 0, 200, 800) << QPoint(48, 133);
    QTest::newRow("a second screen: left at the screen's origin")
        << QRect(900, -50, 227, 340) << QRect(1024, 0, 1280, 1024) << QPoint(1024, 0);
    QTest::newRow("off the bottom-right of the screen")
        << QRect(5000, 5000, 227, 340) << QRect(0, 0, 1024, 768) << QPoint(797, 428);
  }

  void withinArea() {
    QFETCH(QRect, frame);
    QFETCH(QRect, area);
    QFETCH(QPoint, placed);
    QCOMPARE(::withinArea(frame, area), placed);
  }

  // Real windows, with their frames, on screens of several sizes side by side (screens.json:
  // 1024x768, 200x200, 512x384 as 1024x768 at scale factor 2 gives it, 400x600): placed on the
  // screen their corner is on when they are shown.
  void keptOnScreen_data() {
    QTest::addColumn<QString>("screen");
    QTest::addColumn<QRect>("designed");  // client area, from the screen's corner
    QTest::addColumn<bool>("stays");
    const QRect panel(279, 133, 219, 313);
    QTest::newRow("1024x768, the panel: stays") << "wide" << panel << true;
    QTest::newRow("1024x768, wider than the room to its right")
        << "wide" << QRect(279, 133, 900, 313) << false;
    QTest::newRow("1024x768, larger than the screen")
        << "wide" << QRect(279, 133, 2000, 2000) << false;
    QTest::newRow("200x200, the panel: top-left corner on it")
        << "small" << QRect(100, 100, 219, 313) << false;
    QTest::newRow("512x384, the panel: moved up") << "scaled" << panel << false;
    QTest::newRow("400x600, the panel near the corner: stays")
        << "tall" << QRect(100, 100, 219, 313) << true;
    QTest::newRow("400x600, the panel: moved left") << "tall" << panel << false;
  }

  void keptOnScreen() {
    QFETCH(QString, screen);
    QFETCH(QRect, designed);
    QFETCH(bool, stays);
    const auto screens = QGuiApplication::screens();
    const auto found = std::find_if(screens.begin(), screens.end(),
                                    [&](QScreen* s) { return s->name() == screen; });
    QVERIFY2(found != screens.end(), "the test's screens are not set up");
    const QRect area = (*found)->availableGeometry();
    designed.translate(area.topLeft());
    auto window = std::make_unique<PlacedWindow>();
    window->resize(designed.size());
    window->move(designed.topLeft());
    for (int showing = 1; showing <= 2; ++showing) {  // the second time with its frame known
      window->show();
      QVERIFY(QTest::qWaitForWindowExposed(window.get()));
      const QRect frame = window->frameGeometry();
      if (showing == 1) QCOMPARE(frame.topLeft() == designed.topLeft(), stays);
      const QRect onScreen = frame & area;
      QCOMPARE(onScreen.topLeft(), frame.topLeft());
      if (frame.width() <= area.width()) QCOMPARE(onScreen.width(), frame.width());
      if (frame.height() <= area.height()) QCOMPARE(onScreen.height(), frame.height());
      if (frame.width() > area.width()) QCOMPARE(frame.left(), area.left());
      if (frame.height() > area.height()) QCOMPARE(frame.top(), area.top());
      window->hide();
      window->move(designed.topLeft());
    }
  }
};

// The offscreen platform with the screens of screens.json.
int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" KAMERA_TEST_SCREENS);
  QApplication application(argc, argv);
  TestScreenPlacement test;
  return QTest::qExec(&test, argc, argv);
}

#include "tst_screenplacement.moc"
