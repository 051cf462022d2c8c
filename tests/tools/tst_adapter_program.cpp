// The simulator as a client meets it: the program started headless with no display, its port
// opened and set raw like a serial line, frames written, and the printed lines read back.
#include "MissingPath.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <memory>
#include <optional>

namespace {

constexpr int LineTimeout = 5000;  // ms; generous, the machine may be busy

// A client's end of the line: the slave side opened and, unless told otherwise, set raw as a
// serial port would be.
class Client {
public:
  enum Settings { Raw, AsFound };

  explicit Client(const QString& path, Settings settings = Raw)
      : m_fd(::open(QFile::encodeName(path).constData(), O_RDWR | O_NOCTTY)) {
    termios tio{};
    if (settings == Raw && m_fd >= 0 && ::tcgetattr(m_fd, &tio) == 0) {
      ::cfmakeraw(&tio);
      ::cfsetspeed(&tio, B9600);
      ::tcsetattr(m_fd, TCSANOW, &tio);
    }
  }
  ~Client() {
    if (m_fd >= 0) ::close(m_fd);
  }
  Client(const Client&) = delete;
  Client& operator=(const Client&) = delete;

  bool isOpen() const { return m_fd >= 0; }
  int fd() const { return m_fd; }
  // One write of all the bytes, as the panel sends a frame.
  bool write(const QByteArray& hex) const {
    const QByteArray raw = QByteArray::fromHex(hex);
    return ::write(m_fd, raw.constData(), raw.size()) == raw.size();
  }

private:
  int m_fd;
};

// Whether the client's terminal is in exclusive use; -1 when that cannot be read.
int exclusive(const Client& client) {
  int on = -1;
  return ::ioctl(client.fd(), TIOCGEXCL, &on) == 0 ? on : -1;
}

// The simulator without any display, not even the offscreen one that the tests run on.
std::unique_ptr<QProcess> startWithoutDisplay(const QStringList& arguments) {
  auto process = std::make_unique<QProcess>();
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
    env.remove(QString::fromLatin1(name));
  process->setProcessEnvironment(env);
  process->start(QStringLiteral(KAMERA_ADAPTER), arguments);
  return process;
}

std::unique_ptr<QProcess> startSimulator(const QStringList& arguments) {
  return startWithoutDisplay(QStringList{QStringLiteral("--headless")} + arguments);
}

// The next line on the simulator's output, without its line end; empty when none came in time.
QString nextLine(QProcess& process, int timeout = LineTimeout) {
  QDeadlineTimer deadline(timeout);
  while (!process.canReadLine()) {
    if (deadline.hasExpired() ||
        !process.waitForReadyRead(static_cast<int>(deadline.remainingTime())))
      return {};
  }
  return QString::fromLatin1(process.readLine()).chopped(1);
}

// The port that the first line names, or empty.
QString portOf(QProcess& process) {
  const QString line = nextLine(process);
  return line.startsWith(QLatin1String("port ")) ? line.mid(5) : QString();
}

void stop(QProcess& process) {
  process.terminate();
  if (!process.waitForFinished(LineTimeout)) process.kill();
}

}  // namespace

class TestAdapterProgram : public QObject {
  Q_OBJECT

private slots:
  void frames_data();
  void frames();
  void clientsComeAndGo();
  void bytesPassUnchangedWithoutLineSettings();
  void exclusiveUseEndsWithItsClient_data();
  void exclusiveUseEndsWithItsClient();
  void exclusiveUseLastsWhileHeld();
  void endsOnSignal_data();
  void endsOnSignal();
  void leavesOtherFilesAlone();
  void sleepsWhileIdle();
  void helpNeedsNoDisplay_data();
  void helpNeedsNoDisplay();
  void commandLineNeedsNoDisplay_data();
  void commandLineNeedsNoDisplay();
};

