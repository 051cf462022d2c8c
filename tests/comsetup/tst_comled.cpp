#include "ComLed.h"
#include "UnevenBlocks.h"

#include <QAccessible>
#include <QPainter>
#include <QTest>

namespace {

const QColor Teal(0, 128, 128);

// A teal window with one lamp on it, as the panel has them.
struct TealWindow {
  QWidget window;
  TComLed* led = nullptr;

  TealWindow(int size, TComLed::LedState state) {
    window.resize(60, 60);
    QPalette palette = window.palette();
    palette.setColor(QPalette::Window, Teal);
    window.setPalette(palette);
    window.setAutoFillBackground(true);
    led = new TComLed(&window);
    led->setGeometry(10, 10, size, size);
    led->SetState(state);
  }

  QImage lamp() {
    return window.grab(led->geometry()).toImage().convertToFormat(QImage::Format_RGB32);
  }
};

class PaintCounter : public QObject {
public:
  int count = 0;

protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++count;
    return false;
  }
};

}  // namespace

class TestComLed : public QObject {
  Q_OBJECT

private slots:
  void picture_data() {
    QTest::addColumn<TComLed::LedState>("state");
    QTest::addColumn<QPoint>("point");
    QTest::addColumn<bool>("opaque");
    QTest::addColumn<bool>("yellow");
    QTest::newRow("lit: glass is yellow") << TComLed::lsOn << QPoint(7, 6) << true << true;
    QTest::newRow("lit: a ray reaches the top edge")
        << TComLed::lsOn << QPoint(7, 0) << true << true;
    QTest::newRow("lit: a ray reaches the left edge")
        << TComLed::lsOn << QPoint(0, 6) << true << true;
    QTest::newRow("lit: a corner stays clear") << TComLed::lsOn << QPoint(14, 14) << false << false;
    QTest::newRow("unlit: glass is not yellow") << TComLed::lsOff << QPoint(7, 6) << true << false;
    QTest::newRow("unlit: no ray") << TComLed::lsOff << QPoint(7, 0) << false << false;
    QTest::newRow("unlit: no glow") << TComLed::lsOff << QPoint(2, 6) << false << false;
    QTest::newRow("unlit: the base is drawn") << TComLed::lsOff << QPoint(7, 11) << true << false;
  }
  void picture() {
    QFETCH(TComLed::LedState, state);
    QFETCH(QPoint, point);
    QFETCH(bool, opaque);
    QFETCH(bool, yellow);
    const QImage& picture = TComLed::picture(state, 1);
    QCOMPARE(picture.size(), QSize(15, 15));
    const QColor pixel = picture.pixelColor(point);
    QCOMPARE(pixel.alpha() > 0, opaque);
    QCOMPARE(pixel.red() > 200 && pixel.green() > 180 && pixel.blue() < 100, yellow);
  }

  // On a screen of two device pixels per pixel the picture is drawn at the screen's resolution,
  // not as the one-to-one picture enlarged: the shapes' insides in their exact colours at the
  // same places, the curve of the glass smooth where an enlarged picture has blocks of 2 by 2.
  void pictureAtTwice_data() {
    QTest::addColumn<TComLed::LedState>("state");
    QTest::addColumn<QPoint>("point");  // in device pixels
    QTest::addColumn<QColor>("colour");
    const QColor clear(0, 0, 0, 0);
    QTest::newRow("lit: the middle of the glass")
        << TComLed::lsOn << QPoint(14, 12) << QColor(255, 255, 0);
    QTest::newRow("lit: the ray at the top edge")
        << TComLed::lsOn << QPoint(15, 1) << QColor(255, 200, 0);
    QTest::newRow("lit: a corner stays clear") << TComLed::lsOn << QPoint(29, 29) << clear;
    QTest::newRow("unlit: the middle of the glass")
        << TComLed::lsOff << QPoint(15, 13) << QColor(200, 200, 200);
    QTest::newRow("unlit: no ray") << TComLed::lsOff << QPoint(15, 1) << clear;
  }
  void pictureAtTwice() {
    QFETCH(TComLed::LedState, state);
    QFETCH(QPoint, point);
    QFETCH(QColor, colour);
    const QImage& picture = TComLed::picture(state, 2);
    QCOMPARE(picture.size(), QSize(30, 30));
    QCOMPARE(picture.devicePixelRatio(), 2.0);
    QCOMPARE(picture.pixelColor(point), colour);
    // Along the glass's outline, blocks of 2 by 2 device pixels that are not of one colour.
    const int smooth = unevenBlocks(picture, QRect(0, 0, 30, 30));
    QVERIFY2(smooth >= 8, qPrintable(QString::number(smooth)));
  }

