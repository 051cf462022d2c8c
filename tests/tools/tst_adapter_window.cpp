// The simulator's window, offscreen: what it shows for the frames that it is given, and the
// camera head turning while a direction output is on.

#include "AdapterWindow.h"
#include "BesidePlace.h"
#include "Frame.h"
#include "Lamp.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QTest>

#include <vector>

namespace {

// Each pair of hex digits becomes one byte, so "0000" gives a cut piece of two bytes and sixteen
// digits give a full frame of eight.
Frame frame(const QByteArray& hex, double time = 0) {
  const QByteArray raw = QByteArray::fromHex(hex);
  return {time, std::vector<std::uint8_t>(raw.begin(), raw.end())};
}

// Slot k's output lamp as '1' or '0', slot 0 first.
QString outputLamps(const AdapterWindow& window) {
  QString states;
  // The lamps are found by object name, "output0" onwards; findChild gives null for a name that is
  // missing, and the call on it would crash rather than fail the test.
  for (int slot = 0; slot < FrameSize; ++slot)
    states += window.findChild<Lamp*>(QStringLiteral("output%1").arg(slot))->isOn() ? '1' : '0';
  return states;
}

}  // namespace

// Qt Test runs each private slot as a test, and one with a matching _data slot once per row of its
// table.
class TestAdapterWindow : public QObject {
  Q_OBJECT

private slots:
  // The demo's two windows side by side: the simulator's beside the panel's designed frame.
  void besidePlace_data() {
    QTest::addColumn<QRect>("area");
    QTest::addColumn<QSize>("frame");
    QTest::addColumn<QPoint>("place");
    // The panel's frame spans x from 279 up to 506 (279 + 227); 8 pixels of gap give 514, and 514
    // + 600 = 1114 fits in 1280.
    QTest::newRow("1280x1024: to the right, tops level")
        << QRect(0, 0, 1280, 1024) << QSize(600, 500) << QPoint(514, 133);
    // 514 + 250 = 764 is past 700, so the left side is taken: 279 - 8 - 250 = 21.
    QTest::newRow("700x768, no room to the right: to the left")
        << QRect(0, 0, 700, 768) << QSize(250, 500) << QPoint(21, 133);
    // The left would need 279 - 8 - 600, which is negative, so the window ends at the area's edge,
    // 1024 - 600 = 424, and overlaps the panel.
    QTest::newRow("1024x768, room on neither side: at the right edge")
        << QRect(0, 0, 1024, 768) << QSize(600, 500) << QPoint(424, 133);
    // From 133 the window would end at 683, below 600; 600 - 550 = 50 is the lowest top that fits.
    QTest::newRow("a tall window: its top moved up just enough")
        << QRect(0, 0, 1280, 600) << QSize(600, 550) << QPoint(514, 50);
    // Guards the boundary: a window ending exactly at the area's edge still counts as fitting.
    QTest::newRow("fits exactly to the right")
        << QRect(0, 0, 514 + 600, 768) << QSize(600, 500) << QPoint(514, 133);
  }
  void besidePlace() {
    QFETCH(QRect, area);
    QFETCH(QSize, frame);
    QFETCH(QPoint, place);
    // The leading :: is needed because this slot's own name hides the free function.
    QCOMPARE(::besidePlace(area, frame, QRect(279, 133, 227, 340)), place);
  }

  void shows_data();
  void shows();
  void headTurnsWhileHeld();
};