void TestAdapterProgram::frames_data() {
  // Each write is one write() call, followed by a pause that ends its group: long, so that a busy
  // machine cannot make two writes look like one group.
  QTest::addColumn<QList<QByteArray>>("writes");
  QTest::addColumn<QStringList>("lines");  // each without its time stamp

  QTest::newRow("all-off frame, zero bytes and all")
      << QList<QByteArray>{"0000000000000000"} << QStringList{"00 00 00 00 00 00 00 00"};
  QTest::newRow("lighting 1 on") << QList<QByteArray>{"00000000000000ff"}
                                 << QStringList{"00 00 00 00 00 00 00 FF"};
  QTest::newRow("frames one after another")
      << QList<QByteArray>{"0000000000ff0000", "0000000000000000", "ff00ff00ffffffff"}
      << QStringList{"00 00 00 00 00 FF 00 00", "00 00 00 00 00 00 00 00",
                     "FF 00 FF 00 FF FF FF FF"};
  QTest::newRow("byte 0x55 flagged") << QList<QByteArray>{"0000005500000000"}
                                     << QStringList{"00 00 00 55 00 00 00 00 ! value ! unused"};
  QTest::newRow("0x55 on a used output")
      << QList<QByteArray>{"0000000000000055"} << QStringList{"00 00 00 00 00 00 00 55 ! value"};
  QTest::newRow("five bytes then a pause is cut, the next frame is whole")
      << QList<QByteArray>{"0000000000", "00000000000000ff"}
      << QStringList{"00 00 00 00 00 ! cut", "00 00 00 00 00 00 00 FF"};
  QTest::newRow("byte 2 on") << QList<QByteArray>{"00ff000000000000"}
                             << QStringList{"00 FF 00 00 00 00 00 00 ! unused"};
  QTest::newRow("byte 4 on") << QList<QByteArray>{"000000ff00000000"}
                             << QStringList{"00 00 00 FF 00 00 00 00 ! unused"};
  QTest::newRow("two frames in one write")
      << QList<QByteArray>{"00000000000000ff000000000000ff00"}
      << QStringList{"00 00 00 00 00 00 00 FF", "00 00 00 00 00 00 FF 00"};
}

void TestAdapterProgram::frames() {
  QFETCH(QList<QByteArray>, writes);
  QFETCH(QStringList, lines);

  const auto simulator = startSimulator({});
  const QString port = portOf(*simulator);
  QVERIFY2(!port.isEmpty(), simulator->readAllStandardError().constData());
  Client client(port);
  QVERIFY(client.isOpen());

  for (const QByteArray& w : writes) {
    QVERIFY(client.write(w));
    QTest::qWait(100);
  }
  static const QRegularExpression line(QStringLiteral("^(\\d+\\.\\d{6}) (.*)$"));
  double last = 0;
  for (const QString& expected : lines) {
    const QRegularExpressionMatch match = line.match(nextLine(*simulator));
    QVERIFY2(match.hasMatch(), qPrintable(match.captured(0)));
    QCOMPARE(match.captured(2), expected);
    const double stamp = match.captured(1).toDouble();
    QVERIFY(stamp >= last);
    last = stamp;
  }
  QCOMPARE(nextLine(*simulator, 200), QString());  // and nothing more
  stop(*simulator);
  QCOMPARE(simulator->exitCode(), 0);
}

void TestAdapterProgram::clientsComeAndGo() {
  // The panel closes and opens the port (settings dialog, a new run): the line must survive.
  const auto simulator = startSimulator({});
  const QString port = portOf(*simulator);
  QVERIFY(!port.isEmpty());
  for (const QByteArray& frame : {QByteArray("00000000000000ff"), QByteArray("000000000000ff00")}) {
    Client client(port);
    QVERIFY(client.isOpen());
    QVERIFY(client.write(frame));
    QCOMPARE(nextLine(*simulator).section(' ', 1),
             QString::fromLatin1(QByteArray::fromHex(frame).toHex(' ').toUpper()));
  }
  QTest::qWait(100);
  QCOMPARE(simulator->state(), QProcess::Running);
  stop(*simulator);
  QCOMPARE(simulator->exitStatus(), QProcess::NormalExit);
  QCOMPARE(simulator->exitCode(), 0);
}

void TestAdapterProgram::bytesPassUnchangedWithoutLineSettings() {
  // A client that sets nothing (a shell redirect, say) must not get line ends translated.
  const auto simulator = startSimulator({});
  const QString port = portOf(*simulator);
  QVERIFY(!port.isEmpty());
  Client client(port, Client::AsFound);
  QVERIFY(client.isOpen());
  QVERIFY(client.write("000000000a0d0000"));
  QCOMPARE(nextLine(*simulator).section(' ', 1), QStringLiteral("00 00 00 00 0A 0D 00 00 ! value"));
  stop(*simulator);
}

void TestAdapterProgram::exclusiveUseEndsWithItsClient_data() {
  QTest::addColumn<bool>("endedByClient");
  QTest::newRow("ended by the client as it closes, as the panel does") << true;
  QTest::newRow("left on by a client that ends without (killed)") << false;
}

