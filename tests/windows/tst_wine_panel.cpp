// The panel for Windows as a user gets it, the folder build-windows/kamera/ and nothing else on its
// DLL path, under Wine on an X server of the test's own, driven with real X input (xdotool), its
// frames read at the far ends of the pseudo-terminals that COM1 and COM2 are mapped to. The
// all-off frame comes before the window; a lighting click and a hold give their frames exactly;
// the settings dialog lists the ports of the registry and switches to the one chosen, at the rate
// chosen; without COM1 the failed open's box comes first, as the program's error box shows it,
// then the window; a registry without its list of ports gives the "Registry error" box; "Koniec"
// ends the program with status 0 and sends nothing. Screenshots go to the artefacts folder.
#include "PanelLayout.h"
#include "PtyPair.h"
#include "Session.h"
#include "WindowsBuild.h"
#include "WinePrefix.h"
#include "XClient.h"
#include "XvfbServer.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <termios.h>

#include <functional>
#include <memory>
#include <optional>

using namespace std::chrono_literals;

namespace {

const QString Off = frameWith();
const QString Light1 = frameWith({7});
const QString Light1Up = frameWith({5, 7});
const QString Light2 = frameWith({6});

const QString PanelTitle = QStringLiteral("Form1");
const QString BoxTitle = QStringLiteral("kamera");  // the program file's name, as on Linux

QString panelProgram() { return WindowsBuildFolder + QStringLiteral("/kamera/kamera.exe"); }

// What the line has carried, in frames as a session shows them.
QStringList framesOf(const QByteArray& line) {
  QStringList frames;
  for (qsizetype at = 0; at < line.size(); at += 8) frames << hexFrame(line.mid(at, 8));
  return frames;
}

}  // namespace

class TestWinePanel : public QObject {
  Q_OBJECT

private slots:
  void initTestCase();
  void cleanup();
  void cleanupTestCase();

  void startupFrameBeforeWindow();
  void lightingAndHold();
  void settingsDialog();
  void koniec();
  void installer();
  void missingPortAndRegistry();

private:
  // Starts the panel and waits for its window and the start-up frame on COM1.
  void startPanel();
  // Reads both lines and the display until the condition holds (true) or the time is up.
  bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout = 15s);
  void watch(std::chrono::milliseconds time) {
    waitUntil([] { return false; }, time);
  }
  void readLines();
  QStringList titles() const;  // of the windows mapped, for reports
  bool xdo(const QStringList& arguments) { return runXdotool(m_server->display(), arguments); }
  QPoint at(const QString& control) const {
    return m_panel.topLeft() + controlRect(control).center();
  }
  bool click(const QString& control);
  // Presses Return in the window, as a user does on its default button.
  bool pressReturn(XWindowId window);
  // settledPicture, read while this test reads its lines too.
  QImage settledPicture(XWindowId window);
  // The picture of the program's error box with exactly this message (the tests' error_box.exe).
  QImage expectedBox(const QString& message);
  QString save(const QImage& picture, const QString& what) const;
  bool panelEnds();

  std::unique_ptr<XvfbServer> m_server;
  std::unique_ptr<PtyPair> m_com1;
  std::unique_ptr<PtyPair> m_com2;
  std::unique_ptr<WinePrefix> m_wine;  // ended before the pseudo-terminals it holds open
  std::unique_ptr<XClient> m_x;
  std::unique_ptr<QProcess> m_program;
  QByteArray m_line1;
  QByteArray m_line2;
  XWindowId m_window = 0;
  QRect m_panel;  // the panel's client area on the screen
};

void TestWinePanel::initTestCase() {
  if (!WinePrefix::canRun())
    QSKIP(
        "Wine runs only where this machine's serial devices are hidden, which takes root and "
        "without-serial-devices (KAMERA_WITHOUT_SERIAL_DEVICES when configured)");
  QVERIFY2(QFile::exists(panelProgram()),
           "the folder for Windows is missing: scripts/build-windows lays it out");
  QVERIFY(QDir().mkpath(QStringLiteral(ARTEFACTS_DIR)));
  m_server = std::make_unique<XvfbServer>();
  m_com1 = std::make_unique<PtyPair>();
  m_com2 = std::make_unique<PtyPair>();
  m_wine = std::make_unique<WinePrefix>(
      m_server->display(),
      WinePrefix::Ports{{QStringLiteral("COM1"), m_com1->devicePath()},
                        {QStringLiteral("COM2"), m_com2->devicePath()}},
      windowsDllFolders());
  QVERIFY2(m_wine->isReady(),
           qPrintable(QStringLiteral("Wine's log: ") + m_wine->file(QStringLiteral("wine.log"))));
}

