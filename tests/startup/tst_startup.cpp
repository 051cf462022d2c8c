// Start-up and shutdown of the program: the first frame, the error report, the order of the windows
// and the way out, over a pseudo-terminal.
#include "Application.h"
#include "ComPort.h"
#include "EComPort.h"
#include "MissingPath.h"
#include "ModalCatcher.h"
#include "PtyPair.h"
#include "TestMain.h"
#include "Unit1.h"
#include "Unit3.h"

#include <QFile>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <memory>

namespace {
// The size is given explicitly because the bytes are all zero; it stands for the frame a newly
// made form must send, one byte for each output slot.
const QByteArray AllOff(8, '\0');

// Whether an image-format plugin (gif, ico, jpeg, ...) is loaded in this process.
bool imagePluginLoaded() {
  // Linux lists each file mapped into the process here, so a loaded plugin betrays itself by the
  // folder in its path.
  QFile maps(QStringLiteral("/proc/self/maps"));
  return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("/imageformats/");
}

// Builds the expected bytes from the slots that are on: frame({5, 7}) gives 00 00 00 00 00 FF 00
// FF. Slot numbers must stay within 0 to 7, the bounds of the array.
QByteArray frame(std::initializer_list<int> slotsOn) {
  QByteArray frame(8, '\0');
  for (const int slot : slotsOn) frame[slot] = char(0xFF);
  return frame;
}
}  // namespace

// Qt Test runs these slots in the order declared here, and two places matter: the plugin check
// needs a process that has loaded no image yet, and the last test leaves its windows and port
// open. OutputSlots is shared by the tests and is not reset between them.
class StartupTest : public QObject {
  Q_OBJECT

private slots:
  // First, so that nothing before it has loaded a plugin.
  void firstFrameNeedsNoImagePlugin();
  void titleRule_data();
  void titleRule();
  void errorBoxText_data();
  void errorBoxText();
  void errorBoxLook();
  void startUpFrameBeforeWindowShows();
  void sendFrameSendsEveryState_data();
  void sendFrameSendsEveryState();
  void unopenablePortIsReportedAndStartUpGoesOn_data();
  void unopenablePortIsReportedAndStartUpGoesOn();
  void nothingSentAtExitAndPortFreeAtOnce();
  void programIconOnEveryWindow();
  void windowsCreatedInOrderAndLoopEnds_data();
  void windowsCreatedInOrderAndLoopEnds();
};

// The frame goes out once the window is made; the program icon and the pictures, which need image
// decoders, come after it.
void StartupTest::firstFrameNeedsNoImagePlugin() {
  PtyPair pty;
  // The mapping must be in place before the form is made, because its constructor already opens
  // the port.
  mapPort("COM1", pty.devicePath());
  TForm1 form;
  QCOMPARE(pty.read(8), AllOff);
  QVERIFY(!imagePluginLoaded());
}

// The rows pin the rule down: drop the folder, cut at the first dot, keep the first letter as it
// is and lower the rest. "C:/Program Files/KAMERA.EXE" becomes "KAMERA.EXE", then "KAMERA", then
// "Kamera".
void StartupTest::titleRule_data() {
  QTest::addColumn<QString>("programFile");
  QTest::addColumn<QString>("title");
  QTest::newRow("plain") << "kamera"
                         << "kamera";
  QTest::newRow("folder dropped") << "/usr/local/bin/kamera"
                                  << "kamera";
  QTest::newRow("Windows name") << "C:/Program Files/KAMERA.EXE"
                                << "Kamera";
  QTest::newRow("from the first dot") << "Kamera.tar.gz"
                                      << "Kamera";
  QTest::newRow("first letter kept") << "kAMERA"
                                     << "kamera";
  // Lowering must know more than ASCII, or the middle letters would stay capitals.
  QTest::newRow("Polish letters") << "ŻÓŁW.bin"
                                  << "Żółw";
  QTest::newRow("one letter") << "K"
                              << "K";
  // The first dot is the first character, so nothing is left before it.
  QTest::newRow("dot first") << ".kamera"
                             << "";
  QTest::newRow("empty") << ""
                         << "";
}

