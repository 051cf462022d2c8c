// The real program among hostile files: its lock file, the user's and the system's mapping files
// each replaced by a FIFO, a link to the device, /dev/zero or a huge file, its standard
// descriptors closed, and mapping lines that look right and are not. Whatever it meets, it comes
// up (its window, or its error box) within a bound and in bounded memory, never opens the device
// but as its port, never sends a frame where no valid mapping sends it, and ends with status 0 on
// SIGTERM. It runs in a private system of its own (PrivateSystem.h), where /dev/ttyS0, the
// device of an unmapped "COM1", is a pseudo-terminal of the test's: the machine's own lock folder,
// /etc and serial devices stay untouched.
#include "FileDescriptor.h"
#include "PrivateSystem.h"
#include "PtyPair.h"
#include "ResidentMemory.h"
#include "XClient.h"
#include "XvfbServer.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <memory>
#include <optional>
#include <stdexcept>

using namespace std::chrono_literals;

namespace {

// Long enough for a start on a loaded machine; a start that hangs never gets there.
constexpr auto StartBound = 15s;
// A few times what the panel takes; reading /dev/zero passes it within a second.
constexpr qint64 MemoryBoundKiB = 256 * 1024;
constexpr qint64 HugeFileSize = qint64(1) << 30;

const QString MainWindow = QStringLiteral("Form1");
const QString ErrorBox = QStringLiteral("kamera");

// What one run of the panel came to.
struct Outcome {
  QString shown;    // the first window it showed within the bound: MainWindow, ErrorBox or none
  int opens = 0;    // how often the stand-in for /dev/ttyS0 was opened
  QByteArray line;  // what reached the stand-in's far end
  qint64 peakKiB = 0;
  bool endedByTerm = false;  // it ended on SIGTERM, with status 0
  QByteArray err;            // its standard error
};

// One run of the real program in a private system, with COM1 mapped by nothing but what the test
// puts into the folder: <folder>/lock is /var/lock, <folder>/etc lies over /etc, and the user's
// files are under <folder>/config.
class PanelRun {
public:
  PanelRun() : m_standIn(PtyPair::Line::Raw), m_watch(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
    if (!m_folder.isValid() || !m_watch ||
        inotify_add_watch(m_watch.get(), QFile::encodeName(standIn()).constData(), IN_OPEN) < 0)
      throw std::runtime_error("no folder or watch for the run");
    for (const char* folder : {"lock", "etc/kamera", "config/kamera", "runtime"})
      QDir(m_folder.path()).mkpath(QString::fromLatin1(folder));
    QFile::setPermissions(path("runtime"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  }
  QString path(const char* inFolder) const {
    return m_folder.filePath(QString::fromLatin1(inFolder));
  }
  QString standIn() const { return m_standIn.devicePath(); }

  Outcome run(const XvfbServer& server, bool closedDescriptors, const QByteArray& ports = {}) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name :
         {"WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS", "QT_QPA_PLATFORMTHEME",
          "QT_STYLE_OVERRIDE", "QT_SCALE_FACTOR", "KAMERA_PORTS", "XDG_RUNTIME_DIR"})
      env.remove(QString::fromLatin1(name));
    env.insert(QStringLiteral("DISPLAY"), server.display());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), path("config"));
    // Without a runtime folder Qt warns at once: the first thing written to descriptor 2.
    if (!closedDescriptors) env.insert(QStringLiteral("XDG_RUNTIME_DIR"), path("runtime"));
    if (!ports.isNull()) env.insert(QStringLiteral("KAMERA_PORTS"), QString::fromLocal8Bit(ports));

    QStringList arguments{m_folder.path(), QStringLiteral("--serial"), standIn()};
    if (closedDescriptors) arguments << QStringLiteral("--closed-standard-descriptors");
    arguments << QStringLiteral("--") << QStringLiteral(KAMERA_PROGRAM);
    XClient x(server.display());
    QProcess panel;
    panel.setProcessEnvironment(env);
    panel.start(QStringLiteral(IN_PRIVATE_SYSTEM), arguments);
    Outcome outcome;
    if (!x.isConnected() || !panel.waitForStarted()) return outcome;
    const qint64 pid = panel.processId();