void TestWinePanel::cleanup() {
  if (m_program && m_program->state() != QProcess::NotRunning) {
    m_wine->endPrograms();
    m_program->waitForFinished(5000);
  }
  m_program.reset();
  m_x.reset();
  xdo({QStringLiteral("mouseup"), QStringLiteral("1")});
}

void TestWinePanel::cleanupTestCase() {
  m_wine.reset();
  m_server.reset();
}

void TestWinePanel::readLines() {
  m_line1 += m_com1->read(4096, 0ms);
  m_line2 += m_com2->read(4096, 0ms);
}

bool TestWinePanel::waitUntil(const std::function<bool()>& condition,
                              std::chrono::milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  for (;;) {
    // The line before the display: a window seen in this round was mapped after whatever the
    // line holds now.
    readLines();
    m_x->takeEvents(Clock::now(), std::size_t(m_line1.size()));
    if (condition()) return true;
    if (Clock::now() >= deadline) return false;
    QTest::qWait(20);
  }
}

QStringList TestWinePanel::titles() const {
  QStringList titles;
  for (const WindowChange& change : m_x->changes())
    if (change.kind == WindowChange::Mapped) titles << change.title;
  return titles;
}

void TestWinePanel::startPanel() {
  m_com1->drain();
  m_com2->drain();
  m_line1.clear();
  m_line2.clear();
  m_x = std::make_unique<XClient>(m_server->display());
  QVERIFY(m_x->isConnected());
  QVERIFY(xdo(moveTo(Parking)));
  // Only the folder's own DLLs: what a user copies must be all the program needs.
  m_program =
      m_wine->start({panelProgram()}, QStringList{}, m_wine->file(QStringLiteral("kamera.err")));
  QVERIFY2(waitUntil([&] { return m_x->firstMap(PanelTitle).has_value(); }),
           "no window \"Form1\" came up");
  m_window = m_x->firstMap(PanelTitle)->window;
  m_panel = m_x->geometry(m_window);
  QCOMPARE(m_panel.size(), QSize(219, 313));
}

bool TestWinePanel::click(const QString& control) {
  return xdo(moveTo(at(control)) << QStringLiteral("click") << QStringLiteral("1"));
}

bool TestWinePanel::pressReturn(XWindowId window) {
  return xdo({QStringLiteral("windowfocus"), QStringLiteral("--sync"), QString::number(window),
              QStringLiteral("key"), QStringLiteral("Return")});
}

QString TestWinePanel::save(const QImage& picture, const QString& what) const {
  const QString path = QStringLiteral(ARTEFACTS_DIR "/wine-panel-") + what + QStringLiteral(".png");
  picture.save(path);
  qInfo("screenshot %s", qPrintable(path));
  return path;
}

QImage TestWinePanel::settledPicture(XWindowId window) {
  return ::settledPicture(*m_x, window,
                          [&](const auto& condition) { return waitUntil(condition); });
}

QImage TestWinePanel::expectedBox(const QString& message) {
  const std::unique_ptr<QProcess> reference = m_wine->start({windowsProgram("error_box"), message});
  std::optional<WindowChange> box;
  waitUntil([&] { return (box = m_x->firstMap(BoxTitle)).has_value(); });
  if (!box) {
    qWarning("the reference box for \"%s\" did not appear", qPrintable(message));
    return {};
  }
  const QImage picture = settledPicture(box->window);
  if (picture.isNull())
    qWarning("the reference box for \"%s\" did not settle", qPrintable(message));
  pressReturn(box->window);
  if (!reference->waitForFinished(15000))
    qWarning("the reference box for \"%s\" did not end", qPrintable(message));
  // The reference's windows are not the program's.
  m_x = std::make_unique<XClient>(m_server->display());
  return picture;
}

bool TestWinePanel::panelEnds() {
  if (!m_program->waitForFinished(15000)) return false;
  readLines();
  return m_program->exitStatus() == QProcess::NormalExit;
}

