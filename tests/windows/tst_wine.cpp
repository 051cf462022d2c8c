// Windows programs built with MinGW-w64 under Wine, as the Windows build of the panel will run:
// on an X server of the test's own, with COM1 mapped to a pseudo-terminal the test reads. A Qt
// Widgets window appears with its Polish title and letters, drawn on the screen as Qt painted
// it, and ends when its close box is clicked; the registry lists COM1 and nothing else; a Win32
// program's CreateFileW, SetCommState and WriteFile on COM1 reach the pseudo-terminal with the
// bytes and the line settings asked for; an unmapped port is not found; the panel's JPEG decoder
// gives the same pictures as on Linux.
#include "JpegImage.h"
#include "PtyPair.h"
#include "WindowsBuild.h"
#include "WinePrefix.h"
#include "XClient.h"
#include "XvfbServer.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTest>

#include <termios.h>

#include <memory>
#include <optional>

namespace {

const QString Title = QStringLiteral("Zażółć gęślą jaźń");

// Whether the image holds the picture at its top-left corner, pixel for pixel.
bool startsWith(const QImage& image, const QImage& picture) {
  if (image.width() < picture.width() || image.height() < picture.height()) return false;
  const QImage a = image.convertToFormat(QImage::Format_RGB32);
  const QImage b = picture.convertToFormat(QImage::Format_RGB32);
  for (int y = 0; y < b.height(); ++y) {
    for (int x = 0; x < b.width(); ++x) {
      if (a.pixel(x, y) != b.pixel(x, y)) return false;
    }
  }
  return true;
}

}  // namespace

class TestWine : public QObject {
  Q_OBJECT

private slots:
  void initTestCase();
  void cleanupTestCase();
  void serialPortsListed();
  void comWrite_data();
  void comWrite();
  void unmappedPort();
  void jpegDecoder_data();
  void jpegDecoder();
  void polishWindow();

private:
  std::unique_ptr<XvfbServer> m_server;
  std::unique_ptr<PtyPair> m_pty;
  std::unique_ptr<WinePrefix> m_wine;  // ended before the pseudo-terminal it holds open
};

void TestWine::initTestCase() {
  if (!WinePrefix::canRun())
    QSKIP(
        "Wine runs only where this machine's serial devices are hidden, which takes root and "
        "without-serial-devices (KAMERA_WITHOUT_SERIAL_DEVICES when configured)");
  QVERIFY2(QFile::exists(windowsProgram("com_write")),
           "the Windows programs are missing: scripts/build-windows builds them");
  m_server = std::make_unique<XvfbServer>();
  m_pty = std::make_unique<PtyPair>();
  m_wine = std::make_unique<WinePrefix>(
      m_server->display(), WinePrefix::Ports{{QStringLiteral("COM1"), m_pty->devicePath()}},
      windowsDllFolders());
  QVERIFY2(m_wine->isReady(),
           qPrintable(QStringLiteral("Wine's log: ") + m_wine->file(QStringLiteral("wine.log"))));
}

void TestWine::cleanupTestCase() {
  if (!m_wine) return;
  const QByteArray prefix = m_wine->prefix().toUtf8();
  m_wine.reset();
  // Nothing that ran in the prefix is left: no process has it in its environment.
  const QStringList processes = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
  for (const QString& pid : processes) {
    QFile environment(QStringLiteral("/proc/") + pid + QStringLiteral("/environ"));
    if (!environment.open(QIODevice::ReadOnly)) continue;
    const QList<QByteArray> variables = environment.readAll().split('\0');
    QVERIFY2(!variables.contains("WINEPREFIX=" + prefix),
             qPrintable(QStringLiteral("left running: process ") + pid));
  }
}

void TestWine::serialPortsListed() {
  // With the machine's devices hidden, only the mapped COM1.
  const WinePrefix::Run query =
      m_wine->run({QStringLiteral("reg"), QStringLiteral("query"), WinePrefix::SerialPortsKey});
  QCOMPARE(query.exitCode, 0);
  QStringList values;
  for (const QByteArray& line : query.output.split('\n')) {
    const QList<QByteArray> words = line.simplified().split(' ');
    if (words.size() == 3 && words[1] == "REG_SZ") values << QString::fromLatin1(words[2]);
  }
  QCOMPARE(values, QStringList{QStringLiteral("COM1")});
}

void TestWine::comWrite_data() {
  // What a pseudo-terminal keeps of the line settings: the rate, the stop bits and odd parity;
  // Linux makes its characters 8 bits without a parity bit, whatever is asked.
  QTest::addColumn<QString>("settings");  // rate, data bits, parity, stop bits
  QTest::addColumn<speed_t>("speed");
  QTest::addColumn<tcflag_t>("flags");  // of CSTOPB and PARODD
  QTest::newRow("the panel's 9600 8N1")
      << QStringLiteral("9600 8 N 1") << speed_t(B9600) << tcflag_t(0);
  QTest::newRow("19200 8N1") << QStringLiteral("19200 8 N 1") << speed_t(B19200) << tcflag_t(0);
  QTest::newRow("115200 7E2") << QStringLiteral("115200 7 E 2") << speed_t(B115200)
                              << tcflag_t(CSTOPB);
  QTest::newRow("1200 6O1") << QStringLiteral("1200 6 O 1") << speed_t(B1200) << tcflag_t(PARODD);
}