    const auto deadline = std::chrono::steady_clock::now() + StartBound;
    while (outcome.shown.isEmpty() && std::chrono::steady_clock::now() < deadline &&
           panel.state() == QProcess::Running) {
      pollfd display{x.descriptor(), POLLIN, 0};
      ::poll(&display, 1, 20);
      x.takeEvents(Clock::now(), 0);
      for (const WindowChange& change : x.changes())
        if (outcome.shown.isEmpty() && change.kind == WindowChange::Mapped &&
            (change.title == MainWindow || change.title == ErrorBox))
          outcome.shown = change.title;
      outcome.peakKiB = std::max(outcome.peakKiB, residentKiB(QString::number(pid)));
      if (outcome.peakKiB > MemoryBoundKiB) break;
      panel.waitForFinished(0);
    }

    if (panel.state() == QProcess::Running) ::kill(pid_t(pid), SIGTERM);
    outcome.endedByTerm = panel.waitForFinished(5000) &&
                          panel.exitStatus() == QProcess::NormalExit && panel.exitCode() == 0;
    if (panel.state() == QProcess::Running) {
      panel.kill();
      panel.waitForFinished(5000);
    }
    outcome.err = panel.readAllStandardError();
    outcome.line = m_standIn.drain();
    char events[4096];
    for (ssize_t n; (n = ::read(m_watch.get(), events, sizeof events)) > 0;)
      outcome.opens += int(n / qsizetype(sizeof(inotify_event)));
    return outcome;
  }

private:
  QTemporaryDir m_folder;
  PtyPair m_standIn;
  FileDescriptor m_watch;  // the stand-in's opens
};

// Puts what into place: a FIFO, a link to the device, a link to /dev/zero, or a huge sparse file
// that begins as a good one would.
bool plant(const QString& place, const QString& what, const QString& device,
           const QByteArray& goodStart) {
  const QByteArray file = QFile::encodeName(place);
  if (what == u"FIFO") return ::mkfifo(file.constData(), 0644) == 0;
  if (what == u"link to the device") return QFile::link(device, place);
  if (what == u"/dev/zero") return QFile::link(QStringLiteral("/dev/zero"), place);
  QFile huge(place);
  return huge.open(QIODevice::WriteOnly) && huge.write(goodStart) == goodStart.size() &&
         huge.resize(HugeFileSize);
}

}  // namespace

class TestFiles : public QObject {
  Q_OBJECT

private slots:
  void initTestCase();
  void cleanupTestCase() { m_server.reset(); }
  void hostileStart_data();
  void hostileStart();
  void mistypedMappingSendsNothing_data();
  void mistypedMappingSendsNothing();

private:
  std::unique_ptr<XvfbServer> m_server;
};

void TestFiles::initTestCase() {
  if (const std::string why = PrivateSystem::unavailable(); !why.empty()) QSKIP(why.c_str());
  try {
    m_server = std::make_unique<XvfbServer>();
  } catch (const std::runtime_error& e) {
    QFAIL(e.what());
  }
}

void TestFiles::hostileStart_data() {
  QTest::addColumn<QString>("place");  // "lock", "user" or "system"; empty: nothing planted
  QTest::addColumn<QString>("what");
  QTest::addColumn<QString>("shown");
  QTest::addColumn<int>("opens");

  // A file in the way is refused: the lock refuses the port, a mapping file every name it could
  // map, so COM1 opens nothing and its error box comes up.
  for (const char* place : {"lock", "user", "system"})
    for (const char* what : {"FIFO", "link to the device", "/dev/zero", "huge"})
      QTest::addRow("%s file: %s", place, what) << place << what << ErrorBox << 0;
  // Nothing but the port may take descriptors 0 to 2: the panel comes up as usual.
  QTest::newRow("descriptors 0-2 closed") << ""
                                          << "" << MainWindow << 1;
}