void TestAdapterProgram::exclusiveUseEndsWithItsClient() {
  // A panel takes the port for exclusive use. On a real port that ends with the last close, and a
  // panel started right after gets the port and keeps it for its own. Root is let in regardless,
  // so the flag itself is read back.
  QFETCH(bool, endedByClient);
  const auto simulator = startSimulator({});
  const QString port = portOf(*simulator);
  QVERIFY(!port.isEmpty());
  for (int run = 0; run < 3; ++run) {
    std::optional<Client> panel(std::in_place, port);  // at once
    if (!endedByClient) {
      // Left on, it is ended by the simulator once it has seen the close, a moment later; a look
      // that finds it still on is one more close to see.
      const QDeadlineTimer deadline(LineTimeout);
      while ((!panel->isOpen() || exclusive(*panel) != 0) && !deadline.hasExpired()) {
        panel.reset();
        QTest::qWait(1);
        panel.emplace(port);
      }
    }
    QVERIFY(panel->isOpen());
    QCOMPARE(exclusive(*panel), 0);
    QCOMPARE(::ioctl(panel->fd(), TIOCEXCL), 0);
    QTest::qWait(100);
    QCOMPARE(exclusive(*panel), 1);  // not ended while the panel still has it open
    if (endedByClient) QCOMPARE(::ioctl(panel->fd(), TIOCNXCL), 0);
  }
  stop(*simulator);
}

void TestAdapterProgram::exclusiveUseLastsWhileHeld() {
  // Another program that had the port open before, and closes it while the panel holds it, ends
  // nothing of the panel's: a third is still kept out.
  const auto simulator = startSimulator({});
  const QString port = portOf(*simulator);
  QVERIFY(!port.isEmpty());
  std::optional<Client> other(std::in_place, port);
  QVERIFY(other->isOpen());
  Client panel(port);
  QVERIFY(panel.isOpen());
  QCOMPARE(::ioctl(panel.fd(), TIOCEXCL), 0);
  other.reset();
  QTest::qWait(100);
  QCOMPARE(exclusive(panel), 1);
  if (::geteuid() != 0) {
    const Client third(port);
    QVERIFY(!third.isOpen());
    QCOMPARE(errno, EBUSY);
  }
  stop(*simulator);
}

void TestAdapterProgram::endsOnSignal_data() {
  QTest::addColumn<int>("signal");
  QTest::addColumn<bool>("staleLinkFirst");

  QTest::newRow("SIGTERM") << int(SIGTERM) << false;
  QTest::newRow("SIGINT") << int(SIGINT) << false;
  QTest::newRow("SIGHUP (its terminal closed)") << int(SIGHUP) << false;
  QTest::newRow("SIGTERM, stale link replaced") << int(SIGTERM) << true;
}

void TestAdapterProgram::endsOnSignal() {
  QFETCH(int, signal);
  QFETCH(bool, staleLinkFirst);

  QTemporaryDir dir;
  QVERIFY(dir.isValid());
  const QString link = dir.filePath(QStringLiteral("COM1"));
  if (staleLinkFirst) QVERIFY(QFile::link(missingPath(QStringLiteral("pts/99")), link));

  const auto simulator = startSimulator({QStringLiteral("--link"), link});
  const QString port = portOf(*simulator);
  QVERIFY2(!port.isEmpty(), simulator->readAllStandardError().constData());
  QVERIFY(QFileInfo(link).isSymLink());
  QCOMPARE(QFileInfo(link).symLinkTarget(), port);
  {
    Client client(link);  // what the panel is given
    QVERIFY(client.isOpen());
    QVERIFY(client.write("00000000000000ff"));
    QCOMPARE(nextLine(*simulator).section(' ', 1), QStringLiteral("00 00 00 00 00 00 00 FF"));
  }

  QCOMPARE(::kill(static_cast<pid_t>(simulator->processId()), signal), 0);
  QVERIFY(simulator->waitForFinished(LineTimeout));
  QCOMPARE(simulator->exitStatus(), QProcess::NormalExit);
  QCOMPARE(simulator->exitCode(), 0);
  QVERIFY(!QFileInfo(link).isSymLink());
  QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System),
           QStringList());
  QCOMPARE(simulator->readAllStandardOutput(), QByteArray());
}

void TestAdapterProgram::leavesOtherFilesAlone() {
  QTemporaryDir dir;
  QVERIFY(dir.isValid());
  const QString path = dir.filePath(QStringLiteral("COM1"));
  {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("not a port");
  }

  const auto simulator = startSimulator({QStringLiteral("--link"), path});
  QVERIFY(simulator->waitForFinished(LineTimeout));
  QCOMPARE(simulator->exitStatus(), QProcess::NormalExit);
  QCOMPARE(simulator->exitCode(), 1);
  QCOMPARE(simulator->readAllStandardOutput(), QByteArray());  // no port published
  QVERIFY(simulator->readAllStandardError().contains(QFile::encodeName(path)));
  QVERIFY(!QFileInfo(path).isSymLink());
  QFile file(path);
  QVERIFY(file.open(QIODevice::ReadOnly));
  QCOMPARE(file.readAll(), QByteArray("not a port"));
}