// The adapter gets the all-off frame before the panel is on the screen, and nothing else.
void TestWinePanel::startupFrameBeforeWindow() {
  startPanel();
  if (QTest::currentTestFailed()) return;
  QCOMPARE(m_x->firstMap(PanelTitle)->lineBytes, std::size_t{8});
  watch(300ms);
  QCOMPARE(framesOf(m_line1), QStringList{Off});
  QCOMPARE(m_line2, QByteArray());
  save(settledPicture(m_window), QStringLiteral("start"));
  termios line{};
  QCOMPARE(::tcgetattr(m_com1->device(), &line), 0);
  QCOMPARE(::cfgetospeed(&line), speed_t(B9600));
  QCOMPARE(line.c_cflag & (CSTOPB | PARODD | CRTSCTS), tcflag_t(0));
  QCOMPARE(line.c_iflag & (IXON | IXOFF), tcflag_t(0));
  QVERIFY(click(QStringLiteral("Koniec")));
  QVERIFY(panelEnds());
}

// One frame per click; a hold on "Góra" sends at the press and at the release, nothing between.
void TestWinePanel::lightingAndHold() {
  startPanel();
  if (QTest::currentTestFailed()) return;
  QVERIFY(click(QStringLiteral("KKl1")));
  QVERIFY(waitUntil([&] { return m_line1.size() >= 16; }));
  QVERIFY(xdo(moveTo(at(QStringLiteral("KKl3")))
              << QStringLiteral("mousedown") << QStringLiteral("1")));
  QVERIFY2(waitUntil([&] { return m_line1.size() >= 24; }), "no frame at the press");
  save(settledPicture(m_window), QStringLiteral("held"));
  watch(300ms);
  QCOMPARE(framesOf(m_line1), (QStringList{Off, Light1, Light1Up}));
  QVERIFY(xdo({QStringLiteral("mouseup"), QStringLiteral("1")}));
  QVERIFY2(waitUntil([&] { return m_line1.size() >= 32; }), "no frame at the release");
  QVERIFY(click(QStringLiteral("KlWyl")));
  QVERIFY(waitUntil([&] { return m_line1.size() >= 40; }));
  watch(300ms);
  QCOMPARE(framesOf(m_line1), (QStringList{Off, Light1, Light1Up, Light1, Off}));
  QCOMPARE(m_line2, QByteArray());
  QVERIFY(click(QStringLiteral("Koniec")));
  QVERIFY(panelEnds());
}

// "Parametry" lists the registry's ports, sorted: the last of them, COM2, takes the frames from
// then on; the first, COM1, at the rate chosen, takes them again.
void TestWinePanel::settingsDialog() {
  startPanel();
  if (QTest::currentTestFailed()) return;
  const auto choose = [&](const QStringList& keys, const QString& what) {
    QVERIFY(click(QStringLiteral("Ustawienia")));
    std::optional<WindowChange> dialog;
    QVERIFY2(waitUntil([&] {
               for (const WindowChange& change : m_x->changes())
                 if (change.kind == WindowChange::Mapped && change.title == u"Setup" &&
                     m_x->isMapped(change.window))
                   dialog = change;
               return dialog.has_value();
             }),
             "no dialog \"Setup\"");
    save(settledPicture(dialog->window), what);
    // The port list has the focus; the keys choose, Return is "OK".
    QVERIFY(xdo(QStringList{QStringLiteral("windowfocus"), QStringLiteral("--sync"),
                            QString::number(dialog->window), QStringLiteral("key"),
                            QStringLiteral("--delay"), QStringLiteral("50")} +
                keys + QStringList{QStringLiteral("Return")}));
    QVERIFY2(waitUntil([&] { return !m_x->isMapped(dialog->window); }), "the dialog stayed open");
  };

  choose({QStringLiteral("End")}, QStringLiteral("setup-com1"));
  if (QTest::currentTestFailed()) return;
  QVERIFY(click(QStringLiteral("KKl2")));
  QVERIFY2(waitUntil([&] { return m_line2.size() >= 8; }), "no frame on COM2");
  QCOMPARE(framesOf(m_line2), QStringList{Light2});

  // Port, then the rate two below 9600 in the list: 19200.
  choose({QStringLiteral("Home"), QStringLiteral("Tab"), QStringLiteral("Down"),
          QStringLiteral("Down")},
         QStringLiteral("setup-com2"));
  if (QTest::currentTestFailed()) return;
  // The dialog goes before its choices are applied.
  termios line{};
  QVERIFY2(waitUntil([&] {
             return ::tcgetattr(m_com1->device(), &line) == 0 && ::cfgetospeed(&line) == B19200;
           }),
           qPrintable(QStringLiteral("COM1 at speed_t %1").arg(::cfgetospeed(&line))));
  QCOMPARE(::cfgetispeed(&line), speed_t(B19200));
  QVERIFY(click(QStringLiteral("KKl1")));
  QVERIFY2(waitUntil([&] { return m_line1.size() >= 16; }), "no frame on COM1 again");
  watch(300ms);
  QCOMPARE(framesOf(m_line1), (QStringList{Off, frameWith({6, 7})}));
  QCOMPARE(framesOf(m_line2), QStringList{Light2});
  QVERIFY(click(QStringLiteral("Koniec")));
  QVERIFY(panelEnds());
}