void TestFiles::hostileStart() {
  QFETCH(QString, place);
  QFETCH(QString, what);
  QFETCH(QString, shown);
  QFETCH(int, opens);
  PanelRun run;
  if (place == u"lock") {
    QVERIFY(plant(run.path("lock/LCK..ttyS0"), what, run.standIn(), {}));
  } else if (!place.isEmpty()) {
    const QByteArray good = "COM1=" + QFile::encodeName(run.standIn()) + '\n';
    QVERIFY(plant(run.path(place == u"user" ? "config/kamera/ports" : "etc/kamera/ports"), what,
                  run.standIn(), good));
  }

  const Outcome outcome = run.run(*m_server, place.isEmpty());
  const QByteArray err = "its standard error: " + outcome.err;
  QVERIFY2(outcome.peakKiB <= MemoryBoundKiB,
           qPrintable(QStringLiteral("it took %1 KiB").arg(outcome.peakKiB)));
  QVERIFY2(!outcome.shown.isEmpty(), "neither its window nor its error box came up");
  QCOMPARE(outcome.shown, shown);
  QCOMPARE(outcome.opens, opens);
  QCOMPARE(outcome.line, QByteArray(8 * opens, '\0'));  // the all-off frame of a start
  QVERIFY2(outcome.endedByTerm, err.constData());
}

void TestFiles::mistypedMappingSendsNothing_data() {
  QTest::addColumn<QByteArray>("file");   // the user's mapping file; null: none
  QTest::addColumn<QByteArray>("ports");  // KAMERA_PORTS; null: not set
  QTest::addColumn<QByteArray>("report");

  const QByteArray none;
  const QByteArray fileLine = ":1: malformed port mapping ";
  QTest::newRow("a blank for '='") << QByteArray("COM1 /dev/ttyUSB0\n") << none << fileLine;
  QTest::newRow("a colon for '='") << QByteArray("COM1:/dev/ttyUSB0\n") << none << fileLine;
  QTest::newRow("a name alone") << QByteArray("COM1\n") << none << fileLine;
  QTest::newRow("a no-break space before the name") << QByteArray(
                                                           "\xc2\xa0"
                                                           "COM1=/dev/ttyUSB0\n")
                                                    << none << fileLine;
  QTest::newRow("a zero-width space inside the name")
      << QByteArray("CO\xe2\x80\x8bM1=/dev/ttyUSB0\n") << none << fileLine;
  QTest::newRow("a NUL at the start of the line")
      << QByteArray("\0COM1=/dev/ttyUSB0\n", 19) << none << fileLine;
  QTest::newRow("a NUL inside the device path")
      << QByteArray("COM1=/dev/ttyS0\0.unused\n", 24) << none << fileLine;
  const QByteArray variable = "KAMERA_PORTS: malformed port mapping ";
  QTest::newRow("KAMERA_PORTS: a blank for '='")
      << none << QByteArray("COM1 /dev/ttyUSB0") << variable;
  QTest::newRow("KAMERA_PORTS: a no-break space before the name") << none
                                                                  << QByteArray(
                                                                         "\xc2\xa0"
                                                                         "COM1=/dev/ttyUSB0")
                                                                  << variable;
}

// Each of these was meant as a mapping of COM1: it is reported, and COM1 does not fall back to
// /dev/ttyS0, so the frame goes nowhere and the error box comes up.
void TestFiles::mistypedMappingSendsNothing() {
  QFETCH(QByteArray, file);
  QFETCH(QByteArray, ports);
  QFETCH(QByteArray, report);
  PanelRun run;
  if (!file.isNull()) {
    QFile mapping(run.path("config/kamera/ports"));
    QVERIFY(mapping.open(QIODevice::WriteOnly) && mapping.write(file) == file.size());
  }
  const Outcome outcome = run.run(*m_server, false, ports);
  QVERIFY2(outcome.err.contains(report), outcome.err.constData());
  QCOMPARE(outcome.opens, 0);
  QCOMPARE(outcome.line, QByteArray());
  QCOMPARE(outcome.shown, ErrorBox);
  QVERIFY2(outcome.endedByTerm, outcome.err.constData());
}

QTEST_GUILESS_MAIN(TestFiles)
#include "tst_e2e_files.moc"