void TestAdapterProgram::helpNeedsNoDisplay_data() {
  QTest::addColumn<QString>("option");
  QTest::newRow("-h") << QStringLiteral("-h");
  QTest::newRow("--help") << QStringLiteral("--help");
}

void TestAdapterProgram::helpNeedsNoDisplay() {
  // Asked for help, the windowed simulator must answer where there is no display to open.
  QFETCH(QString, option);
  const auto simulator = startWithoutDisplay({option});
  QVERIFY(simulator->waitForFinished(LineTimeout));
  QCOMPARE(simulator->exitStatus(), QProcess::NormalExit);
  QCOMPARE(simulator->exitCode(), 0);
  QVERIFY(simulator->readAllStandardOutput().contains("--link <path>"));
}

// Answered without a display and without an application object that would need one: the version,
// and for anything it does not take one line on standard error and status 2, never a crash.
void TestAdapterProgram::commandLineNeedsNoDisplay_data() {
  QTest::addColumn<QStringList>("arguments");
  QTest::addColumn<int>("status");
  QTest::addColumn<QByteArray>("output");
  QTest::addColumn<QByteArray>("error");  // its start; the whole of it is one line
  QTest::newRow("--version") << QStringList{"--version"} << 0
                             << QByteArray("kamera-adapter " KAMERA_VERSION "\n") << QByteArray();
  QTest::newRow("an unknown option")
      << QStringList{"--bogus"} << 2 << QByteArray()
      << QByteArray("kamera-adapter: Unknown option 'bogus'. Try 'kamera-adapter --help'.");
  QTest::newRow("a stray word") << QStringList{"COM1"} << 2 << QByteArray()
                                << QByteArray("kamera-adapter: Unexpected argument 'COM1'.");
  QTest::newRow("one of Qt's options") << QStringList{"-platform", "offscreen"} << 2 << QByteArray()
                                       << QByteArray("kamera-adapter: Unknown option 'platform'.");
  QTest::newRow("--help-all, which would list Qt's options")
      << QStringList{"--help-all"} << 2 << QByteArray()
      << QByteArray("kamera-adapter: Unknown option 'help-all'.");
  QTest::newRow("--link without its path")
      << QStringList{"--link"} << 2 << QByteArray()
      << QByteArray("kamera-adapter: Missing value after '--link'.");
  QTest::newRow("--beside that is no rectangle")
      << QStringList{"--beside", "1,2,3"} << 2 << QByteArray()
      << QByteArray("kamera-adapter: --beside takes x,y,width,height, not '1,2,3'.");
}

void TestAdapterProgram::commandLineNeedsNoDisplay() {
  QFETCH(QStringList, arguments);
  QFETCH(int, status);
  QFETCH(QByteArray, output);
  QFETCH(QByteArray, error);
  const auto simulator = startWithoutDisplay(arguments);
  QVERIFY(simulator->waitForFinished(LineTimeout));
  QCOMPARE(simulator->exitStatus(), QProcess::NormalExit);
  QCOMPARE(simulator->exitCode(), status);
  QCOMPARE(simulator->readAllStandardOutput(), output);
  const QByteArray said = simulator->readAllStandardError();
  QVERIFY2(said.startsWith(error), said.constData());
  QCOMPARE(said.count('\n'), error.isEmpty() ? 0 : 1);
}

void TestAdapterProgram::sleepsWhileIdle() {
  // With a client connected and nothing arriving, the simulator must block, not poll.
  const auto simulator = startSimulator({});
  const QString port = portOf(*simulator);
  QVERIFY(!port.isEmpty());
  Client client(port);
  QVERIFY(client.write("0000000000"));  // a part frame, so that the pause timer has run too
  QVERIFY(!nextLine(*simulator).isEmpty());

  // Every time the main thread sleeps and is woken counts as a voluntary context switch: a timer
  // that polls shows up here long before it shows up as processor time.
  const auto wakeUps = [&] {
    QFile status(QStringLiteral("/proc/%1/status").arg(simulator->processId()));
    if (!status.open(QIODevice::ReadOnly)) return -1LL;
    for (const QByteArray& line : status.readAll().split('\n')) {
      if (line.startsWith("voluntary_ctxt_switches:"))
        return line.mid(line.indexOf(':') + 1).trimmed().toLongLong();
    }
    return -1LL;
  };
  const long long before = wakeUps();
  QVERIFY(before >= 0);
  QTest::qWait(1000);
  const long long woken = wakeUps() - before;
  QVERIFY2(woken <= 10, qPrintable(QStringLiteral("woken %1 times in an idle second").arg(woken)));
  stop(*simulator);
}

QTEST_GUILESS_MAIN(TestAdapterProgram)
#include "tst_adapter_program.moc"