void TestAdapterWindow::shows_data() {
  QTest::addColumn<QList<QByteArray>>("frames");
  QTest::addColumn<QString>("lamps");
  QTest::addColumn<bool>("light1");
  QTest::addColumn<bool>("light2");
  QTest::addColumn<QString>("counters");
  QTest::addColumn<int>("warningLines");

  QTest::newRow("nothing yet") << QList<QByteArray>{} << "00000000" << false << false
                               << "Ramki: 0   Bajty: 0   Ostrzeżenia: 0" << 0;
  QTest::newRow("lighting 1") << QList<QByteArray>{"00000000000000ff"} << "00000001" << true
                              << false << "Ramki: 1   Bajty: 8   Ostrzeżenia: 0" << 0;
  QTest::newRow("lighting 2 then both")
      << QList<QByteArray>{"000000000000ff00", "000000000000ffff"} << "00000011" << true << true
      << "Ramki: 2   Bajty: 16   Ostrzeżenia: 0" << 0;
  // Slots 1 and 3 stay off in the first frame, so no warning is expected.
  QTest::newRow("all off after everything")
      << QList<QByteArray>{"ff00ff00ffffffff", "0000000000000000"} << "00000000" << false << false
      << "Ramki: 2   Bajty: 16   Ostrzeżenia: 0" << 0;
  // Two more bytes push the lit slot 7 down to slot 5, which turns lighting 1 off; the piece still
  // counts as a frame, and 8 + 2 = 10 bytes.
  QTest::newRow("cut piece shifts the register")
      << QList<QByteArray>{"00000000000000ff", "0000"} << "00000100" << false << false
      << "Ramki: 2   Bajty: 10   Ostrzeżenia: 1" << 1;
  QTest::newRow("unused output shows and warns")
      << QList<QByteArray>{"00ff000000000000"} << "01000000" << false << false
      << "Ramki: 1   Bajty: 8   Ostrzeżenia: 1" << 1;
}

void TestAdapterWindow::shows() {
  QFETCH(QList<QByteArray>, frames);
  QFETCH(QString, lamps);
  QFETCH(bool, light1);
  QFETCH(bool, light2);
  QFETCH(QString, counters);
  QFETCH(int, warningLines);

  AdapterWindow window(QStringLiteral("/dev/pts/99"));
  window.show();
  for (const QByteArray& hex : frames) window.showFrame(frame(hex, 1.25));
  QCOMPARE(outputLamps(window), lamps);
  QCOMPARE(window.findChild<Lamp*>(QStringLiteral("light1"))->isOn(), light1);
  QCOMPARE(window.findChild<Lamp*>(QStringLiteral("light2"))->isOn(), light2);
  QCOMPARE(window.findChild<QLabel*>(QStringLiteral("counters"))->text(), counters);
  const auto* log = window.findChild<QPlainTextEdit*>(QStringLiteral("log"));
  // An empty text edit still has one block, so emptiness is checked before blocks are counted.
  QCOMPARE(log->toPlainText().isEmpty() ? 0 : log->blockCount(), frames.size());
  if (!frames.isEmpty()) QVERIFY(log->toPlainText().startsWith(QStringLiteral("1.250000 ")));
  const auto* warnings = window.findChild<QPlainTextEdit*>(QStringLiteral("warnings"));
  QCOMPARE(warnings->toPlainText().isEmpty() ? 0 : warnings->blockCount(), warningLines);
}

void TestAdapterWindow::headTurnsWhileHeld() {
  AdapterWindow window(QStringLiteral("/dev/pts/99"));
  window.show();
  window.showFrame(frame("0000000000ff0000"));  // "Góra" held
  // The head turns gradually, so the angle is polled while events are processed, for up to two
  // seconds.
  QTRY_VERIFY_WITH_TIMEOUT(window.head().tilt() >= 3, 2000);
  QCOMPARE(window.head().pan(), 0.0);

  window.showFrame(frame("0000000000000000"));
  // Read before events run again, so any turning during the wait below would show as a difference.
  const double stopped = window.head().tilt();
  QTest::qWait(150);
  QCOMPARE(window.head().tilt(), stopped);

  // This frame also leaves slot 5 off, so only pan may change and the tilt must stay where it
  // stopped.
  window.showFrame(frame("ff00000000000000"));  // "Prawo" held
  QTRY_VERIFY_WITH_TIMEOUT(window.head().pan() >= 3, 2000);
  QCOMPARE(window.head().tilt(), stopped);
}

QTEST_MAIN(TestAdapterWindow)
#include "tst_adapter_window.moc"