// "Koniec" with a light on: status 0, and the light stays on, since nothing is sent.
void TestWinePanel::koniec() {
  startPanel();
  if (QTest::currentTestFailed()) return;
  QVERIFY(click(QStringLiteral("KKl1")));
  QVERIFY(waitUntil([&] { return m_line1.size() >= 16; }));
  QVERIFY(click(QStringLiteral("Koniec")));
  QVERIFY2(panelEnds(), "the program did not end");
  QCOMPARE(m_program->exitCode(), 0);
  QCOMPARE(framesOf(m_line1 + m_com1->readAll()), (QStringList{Off, Light1}));
}

// The installer puts the folder under the folder chosen, with a Start menu entry and an entry in
// Windows' list of programs, and its uninstaller takes them away again.
void TestWinePanel::installer() {
  const QStringList setups =
      QDir(WindowsBuildFolder).entryList({QStringLiteral("kamera-*-setup.exe")});
  QCOMPARE(setups.size(), 1);
  const QString target = m_wine->prefix() + QStringLiteral("/drive_c/kamera-test");
  QCOMPARE(m_wine
               ->run({WindowsBuildFolder + u'/' + setups.first(), QStringLiteral("/S"),
                      QStringLiteral("/D=C:\\kamera-test")})
               .exitCode,
           0);
  const QDir folder(WindowsBuildFolder + QStringLiteral("/kamera"));
  for (const QString& file : {QStringLiteral("kamera.exe"), QStringLiteral("Qt6Core.dll"),
                              QStringLiteral("platforms/qwindows.dll")}) {
    QFile installed(target + u'/' + file);
    QFile built(folder.filePath(file));
    QVERIFY2(installed.open(QIODevice::ReadOnly), qPrintable(file));
    QVERIFY(built.open(QIODevice::ReadOnly));
    QVERIFY2(installed.readAll() == built.readAll(), qPrintable(file));
  }
  QVERIFY(QFile::exists(m_wine->prefix() +
                        QStringLiteral("/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/"
                                       "Camera Control.lnk")));
  const QString key =
      QStringLiteral("HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\kamera");
  const WinePrefix::Run listed = m_wine->run({QStringLiteral("reg"), QStringLiteral("query"), key});
  QCOMPARE(listed.exitCode, 0);
  QVERIFY2(listed.output.contains("C:\\kamera-test\\uninstall.exe"), listed.output.constData());

  // A file of the user's own in the chosen folder stays: only what was installed goes.
  QFile own(target + QStringLiteral("/notes.txt"));
  QVERIFY(own.open(QIODevice::WriteOnly) && own.write("mine") == 4);
  own.close();

  // In place (_?=), so that it ends when it is done.
  QCOMPARE(m_wine
               ->run({target + QStringLiteral("/uninstall.exe"), QStringLiteral("/S"),
                      QStringLiteral("_?=C:\\kamera-test")})
               .exitCode,
           0);
  QVERIFY(!QFile::exists(target + QStringLiteral("/kamera.exe")));
  QVERIFY(!QFile::exists(target + QStringLiteral("/platforms")));
  QVERIFY(QFile::exists(own.fileName()));
  QVERIFY(m_wine->run({QStringLiteral("reg"), QStringLiteral("query"), key}).exitCode != 0);
}