void StartupTest::titleRule() {
  QFETCH(QString, programFile);
  QFETCH(QString, title);
  QCOMPARE(applicationTitleFor(programFile), title);
}

// A full stop is added only when the last character sorts after '.', which is 0x2E. Letters and
// digits do; a blank (0x20), '!' (0x21) and ')' (0x29) do not, and an empty text has no last
// character to judge.
void StartupTest::errorBoxText_data() {
  QTest::addColumn<QString>("message");
  QTest::addColumn<QString>("shown");
  QTest::newRow("letter gets a full stop") << "Port busy"
                                           << "Port busy.";
  QTest::newRow("port message stays as it is") << "Unable to open com port (win error code: 2)"
                                               << "Unable to open com port (win error code: 2)";
  QTest::newRow("full stop stays") << "Done."
                                   << "Done.";
  QTest::newRow("exclamation mark stays") << "Stop!"
                                          << "Stop!";
  QTest::newRow("blank stays") << "Trailing "
                               << "Trailing ";
  // This row and the next sit on either side of the limit: '-' is 0x2D and gets nothing, '/' is
  // 0x2F and gets the stop.
  QTest::newRow("hyphen sorts before the stop") << "a-"
                                                << "a-";
  QTest::newRow("slash sorts after the stop") << "a/"
                                              << "a/.";
  QTest::newRow("digit") << "code 7"
                         << "code 7.";
  QTest::newRow("Polish letter") << "Błąd"
                                 << "Błąd.";
  QTest::newRow("empty stays empty") << ""
                                     << "";
}

void StartupTest::errorBoxText() {
  QFETCH(QString, message);
  QFETCH(QString, shown);
  // The leading :: is needed because this test slot has the same name as the function and would
  // hide it.
  QCOMPARE(::errorBoxText(message), shown);
}

void StartupTest::errorBoxLook() {
  // The catcher has to exist before the error is raised, since the box is modal and holds up the
  // call that opens it. A failed check in here returns from the lambda only, but still marks the
  // test as failed.
  ModalCatcher catcher([](QWidget* modal) {
    auto* box = qobject_cast<QMessageBox*>(modal);
    QVERIFY(box);
    QCOMPARE(box->windowTitle(), application()->title());
    QCOMPARE(box->icon(), QMessageBox::Critical);
    QCOMPARE(box->standardButtons(), QMessageBox::Ok);
    QCOMPARE(box->windowModality(), Qt::ApplicationModal);
    QCOMPARE(box->textFormat(), Qt::PlainText);
  });
  // guarded() returns a callable, run at once by the last pair of brackets; the exception must end
  // up as a box and not reach the test. The text ends in ')', so it gets no full stop.
  guarded([] { throw EComPort(WriteFailedError, 5); })();
  QCOMPARE(catcher.caught(), 1);
  QCOMPARE(catcher.lastText(), QStringLiteral("WriteFile function failed (win error code: 5)"));
}

void StartupTest::startUpFrameBeforeWindowShows() {
  PtyPair pty;
  mapPort("COM1", pty.devicePath());
  TForm1 form;
  // Creation alone must have sent the frame: the window has not been shown yet.
  QVERIFY(!form.isVisible());
  QCOMPARE(pty.read(8, std::chrono::milliseconds(500)), AllOff);
  QVERIFY(form.ComPort->Connected());
  form.show();
  // Showing the window must not send a second frame.
  QCOMPARE(pty.readAll(), QByteArray());
}