void TestWine::comWrite() {
  QFETCH(QString, settings);
  QFETCH(speed_t, speed);
  QFETCH(tcflag_t, flags);
  const QByteArray bytes = QByteArray::fromHex("00FF00FFFF00FF00");
  m_pty->drain();
  QElapsedTimer timer;
  timer.start();
  const WinePrefix::Run write =
      m_wine->run(QStringList{windowsProgram("com_write"), QStringLiteral("COM1")} +
                  settings.split(u' ') + QStringList{QString::fromLatin1(bytes.toHex())});
  qInfo() << "com_write took" << timer.elapsed() << "ms";
  QCOMPARE(write.output.trimmed(), QByteArray("written 8"));
  QCOMPARE(write.exitCode, 0);
  QCOMPARE(m_pty->read(8), bytes);
  QCOMPARE(m_pty->readAll(), QByteArray());

  termios line{};
  QCOMPARE(::tcgetattr(m_pty->device(), &line), 0);
  QCOMPARE(::cfgetospeed(&line), speed);
  QCOMPARE(::cfgetispeed(&line), speed);
  QCOMPARE(line.c_cflag & (CSTOPB | PARODD), flags);
  QCOMPARE(line.c_cflag & CRTSCTS, tcflag_t(0));
  QCOMPARE(line.c_iflag & (IXON | IXOFF), tcflag_t(0));
}

void TestWine::unmappedPort() {
  const WinePrefix::Run write = m_wine->run(
      {windowsProgram("com_write"), QStringLiteral("COM2"), QStringLiteral("9600"),
       QStringLiteral("8"), QStringLiteral("N"), QStringLiteral("1"), QStringLiteral("00")});
  QCOMPARE(write.output.trimmed(), QByteArray("CreateFileW failed 2"));  // ERROR_FILE_NOT_FOUND
  QCOMPARE(write.exitCode, 1);
}

void TestWine::jpegDecoder_data() {
  QTest::addColumn<QString>("picture");
  QTest::newRow("the camera picture") << QStringLiteral("camera.jpg");
  QTest::newRow("the information window's picture") << QStringLiteral("info.jpg");
}

void TestWine::jpegDecoder() {
  // The panel's decoder on libjpeg-turbo built for Windows decodes its pictures as on Linux.
  QFETCH(QString, picture);
  const QString jpeg = QStringLiteral(RESOURCES_DIR "/") + picture;
  const QString png = m_wine->file(picture + QStringLiteral(".png"));
  const WinePrefix::Run decode = m_wine->run(
      {windowsProgram("decode_jpeg"), WinePrefix::windowsPath(jpeg), WinePrefix::windowsPath(png)});
  QFile file(jpeg);
  QVERIFY(file.open(QIODevice::ReadOnly));
  const QImage expected = decodeJpeg(file.readAll()).convertToFormat(QImage::Format_RGB32);
  QVERIFY(!expected.isNull());
  QCOMPARE(decode.output, QByteArrayLiteral("decoded ") + QByteArray::number(expected.width()) +
                              'x' + QByteArray::number(expected.height()) + '\n');
  QCOMPARE(decode.exitCode, 0);
  QCOMPARE(QImage(png).convertToFormat(QImage::Format_RGB32), expected);
}

void TestWine::polishWindow() {
  const QString picture = m_wine->file(QStringLiteral("painted.png"));
  XClient x(m_server->display());
  QVERIFY(x.isConnected());
  QElapsedTimer timer;
  timer.start();
  const std::unique_ptr<QProcess> window =
      m_wine->start({windowsProgram("polish_window"), WinePrefix::windowsPath(picture)});

  std::optional<WindowChange> shown;
  QByteArray output;
  while (timer.elapsed() < WinePrefix::Patience.count() && !(shown && output.contains("shown\n"))) {
    window->waitForReadyRead(50);
    output += WinePrefix::output(*window);
    x.takeEvents(Clock::now(), 0);
    for (const WindowChange& change : x.changes()) {
      if (!shown && change.kind == WindowChange::Mapped && change.title == Title) shown = change;
    }
  }
  qInfo() << "the window appeared after" << timer.elapsed() << "ms";
  qInfo().noquote() << QString::fromUtf8(output).trimmed();
  QStringList titles;
  for (const WindowChange& change : x.changes()) titles << change.title;
  QVERIFY2(shown, qPrintable(QStringLiteral("no window with the Polish title appeared, only: ") +
                             titles.join(QStringLiteral(", "))));
  // Windows' dialog font, from Wine's own fonts, not a font that happens to be on the machine.
  QVERIFY2(output.startsWith("font Tahoma as Tahoma\n"), output.constData());
  QVERIFY2(output.contains("\nmissing -\n"), "the window's font lacks Polish letters");
  QVERIFY2(output.contains("shown\n"), output.constData());

  // What the screen shows is what Qt painted, the Polish letters included.
  const QImage painted(picture);
  QVERIFY(!painted.isNull());
  // Wine hands the window's pixels to X a moment after Qt has painted them.
  QElapsedTimer grabbing;
  grabbing.start();
  QImage screen = x.grabWindow(shown->window);
  while (!startsWith(screen, painted) && grabbing.elapsed() < 5000) {
    QTest::qWait(50);
    screen = x.grabWindow(shown->window);
  }
  if (!startsWith(screen, painted)) {
    QDir().mkpath(QStringLiteral(ARTEFACTS_DIR));
    const QString kept = QStringLiteral(ARTEFACTS_DIR "/wine-window-");
    screen.save(kept + QStringLiteral("screen.png"));
    painted.save(kept + QStringLiteral("painted.png"));
    QFAIL(qPrintable(QStringLiteral("the screen shows another picture than Qt painted: ") + kept +
                     QStringLiteral("{screen,painted}.png")));
  }

  QVERIFY(x.requestClose(shown->window));
  QVERIFY(window->waitForFinished(static_cast<int>(WinePrefix::Patience.count())));
  QCOMPARE(window->exitCode(), 0);
}

QTEST_MAIN(TestWine)
#include "tst_wine.moc"