  // The picture sits at half the spare room, rounded down, and teal shows around and
  // through it.
  void centredOverTeal_data() {
    QTest::addColumn<int>("size");
    QTest::addColumn<TComLed::LedState>("state");
    QTest::addColumn<int>("offset");
    QTest::newRow("17 by 17, unlit: 1 pixel") << 17 << TComLed::lsOff << 1;
    QTest::newRow("17 by 17, lit: 1 pixel") << 17 << TComLed::lsOn << 1;
    QTest::newRow("20 by 20, unlit: 2 pixels") << 20 << TComLed::lsOff << 2;
    QTest::newRow("20 by 20, lit: 2 pixels") << 20 << TComLed::lsOn << 2;
  }
  void centredOverTeal() {
    QFETCH(int, size);
    QFETCH(TComLed::LedState, state);
    QFETCH(int, offset);
    TealWindow w(size, state);
    const QImage got = w.lamp();

    QImage expected(size, size, QImage::Format_RGB32);
    expected.fill(Teal);
    {
      QPainter p(&expected);
      p.drawImage(offset, offset, TComLed::picture(state, 1));
    }
    for (int y = 0; y < size; ++y)
      for (int x = 0; x < size; ++x)
        if (got.pixel(x, y) != expected.pixel(x, y))
          QFAIL(
              qPrintable(QStringLiteral("pixel (%1, %2) is %3, expected %4")
                             .arg(x)
                             .arg(y)
                             .arg(got.pixelColor(x, y).name(), expected.pixelColor(x, y).name())));
    // The picture is not blank: its glass differs from the background.
    QVERIFY(got.pixelColor(offset + 7, offset + 6) != Teal);
    QCOMPARE(got.pixelColor(offset + 14, offset + 14), Teal);
  }

  void noRepaintWithoutChange_data() {
    QTest::addColumn<TComLed::LedState>("from");
    QTest::newRow("unlit") << TComLed::lsOff;
    QTest::newRow("lit") << TComLed::lsOn;
  }
  void noRepaintWithoutChange() {
    QFETCH(TComLed::LedState, from);
    TealWindow w(17, from);
    PaintCounter counter;
    w.led->installEventFilter(&counter);
    w.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w.window));
    QTRY_VERIFY(counter.count > 0);
    QTest::qWait(50);
    const int painted = counter.count;

    w.led->SetState(from);
    QTest::qWait(50);
    QCOMPARE(counter.count, painted);

    const auto other = from == TComLed::lsOn ? TComLed::lsOff : TComLed::lsOn;
    w.led->SetState(other);
    QTRY_VERIFY(counter.count > painted);
    QCOMPARE(w.led->State(), other);
  }

  // A stored layout sets the state through the property system, by number or by name.
  void stateFromLayout_data() {
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<TComLed::LedState>("state");
    QTest::newRow("number for lsOn") << QVariant(int(TComLed::lsOn)) << TComLed::lsOn;
    QTest::newRow("name lsOn") << QVariant(QStringLiteral("lsOn")) << TComLed::lsOn;
    QTest::newRow("enum lsOff") << QVariant::fromValue(TComLed::lsOff) << TComLed::lsOff;
  }
  void stateFromLayout() {
    QFETCH(QVariant, value);
    QFETCH(TComLed::LedState, state);
    TComLed led;
    led.SetState(state == TComLed::lsOn ? TComLed::lsOff : TComLed::lsOn);
    QVERIFY(led.setProperty("State", value));
    QCOMPARE(led.State(), state);
    QCOMPARE(led.property("Kind").value<TComLed::LedKind>(), TComLed::lkBulb);
  }

  // A screen reader reads the state in words, in the panel's language, as the lamp's name; the
  // hint stays its description.
  void accessibleState() {
    TComLed led;
    led.setToolTip(QStringLiteral("Wskaźnik aktywności urządzenia 1"));
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(&led);
    QVERIFY(face);
    QCOMPARE(face->role(), QAccessible::Graphic);
    QCOMPARE(face->text(QAccessible::Name), QStringLiteral("wyłączone"));
    QCOMPARE(face->text(QAccessible::Description), led.toolTip());
    led.SetState(TComLed::lsOn);
    QCOMPARE(face->text(QAccessible::Name), QStringLiteral("włączone"));
    led.SetState(TComLed::lsOff);
    QCOMPARE(face->text(QAccessible::Name), QStringLiteral("wyłączone"));
  }
};

QTEST_MAIN(TestComLed)
#include "tst_comled.moc"