void StartupTest::sendFrameSendsEveryState_data() {
  QTest::addColumn<QByteArray>("frame");
  QTest::newRow("all off") << AllOff;
  QTest::newRow("lighting 1") << frame({7});
  QTest::newRow("lighting 2") << frame({6});
  QTest::newRow("right") << frame({0});
  QTest::newRow("left") << frame({2});
  QTest::newRow("down") << frame({4});
  QTest::newRow("up") << frame({5});
  QTest::newRow("both lights and up") << frame({5, 6, 7});
  // SendFrame passes on whatever the slots hold, even opposite directions together; slots 1 and 3
  // are set in this row alone.
  QTest::newRow("every output") << frame({0, 1, 2, 3, 4, 5, 6, 7});
}

void StartupTest::sendFrameSendsEveryState() {
  // From here on the name means the fetched bytes and hides the helper function frame().
  QFETCH(QByteArray, frame);
  PtyPair pty;
  mapPort("COM1", pty.devicePath());
  TForm1 form;
  // Takes the start-up frame off the line so that the next read sees only what SendFrame wrote. It
  // is all zeros even though the row before left its own values in OutputSlots.
  QCOMPARE(pty.read(8), AllOff);
  for (int k = 0; k < 8; ++k) OutputSlots[k] = static_cast<std::uint8_t>(frame[k]);
  SendFrame();
  // fromStdString goes by the string's length, so the zero bytes inside the frame do not cut it
  // short.
  QCOMPARE(QByteArray::fromStdString(FrameText), frame);
  QCOMPARE(pty.read(8), frame);
  QCOMPARE(pty.readAll(), QByteArray());
}

void StartupTest::unopenablePortIsReportedAndStartUpGoesOn_data() {
  QTest::addColumn<bool>("held");
  QTest::newRow("no such device") << false;
  QTest::newRow("held by another process") << true;
}

void StartupTest::unopenablePortIsReportedAndStartUpGoesOn() {
  QFETCH(bool, held);
  PtyPair pty;
  int holder = -1;
  if (held) {
    // O_NOCTTY keeps the terminal from becoming the controlling terminal of the test.
    holder = ::open(pty.devicePath().toLocal8Bit().constData(), O_RDWR | O_NOCTTY);
    QVERIFY(holder >= 0);
    // A flock belongs to the open file, not to the process, so this second opening stands in for
    // another process. LOCK_NB makes a lock that cannot be had fail at once instead of waiting.
    QCOMPARE(::flock(holder, LOCK_EX | LOCK_NB), 0);
    mapPort("COM1", pty.devicePath());
  } else {
    mapPort("COM1", missingPath("ttyKamera"));
  }

  // Declared outside the block so that the form outlives the catcher and can be tried further
  // below.
  std::unique_ptr<TForm1> form;
  {
    // The box comes before any window of the program is visible.
    ModalCatcher catcher([](QWidget* modal) {
      for (QWidget* w : QApplication::topLevelWidgets())
        QVERIFY2(w == modal || !w->isVisible(), qPrintable(w->objectName()));
    });
    // The constructor must report the failure in a box and still return a usable form, not throw.
    form = std::make_unique<TForm1>();
    QCOMPARE(catcher.caught(), 1);
    QVERIFY(catcher.lastText().startsWith("Unable to open com port (win error code: "));
    // Only the missing device has a fixed code, 2; for the held port just the wording before the
    // number is checked.
    if (!held)
      QCOMPARE(catcher.lastText(), QStringLiteral("Unable to open com port (win error code: 2)"));
  }
  QVERIFY(!form->ComPort->Connected());
  QCOMPARE(pty.readAll(), QByteArray());

  // The window works on; every frame now fails with the write error.
  OutputSlots[7] = 255;
  try {
    // Called directly, without guarded(), so the exception arrives here instead of turning into a
    // box.
    SendFrame();
    QFAIL("a frame on a port that is not open must fail");
  } catch (const EComPort& e) {
    QCOMPARE(e.code(), WriteFailedError);
    QVERIFY(QString::fromUtf8(e.what()).startsWith("WriteFile function failed (win error code: "));
  }
  if (holder >= 0) ::close(holder);
}