// Without COM1 (Windows then lists only COM2): the failed open's box, exactly as the program's
// error box shows that message, before the panel; the panel after OK. Then a registry without its
// list of ports: "Parametry" gives the "Registry error" box and no dialog.
void TestWinePanel::missingPortAndRegistry() {
  QVERIFY(m_wine->mapPorts({{QStringLiteral("COM2"), m_com2->devicePath()}}));
  m_x = std::make_unique<XClient>(m_server->display());
  const QImage openBox = expectedBox(QStringLiteral("Unable to open com port (win error code: 2)"));
  QVERIFY2(!openBox.isNull(), "no reference box");
  save(openBox, QStringLiteral("expected-open-box"));
  const QImage registryBox = expectedBox(QStringLiteral("Registry error (win error code: 2)"));
  QVERIFY2(!registryBox.isNull(), "no reference box");

  m_line1.clear();
  m_line2.clear();
  QVERIFY(xdo(moveTo(Parking)));
  const QString errors = m_wine->file(QStringLiteral("missing.err"));
  m_program = m_wine->start({panelProgram()}, QStringList{}, errors);
  std::optional<WindowChange> box;
  QVERIFY2(waitUntil([&] { return (box = m_x->firstMap(BoxTitle)).has_value(); }),
           qPrintable(QStringLiteral("no error box, only: ") + titles().join(u',')));
  QImage shown;
  const bool same = waitUntil(
      [&] {
        shown = m_x->grabWindow(box->window);
        return shown == openBox;
      },
      5s);
  save(shown, QStringLiteral("open-box"));
  QVERIFY2(same, "the box does not show the failed open's message as the program's box does");
  QVERIFY2(!m_x->firstMap(PanelTitle), "the panel came up under the error box");
  QVERIFY(pressReturn(box->window));
  QVERIFY2(waitUntil([&] { return m_x->firstMap(PanelTitle).has_value(); }), "no panel after OK");
  QVERIFY(!m_x->isMapped(box->window));
  m_window = m_x->firstMap(PanelTitle)->window;
  m_panel = m_x->geometry(m_window);
  QFile line(errors);
  QVERIFY(line.open(QIODevice::ReadOnly));
  // One line about the port, the system's text in it Windows', in Wine's words. (Qt's own
  // messages come through the same standard error.)
  const QByteArray said = line.readAll().replace("\r\n", "\n");
  QByteArrayList about;
  for (const QByteArray& each : said.split('\n'))
    if (each.startsWith("kamera: COM1")) about << each;
  QVERIFY2(about.size() == 1 && about[0].startsWith("kamera: COM1 (\\\\.\\COM1): open failed: ") &&
               about[0].endsWith(" (error 2)"),
           said.constData());

  QCOMPARE(m_wine
               ->run({QStringLiteral("reg"), QStringLiteral("delete"), WinePrefix::SerialPortsKey,
                      QStringLiteral("/f")})
               .exitCode,
           0);
  QVERIFY(click(QStringLiteral("Ustawienia")));
  std::optional<WindowChange> registry;
  QVERIFY2(waitUntil([&] {
             for (const WindowChange& change : m_x->changes())
               if (change.kind == WindowChange::Mapped && change.title == BoxTitle &&
                   change.window != box->window)
                 registry = change;
             return registry.has_value();
           }),
           "no box for the registry");
  const bool registrySame = waitUntil(
      [&] {
        shown = m_x->grabWindow(registry->window);
        return shown == registryBox;
      },
      5s);
  save(shown, QStringLiteral("registry-box"));
  QVERIFY2(registrySame, "the box does not show the registry's failure as the program's box does");
  QVERIFY(!m_x->firstMap(QStringLiteral("Setup")));
  QVERIFY(pressReturn(registry->window));
  QVERIFY(waitUntil([&] { return !m_x->isMapped(registry->window); }));
  QVERIFY(click(QStringLiteral("Koniec")));
  QVERIFY2(panelEnds(), "the program did not end");
  QCOMPARE(m_program->exitCode(), 0);
  QCOMPARE(m_line2, QByteArray());
}

QTEST_GUILESS_MAIN(TestWinePanel)
#include "tst_wine_panel.moc"