void StartupTest::nothingSentAtExitAndPortFreeAtOnce() {
  PtyPair pty;
  mapPort("COM1", pty.devicePath());
  auto form = std::make_unique<TForm1>();
  QCOMPARE(pty.read(8), AllOff);
  OutputSlots[7] = OutputSlots[5] = 255;
  SendFrame();
  QCOMPARE(pty.read(8), frame({5, 7}));

  // Two outputs are still on when the form goes; its destruction must close the port without
  // sending an all-off frame.
  form.reset();
  QCOMPARE(pty.readAll(std::chrono::milliseconds(200)), QByteArray());
  TComPort other;
  other.open();  // the same "COM1", free again at once
  QVERIFY(other.Connected());
}

void StartupTest::programIconOnEveryWindow() {
  const QImage picture(QStringLiteral(":/kamera/kamera.png"));
  QCOMPARE(picture.size(), QSize(32, 32));
  // colorCount() is 0 for an image without a colour table, so the first half demands a palette and
  // the second limits it to 16 entries.
  QVERIFY(picture.colorCount() > 0 && picture.colorCount() <= 16);
  // The error box at start-up is the first window that shows: it carries the icon already.
  mapPort("COM1", missingPath("ttyKamera"));
  QIcon boxIcon;
  // The icon is copied while the box is open, for comparison once the form is finished.
  ModalCatcher catcher([&](QWidget* modal) { boxIcon = modal->windowIcon(); });
  TForm1 form;
  QCOMPARE(catcher.caught(), 1);
  const QIcon icon = QApplication::windowIcon();
  // Asking for 256 pixels and getting 32 shows that the icon holds no larger picture.
  QCOMPARE(icon.actualSize(QSize(256, 256)), QSize(32, 32));
  // Copies of a QIcon share its cache key, so equal keys mean the very same icon and not just a
  // similar one.
  QCOMPARE(boxIcon.cacheKey(), icon.cacheKey());
  TInfo info;
  QCOMPARE(form.windowIcon().cacheKey(), icon.cacheKey());
  QCOMPARE(info.windowIcon().cacheKey(), icon.cacheKey());
}

void StartupTest::windowsCreatedInOrderAndLoopEnds_data() {
  QTest::addColumn<bool>("byCloseBox");
  QTest::newRow("Koniec") << false;
  QTest::newRow("close box") << true;
}

void StartupTest::windowsCreatedInOrderAndLoopEnds() {
  QFETCH(bool, byCloseBox);
  static PtyPair pty;  // the application keeps its windows, and so its port, to the end of the run
  mapPort("COM1", pty.devicePath());
  TApplication& app = *application();
  // Only the first row makes the windows; the second finds them in place, and no start-up frame
  // comes then. TForm1 is created first and must become the main form.
  if (!Form1) {
    Form1 = app.createForm<TForm1>();
    Info = app.createForm<TInfo>();
    QCOMPARE(pty.read(8), AllOff);
  }
  QCOMPARE(app.mainForm(), static_cast<QWidget*>(Form1));
  QVERIFY(Info && !Info->isVisible());

  OutputSlots[6] = 255;
  SendFrame();
  QCOMPARE(pty.read(8), frame({6}));
  // The timer fires only once run() below has the event loop going, so its checks see the windows
  // as run() left them. In the second row Form1 was closed by the first, and run() must show it
  // again.
  QTimer::singleShot(50, Form1, [byCloseBox] {
    QVERIFY(Form1->isVisible());
    QCOMPARE(Form1->windowIcon().actualSize(QSize(256, 256)), QSize(32, 32));
    QVERIFY(!Info->isVisible());
    if (byCloseBox) {
      Form1->close();
    } else {
      Form1->KoniecClick();
    }
  });
  QCOMPARE(app.run(), 0);
  // Lighting 2 is still on, yet neither way out may send anything; the frame sent before the loop
  // has already been read.
  QCOMPARE(pty.readAll(), QByteArray());
}

KAMERA_TEST_MAIN(StartupTest)
#include "tst_startup.moc"
