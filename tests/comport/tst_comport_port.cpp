#include "ComPort.h"
#include "CustomBaud.h"
#include "EComPort.h"
#include "MissingPath.h"
#include "PortChecks.h"
#include "PtyPair.h"
#include "ScopedEnv.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

using PortChange = std::function<void(TComPort&)>;
Q_DECLARE_METATYPE(PortChange)
Q_DECLARE_METATYPE(DataBitsSetting)
Q_DECLARE_METATYPE(StopBitsSetting)

using namespace std::chrono_literals;

namespace {

// A pseudo-terminal whose line the port has to set up from what the kernel gives a new terminal.
std::unique_ptr<PtyPair> openPseudoTerminal() {
  return std::make_unique<PtyPair>(PtyPair::Line::KernelDefault);
}

// A port named name whose device is the pseudo-terminal's, as the program's KAMERA_PORTS does it.
std::unique_ptr<TComPort> portOn(const PtyPair& pty, const QString& name = QStringLiteral("COM1")) {
  mapPort(name, pty.devicePath());
  auto port = std::make_unique<TComPort>();
  port->SetPort(name);
  return port;
}

// Whether some other open of the device could take the lock the port takes.
bool deviceFree(const PtyPair& pty) {
  const int fd = ::open(pty.devicePath().toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return false;
  const bool free = flock(fd, LOCK_EX | LOCK_NB) == 0;
  ::close(fd);
  return free;
}

// The UUCP lock file of a pseudo-terminal, in the system's lock folder, as programs built on Qt
// Serial Port name it; removed when the test ends.
class TestLockFile {
public:
  explicit TestLockFile(const PtyPair& pty)
      : m_path(QStringLiteral("/var/lock/LCK..") + pty.devicePath().mid(5).replace(u'/', u'_')) {
    QFile::remove(m_path);
  }
  ~TestLockFile() { QFile::remove(m_path); }
  TestLockFile(const TestLockFile&) = delete;
  TestLockFile& operator=(const TestLockFile&) = delete;

  bool put(const QByteArray& contents) const {
    QFile file(m_path);
    return file.open(QIODevice::WriteOnly) && file.write(contents) == contents.size();
  }
  // Null when there is no lock file.
  QByteArray contents() const {
    QFile file(m_path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }
  bool exists() const { return QFileInfo::exists(m_path); }

private:
  QString m_path;
};

QByteArray programName() {
  return QFileInfo(QCoreApplication::applicationFilePath()).fileName().toLocal8Bit();
}

// The PID of a process that has ended.
pid_t endedProcess() {
  pid_t pid = -1;
  char program[] = "/bin/true";
  char* argv[] = {program, nullptr};
  if (posix_spawn(&pid, program, nullptr, nullptr, argv, environ) != 0) return -1;
  waitpid(pid, nullptr, 0);
  return pid;
}

// How many of this process's descriptors are open on the device.
int descriptorsOn(const QString& device) {
  int count = 0;
  for (const QFileInfo& fd : QDir(QStringLiteral("/proc/self/fd")).entryInfoList(QDir::System)) {
    const QString target = fd.symLinkTarget();
    if (target == device || target == device + QStringLiteral(" (deleted)")) ++count;
  }
  return count;
}

// Whether the device's tty is in exclusive mode (TIOCEXCL), whoever set it.
bool exclusiveMode(const PtyPair& pty) {
  int exclusive = 0;
  if (ioctl(pty.device(), TIOCGEXCL, &exclusive) != 0)
    qFatal("TIOCGEXCL on the pseudo-terminal failed");
  return exclusive != 0;
}

double processCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

QByteArray everyByteValue() {
  QByteArray bytes;
  for (int i = 0; i < 256; ++i) bytes.append(static_cast<char>(i));
  return bytes;
}

const QByteArray AllOff(8, '\0');

// Frames that differ from each other, so that a frame lost, repeated or cut shows at the far end.
QByteArray numberedFrame(int number, int size = 8) {
  QByteArray frame(size, '\x5a');
  for (int k = 0; k < 4; ++k) frame[k] = static_cast<char>(number >> (8 * k));
  return frame;
}

std::string_view view(const QByteArray& bytes) {
  return {bytes.constData(), std::size_t(bytes.size())};
}

// Frames into a far end that does not read, until one write ends at its time-out: returns the
// frames reported sent and sets failed to the one that was not.
QByteArray fillUntilTimeOut(TComPort& port, int size, QByteArray& failed) {
  QByteArray sent;
  for (int number = 0; number < 100'000; ++number) {
    const QByteArray frame = numberedFrame(number, size);
    try {
      if (port.writeStr(view(frame)) != size) return {};
    } catch (const EComPort& e) {
      if (e.winCode() != ETIMEDOUT) return {};
      failed = frame;
      return sent;
    }
    sent += frame;
  }
  return {};
}

// Another program holding the device's lock: this test program started again with
// --hold-lock, which takes the lock and waits to be killed. Started with posix_spawn, which,
// unlike a fork, ThreadSanitizer lets a threaded test use.
class LockHolder {
public:
  explicit LockHolder(const QString& device) {
    const QByteArray program = QCoreApplication::applicationFilePath().toLocal8Bit();
    const QByteArray path = device.toLocal8Bit();
    std::array<char*, 4> argv{const_cast<char*>(program.constData()),
                              const_cast<char*>("--hold-lock"), const_cast<char*>(path.constData()),
                              nullptr};
    if (posix_spawn(&m_pid, program.constData(), nullptr, nullptr, argv.data(), environ) != 0)
      m_pid = -1;
  }
  ~LockHolder() {
    if (m_pid <= 0) return;
    kill(m_pid, SIGKILL);
    waitpid(m_pid, nullptr, 0);
  }
  LockHolder(const LockHolder&) = delete;
  LockHolder& operator=(const LockHolder&) = delete;

  bool started() const { return m_pid > 0; }

private:
  pid_t m_pid = -1;
};

int holdLock(const char* device) {
  const int fd = ::open(device, O_RDWR | O_NOCTTY);
  if (fd < 0 || flock(fd, LOCK_EX) != 0) return 1;
  for (;;) pause();
}

// This test program started again in a session of its own with the arguments; its exit status.
int runInNewSession(const QByteArrayList& arguments) {
  QByteArray program = QCoreApplication::applicationFilePath().toLocal8Bit();
  QByteArrayList all{program};
  all += arguments;
  std::vector<char*> argv;
  for (QByteArray& argument : all) argv.push_back(argument.data());
  argv.push_back(nullptr);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
  pid_t pid = -1;
  const int spawned =
      posix_spawn(&pid, program.constData(), nullptr, &attributes, argv.data(), environ);
  posix_spawnattr_destroy(&attributes);
  int status = 0;
  if (spawned != 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

// In a session of its own, takes the terminal as its controlling terminal and tries to open it
// as a port, by its name and as /dev/tty: 0 when both are refused as no serial port.
int openOwnTerminal(int argc, char** argv) {
  const int terminal = ::open(argv[2], O_RDWR);  // a session leader's first terminal
  if (terminal < 0 || tcgetsid(terminal) != getsid(0)) return 1;
  QCoreApplication application(argc, argv);
  int status = 0;
  for (const char* device : {const_cast<const char*>(argv[2]), "/dev/tty"}) {
    status += 10;
    qputenv("KAMERA_PORTS", QByteArray("COM1=") + device);
    TComPort port;
    const auto failure = failureOf([&] { port.open(); });
    if (!failure || failure->code() != OpenFailedError || failure->winCode() != ENOTTY)
      return status + (failure ? failure->winCode() % 10 : 0);
  }
  return 0;
}

}  // namespace

class ComPortOnPty : public QObject {
  Q_OBJECT

private slots:
  void cleanup() { qunsetenv("KAMERA_PORTS"); }

  void openGivesRawLine();
  void framesArriveUnchanged_data();
  void framesArriveUnchanged();
  void emptyWriteSendsNothing();
  void openFails_data();
  void openFails();
  void refusesWhatIsNoSerialPort_data();
  void refusesWhatIsNoSerialPort();
  void refusesOwnTerminal();
  void closeRestoresLine_data();
  void closeRestoresLine();
  void lockFileWhileHeld_data();
  void lockFileWhileHeld();
  void qtSerialPortProgram_data();
  void qtSerialPortProgram();
  void openWhenOpenDoesNothing();
  void mappingSourceDecides_data();
  void mappingSourceDecides();
  void malformedMappingIsNotOpened_data();
  void malformedMappingIsNotOpened();
  void deviceBytesReachOpen();
  void writeAfterHangUp();
  void lostDeviceIsReleased_data();
  void lostDeviceIsReleased();
  void writeTimesOut_data();
  void writeTimesOut();
  void writeOnClosedPort();
  void timeOutKeepsFramesSent_data();
  void timeOutKeepsFramesSent();
  void lettingGoKeepsFramesSent_data();
  void lettingGoKeepsFramesSent();
  void closeReleasesDevice();
  void refusedLineSetting_data();
  void refusedLineSetting();
  void settingAppliedAtOnce_data();
  void settingAppliedAtOnce();
  void driverRefusalIsNotSuccess();
  void equalSettingChangesNothing();
  void updatingDefersSettings();
  void endUpdateAppliesEverything();
  void setPortSwitchesDevice();
  void setPortLeavesHungUpDevice_data();
  void setPortLeavesHungUpDevice();
  void setPortWhileClosedOnlyRecords();
  void setPortToMissingDevice();
  void lineEventsReachUserInterface();
  void farEndTalksWhileWriting();
  void watcherStaysQuiet_data();
  void watcherStaysQuiet();
};

void ComPortOnPty::openGivesRawLine() {
  const auto pty = openPseudoTerminal();
  const auto port = portOn(*pty);
  QVERIFY(!port->Connected());
  port->open();
  QVERIFY(port->Connected());

  const termios t = lineOf(*pty);
  QCOMPARE(cfgetospeed(&t), speed_t(B9600));
  QCOMPARE(cfgetispeed(&t), speed_t(B9600));
  QCOMPARE(t.c_cflag & CSIZE, tcflag_t(CS8));
  QCOMPARE(t.c_cflag & (PARENB | CSTOPB | CRTSCTS | CMSPAR), tcflag_t(0));
  QCOMPARE(t.c_cflag & (CLOCAL | CREAD), tcflag_t(CLOCAL | CREAD));
  QCOMPARE(t.c_iflag & (IXON | IXOFF | IXANY | ICRNL | INLCR | IGNCR | ISTRIP | INPCK),
           tcflag_t(0));
  QCOMPARE(t.c_oflag & (OPOST | ONLCR | OCRNL), tcflag_t(0));
  QCOMPARE(t.c_lflag & (ICANON | ECHO | ISIG | IEXTEN), tcflag_t(0));
  QCOMPARE(int(t.c_cc[VMIN]), 0);  // a read would return at once
  QCOMPARE(int(t.c_cc[VTIME]), 0);
}

void ComPortOnPty::framesArriveUnchanged_data() {
  QTest::addColumn<QByteArray>("frame");
  QTest::newRow("all off: eight zero bytes") << AllOff;
  QTest::newRow("lighting 1 on") << QByteArray::fromHex("00000000000000FF");
  QTest::newRow("up held, both lights on") << QByteArray::fromHex("0000000000FFFFFF");
  QTest::newRow("every byte value") << everyByteValue();
  QTest::newRow("line and flow characters") << QByteArray("\n\r\x11\x13\x7f\x03\x04\x1a", 8);
}

void ComPortOnPty::framesArriveUnchanged() {
  QFETCH(QByteArray, frame);
  const auto pty = openPseudoTerminal();
  const auto port = portOn(*pty);
  port->open();
  QCOMPARE(port->writeStr(std::string_view(frame.constData(), frame.size())), int(frame.size()));
  QCOMPARE(pty->read(frame.size()), frame);
  QTest::qWait(20);
  QCOMPARE(pty->drain(), QByteArray());  // nothing inserted or added
}

void ComPortOnPty::emptyWriteSendsNothing() {
  const auto pty = openPseudoTerminal();
  const auto port = portOn(*pty);
  port->open();
  QCOMPARE(port->writeStr({}), 0);
  QCOMPARE(pty->read(1, 50ms), QByteArray());
}

void ComPortOnPty::openFails_data() {
  QTest::addColumn<QString>("holder");
  QTest::addColumn<int>("winCode");
  QTest::newRow("no such device") << "missing" << ENOENT;
  QTest::newRow("name that no device stands behind") << "unknown name" << ENOENT;
  QTest::newRow("not a terminal") << "not a terminal" << ENOTTY;
  QTest::newRow("held by another port") << "port" << EBUSY;
  QTest::newRow("locked by another open") << "lock" << EBUSY;
  QTest::newRow("locked by another process") << "process" << EBUSY;
  QTest::newRow("lock file of a living process") << "lock file" << EBUSY;
  QTest::newRow("Qt's lock file of a living process") << "Qt lock file" << EBUSY;
  QTest::newRow("lock file being written") << "empty lock file" << EBUSY;
  QTest::newRow("exclusive mode set by another program") << "exclusive" << EBUSY;
}

void ComPortOnPty::openFails() {
  QFETCH(QString, holder);
  QFETCH(int, winCode);
  const auto pty = openPseudoTerminal();
  auto port = portOn(*pty);
  TestLockFile lockFile(*pty);

  std::unique_ptr<TComPort> first;
  int lockFd = -1;
  std::unique_ptr<LockHolder> process;
  if (holder == u"missing") {
    mapPort(QStringLiteral("COM1"), missingPath(QStringLiteral("ttyS0")));
  } else if (holder == u"unknown name") {
    port->SetPort(QStringLiteral("LPT1"));
  } else if (holder == u"not a terminal") {
    qputenv("KAMERA_PORTS", "COM1=/dev/null");
  } else if (holder == u"port") {
    first = portOn(*pty);
    first->open();
  } else if (holder == u"lock") {
    lockFd = ::open(pty->devicePath().toLocal8Bit().constData(), O_RDWR | O_NOCTTY);
    QVERIFY(flock(lockFd, LOCK_EX | LOCK_NB) == 0);
  } else if (holder == u"lock file") {
    QVERIFY(lockFile.put(QByteArray::number(getpid()).rightJustified(10, ' ') + '\n'));
  } else if (holder == u"Qt lock file") {
    QVERIFY(lockFile.put(QByteArray::number(getpid()) + '\n' + programName() + '\n' +
                         QSysInfo::machineHostName().toUtf8() + '\n'));
  } else if (holder == u"empty lock file") {
    QVERIFY(lockFile.put(""));
  } else if (holder == u"exclusive") {
    QCOMPARE(ioctl(pty->device(), TIOCEXCL), 0);
  } else {
    process = std::make_unique<LockHolder>(pty->devicePath());
    QVERIFY(process->started());
    QTRY_VERIFY_WITH_TIMEOUT(!deviceFree(*pty), 5000);
  }

  const bool exclusiveBefore = exclusiveMode(*pty);
  const QByteArray lockBefore = lockFile.contents();
  const auto failure = failureOf([&] { port->open(); });
  // The refused open leaves the device and its lock file as its holder set them up.
  QCOMPARE(exclusiveMode(*pty), exclusiveBefore);
  QCOMPARE(lockFile.contents(), lockBefore);
  if (lockFd >= 0) ::close(lockFd);
  process.reset();
  QVERIFY(failure);
  QCOMPARE(failure->code(), OpenFailedError);
  QCOMPARE(failure->winCode(), winCode);
  QCOMPARE(QString::fromUtf8(failure->what()),
           QStringLiteral("Unable to open com port (win error code: %1)").arg(winCode));
  QVERIFY(!port->Connected());
  if (first) {  // the holder is not disturbed by the refused second open
    QCOMPARE(first->writeStr(std::string_view(AllOff.constData(), 8)), 8);
    QCOMPARE(pty->read(8), AllOff);
  }
}

void ComPortOnPty::refusesWhatIsNoSerialPort_data() {
  QTest::addColumn<QString>("device");
  QTest::newRow("the controlling terminal's name") << "/dev/tty";
  QTest::newRow("the console") << "/dev/console";
  QTest::newRow("the pseudo-terminal multiplexer") << "/dev/ptmx";
  QTest::newRow("the multiplexer in devpts") << "/dev/pts/ptmx";
  QTest::newRow("a virtual console") << "/dev/tty1";
}

// Terminals that are no serial port are refused before they are opened, with the system's
// word for a device that is not the terminal asked for.
void ComPortOnPty::refusesWhatIsNoSerialPort() {
  QFETCH(QString, device);
  if (!QFileInfo::exists(device)) QSKIP("this machine has no such device");
  qputenv("KAMERA_PORTS", ("COM1=" + device).toLocal8Bit());
  TComPort port;
  const auto failure = failureOf([&] { port.open(); });
  QVERIFY(failure);
  QCOMPARE(failure->code(), OpenFailedError);
  QCOMPARE(failure->winCode(), ENOTTY);
  QCOMPARE(QString::fromUtf8(failure->what()),
           QStringLiteral("Unable to open com port (win error code: 25)"));
  QVERIFY(!port.Connected());
}

// A program started from a terminal must not take that terminal for its adapter's port.
void ComPortOnPty::refusesOwnTerminal() {
  const auto pty = openPseudoTerminal();
  QCOMPARE(runInNewSession({"--open-own-terminal", pty->devicePath().toLocal8Bit()}), 0);
}

void ComPortOnPty::closeRestoresLine_data() {
  QTest::addColumn<bool>("customRate");
  QTest::newRow("a terminal as the kernel makes it") << false;
  QTest::newRow("set by its user to 31250 baud") << true;
}

void ComPortOnPty::closeRestoresLine() {
  QFETCH(bool, customRate);
  const auto pty = openPseudoTerminal();
  if (customRate) QCOMPARE(setCustomBaud(pty->device(), 31250), 0);
  const termios before = lineOf(*pty);
  const int rateBefore = rateOf(*pty);
  const auto port = portOn(*pty);
  port->open();
  port->SetStopBits(StopBitsSetting::sbTwoStopBits);
  QVERIFY(lineOf(*pty).c_lflag != before.c_lflag);
  port->close();

  const termios after = lineOf(*pty);
  QCOMPARE(after.c_iflag, before.c_iflag);
  QCOMPARE(after.c_oflag, before.c_oflag);
  QCOMPARE(after.c_cflag, before.c_cflag);
  QCOMPARE(after.c_lflag, before.c_lflag);
  QCOMPARE(QByteArray(reinterpret_cast<const char*>(after.c_cc), NCCS),
           QByteArray(reinterpret_cast<const char*>(before.c_cc), NCCS));
  QCOMPARE(rateOf(*pty), rateBefore);
}

void ComPortOnPty::lockFileWhileHeld_data() {
  QTest::addColumn<QByteArray>("before");
  QTest::addColumn<QString>("release");
  const QByteArray gone = QByteArray::number(endedProcess());
  QTest::newRow("no lock file, closed") << QByteArray() << "close";
  QTest::newRow("no lock file, destroyed") << QByteArray() << "destroy";
  QTest::newRow("no lock file, device found gone") << QByteArray() << "lose";
  QTest::newRow("stale lock file") << gone.rightJustified(10, ' ') + '\n' << "close";
  QTest::newRow("stale lock file of Qt's") << gone + "\nqtprogram\nhost\n"
                                           << "close";
  // Its PID has come round to a process of another program, this one.
  QTest::newRow("lock file whose PID runs another program")
      << QByteArray::number(getpid()) + "\nqtprogram\nhost\n"
      << "close";
}

// While the port holds the device, its lock file names this process, as the other programs on
// serial ports read it; a lock left by a process that is gone is taken over; letting the device
// go removes it.
void ComPortOnPty::lockFileWhileHeld() {
  QFETCH(QByteArray, before);
  QFETCH(QString, release);
  QVERIFY2(QFileInfo(QStringLiteral("/var/lock")).isDir(), "this system has no lock folder");
  const auto pty = openPseudoTerminal();
  auto port = portOn(*pty);
  TestLockFile lockFile(*pty);
  if (!before.isNull()) QVERIFY(lockFile.put(before));

  port->open();
  const QList<QByteArray> lines = lockFile.contents().split('\n');
  QCOMPARE(lines.size(), 4);  // three lines, each ended
  QCOMPARE(lines[0], QByteArray::number(getpid()).rightJustified(10, ' '));
  QCOMPARE(lines[1], programName());
  QCOMPARE(lines[2], QSysInfo::machineHostName().toLocal8Bit());

  if (release == u"close") {
    port->close();
  } else if (release == u"destroy") {
    port.reset();
  } else {
    pty->hangUp();
    QTRY_VERIFY(!port->Connected());
  }
  QVERIFY(!lockFile.exists());
}

void ComPortOnPty::qtSerialPortProgram_data() {
  QTest::addColumn<bool>("panelFirst");
  QTest::newRow("it holds the port, the panel is refused") << false;
  QTest::newRow("the panel holds the port, it is refused") << true;
}

// Against a real program on Qt Serial Port, each way round. Run as root, neither side's exclusive
// mode keeps the other out of open(): the lock files must.
void ComPortOnPty::qtSerialPortProgram() {
  QFETCH(bool, panelFirst);
  const auto pty = openPseudoTerminal();
  const auto port = portOn(*pty);
  TestLockFile lockFile(*pty);
  const QString user = QStringLiteral(QT_SERIAL_PORT_USER);
  if (panelFirst) {
    port->open();
    QCOMPARE(QProcess::execute(user, {QStringLiteral("try"), pty->devicePath()}), 1);
    port->close();
    QCOMPARE(QProcess::execute(user, {QStringLiteral("try"), pty->devicePath()}), 0);
    return;
  }
  QProcess holder;
  holder.start(user, {QStringLiteral("hold"), pty->devicePath()});
  QVERIFY(holder.waitForReadyRead(5000));
  QCOMPARE(holder.readAll(), QByteArray("held\n"));
  const auto failure = failureOf([&] { port->open(); });
  holder.closeWriteChannel();
  QVERIFY(holder.waitForFinished(5000));
  QVERIFY(failure);
  QCOMPARE(failure->code(), OpenFailedError);
  QCOMPARE(failure->winCode(), EBUSY);
  port->open();  // once it has let go
}

void ComPortOnPty::openWhenOpenDoesNothing() {
  const auto pty = openPseudoTerminal();
  const auto port = portOn(*pty);
  port->open();
  port->open();
  QVERIFY(port->Connected());
  QCOMPARE(port->writeStr("ab"), 2);
  QCOMPARE(pty->read(2), QByteArray("ab"));
}

void ComPortOnPty::mappingSourceDecides_data() {
  QTest::addColumn<bool>("variable");
  QTest::newRow("the user's file alone") << false;
  QTest::newRow("KAMERA_PORTS over the user's file") << true;
}

// The user's mapping file and KAMERA_PORTS name different devices for COM1: the frame goes where
// the variable says, and where the file says only without it.
void ComPortOnPty::mappingSourceDecides() {
  QFETCH(bool, variable);
  const auto fromVariable = openPseudoTerminal();
  const auto fromFile = openPseudoTerminal();
  QTemporaryDir config;
  QVERIFY(config.isValid() && QDir(config.path()).mkpath(QStringLiteral("kamera")));
  QFile file(config.filePath(QStringLiteral("kamera/ports")));
  QVERIFY(file.open(QIODevice::WriteOnly));
  file.write(QFile::encodeName(QStringLiteral("COM1=") + fromFile->devicePath() + u'\n'));
  file.close();
  const ScopedEnv xdg("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
  if (variable)
    mapPort(QStringLiteral("COM1"), fromVariable->devicePath());
  else
    qunsetenv("KAMERA_PORTS");

  TComPort port;
  port.open();
  QCOMPARE(port.writeStr(std::string_view(AllOff.constData(), 8)), 8);
  QCOMPARE((variable ? fromVariable : fromFile)->read(8), AllOff);
  QCOMPARE((variable ? fromFile : fromVariable)->read(1, 50ms), QByteArray());
}

void ComPortOnPty::malformedMappingIsNotOpened_data() {
  QTest::addColumn<QByteArray>("device");
  QTest::newRow("relative") << QByteArray("pts/4");
  QTest::newRow("from where it was started") << QByteArray("./link");
  QTest::newRow("empty") << QByteArray("");
  QTest::newRow("two '='") << QByteArray("/dev/a=b");
}

// A device path names itself; a malformed mapping of it must not fall back to that, the device
// the user tried to map away from.
void ComPortOnPty::malformedMappingIsNotOpened() {
  QFETCH(QByteArray, device);
  const auto pty = openPseudoTerminal();
  termios before{};
  QVERIFY(tcgetattr(pty->device(), &before) == 0);
  qputenv("KAMERA_PORTS", pty->devicePath().toLocal8Bit() + '=' + device);
  TComPort port;
  port.SetPort(pty->devicePath());

  const auto failure = failureOf([&] { port.open(); });
  QVERIFY(failure);
  QCOMPARE(failure->code(), OpenFailedError);
  QCOMPARE(failure->winCode(), EINVAL);
  QCOMPARE(QString::fromUtf8(failure->what()),
           QStringLiteral("Unable to open com port (win error code: %1)").arg(EINVAL));
  QVERIFY(!port.Connected());
  termios after{};
  QVERIFY(tcgetattr(pty->device(), &after) == 0);
  QCOMPARE(after.c_lflag, before.c_lflag);
  QCOMPARE(deviceFree(*pty), true);
}

// Device paths are bytes from the mapping to open(2): two names that differ only in bytes that
// are not UTF-8 stay two devices.
void ComPortOnPty::deviceBytesReachOpen() {
  const auto first = openPseudoTerminal();
  const auto second = openPseudoTerminal();
  QTemporaryDir dir;
  const QByteArray base = QFile::encodeName(dir.path());
  const QByteArray firstLink = base + "/usb-\xff";
  const QByteArray secondLink = base + "/usb-\xfe";
  // Removed by name: QTemporaryDir cannot name them in UTF-8.
  const auto unlinkBoth = qScopeGuard([&] {
    ::unlink(firstLink.constData());
    ::unlink(secondLink.constData());
  });
  QVERIFY(::symlink(first->devicePath().toLocal8Bit().constData(), firstLink.constData()) == 0);
  QVERIFY(::symlink(second->devicePath().toLocal8Bit().constData(), secondLink.constData()) == 0);
  qputenv("KAMERA_PORTS", "COM1=" + firstLink + ";COM2=" + secondLink);

  for (const auto& [name, pty] :
       {std::pair{"COM1", first.get()}, std::pair{"COM2", second.get()}}) {
    TComPort port;
    port.SetPort(QString::fromLatin1(name));
    port.open();
    QCOMPARE(port.writeStr(std::string_view(AllOff.constData(), 8)), 8);
    QCOMPARE(pty->read(8), AllOff);
  }
}

void ComPortOnPty::writeAfterHangUp() {
  const auto pty = openPseudoTerminal();
  const auto port = portOn(*pty);
  port->open();
  pty->hangUp();
  const auto failure = failureOf([&] { port->writeStr(view(AllOff)); });
  QVERIFY(failure);
  QCOMPARE(failure->code(), WriteFailedError);
  QCOMPARE(failure->winCode(), EIO);
  QCOMPARE(QString::fromUtf8(failure->what()),
           QStringLiteral("WriteFile function failed (win error code: 5)"));
  QVERIFY(!port->Connected());  // the device is gone, and released with it
  QVERIFY(!failureOf([&] { port->close(); }));
}

void ComPortOnPty::lostDeviceIsReleased_data() {
  QTest::addColumn<bool>("idle");
  QTest::newRow("found by a write") << false;
  QTest::newRow("found by the watcher while idle") << true;
}

// The far end goes away: the port lets the device go at once, fails each change while the
// device stays away, and opens the same port again at the first change after it is back.
void ComPortOnPty::lostDeviceIsReleased() {
  QFETCH(bool, idle);
  auto pty = openPseudoTerminal();
  const auto port = portOn(*pty);
  const int descriptorsBefore = descriptorsOn(pty->devicePath());
  port->open();
  QCOMPARE(descriptorsOn(pty->devicePath()), descriptorsBefore + 1);
  QSignalSpy events(port.get(), &TComPort::lineEvents);
  pty->hangUp();
  if (idle) {
    QTRY_VERIFY(!port->Connected());
    QVERIFY(!events.isEmpty());  // the hang-up is still handed on as a line event
  } else {
    const auto failure = failureOf([&] { port->writeStr(view(AllOff)); });
    QVERIFY(failure);
    QCOMPARE(failure->winCode(), EIO);
    QVERIFY(!port->Connected());
  }
  QCOMPARE(descriptorsOn(pty->devicePath()), descriptorsBefore);
  QTest::qWait(20);  // a late notice of the hang-up changes nothing
  QVERIFY(!port->Connected());

  // While it stays away, each change fails on its own.
  pty.reset();
  for (int change = 0; change < 2; ++change) {
    const auto failure = failureOf([&] { port->writeStr(view(AllOff)); });
    QVERIFY(failure);
    QCOMPARE(failure->code(), WriteFailedError);
    QCOMPARE(failure->winCode(), ENOENT);
    QVERIFY(!port->Connected());
  }

  // Back under the port's name: the next change opens it and its frame goes out.
  const auto back = openPseudoTerminal();
  mapPort(QStringLiteral("COM1"), back->devicePath());
  const QByteArray frame = QByteArray::fromHex("00000000000000FF");
  QCOMPARE(port->writeStr(view(frame)), 8);
  QVERIFY(port->Connected());
  QCOMPARE(back->read(8), frame);
  QCOMPARE(lineOf(*back).c_lflag & (ICANON | ECHO), tcflag_t(0));  // set up as at any open
}

void ComPortOnPty::writeTimesOut_data() {
  QTest::addColumn<bool>("fillQueue");
  QTest::newRow("output stopped") << false;
  QTest::newRow("far end never reads") << true;
}

void ComPortOnPty::writeTimesOut() {
  QFETCH(bool, fillQueue);
  const auto pty = openPseudoTerminal();
  const auto port = portOn(*pty);
  port->open();
  if (fillQueue) {
    const QByteArray block(4096, 'x');
    // The far end's queue takes a little more each time the line discipline moves data on.
    for (int quiet = 0; quiet < 5;) {
      if (::write(pty->device(), block.constData(), 1) > 0) {
        while (::write(pty->device(), block.constData(), block.size()) > 0) {
        }
        quiet = 0;
      } else {
        QCOMPARE(errno, EAGAIN);
        ++quiet;
        QTest::qSleep(20);
      }
    }
  } else {
    QCOMPARE(tcflow(pty->device(), TCOOFF), 0);
  }

  QElapsedTimer clock;
  clock.start();
  const auto failure = failureOf([&] { port->writeStr(std::string_view(AllOff.constData(), 8)); });
  const qint64 elapsed = clock.elapsed();
  QVERIFY(failure);
  QCOMPARE(failure->code(), WriteFailedError);
  QCOMPARE(failure->winCode(), ETIMEDOUT);
  // 100 ms per character and 1000 ms: 1800 ms for a frame.
  QVERIFY2(elapsed >= 1750 && elapsed <= 2500, qPrintable(QString::number(elapsed)));

  // Once the line moves again the port goes on working.
  if (fillQueue)
    pty->drain();
  else
    tcflow(pty->device(), TCOON);
  const QByteArray frame = QByteArray::fromHex("FF00000000000000");
  QCOMPARE(port->writeStr(std::string_view(frame.constData(), 8)), 8);
  QVERIFY(pty->read(8).endsWith(frame));
}

void ComPortOnPty::writeOnClosedPort() {
  const auto pty = openPseudoTerminal();
  const auto port = portOn(*pty);
  for (int round = 0; round < 2; ++round) {  // never opened, then opened and closed
    const auto failure =
        failureOf([&] { port->writeStr(std::string_view(AllOff.constData(), 8)); });
    QVERIFY(failure);
    QCOMPARE(failure->code(), WriteFailedError);
    QCOMPARE(QString::fromUtf8(failure->what()),
             QStringLiteral("WriteFile function failed (win error code: 9)"));
    port->open();
    port->close();
  }
  QCOMPARE(pty->read(1, 50ms), QByteArray());
}

void ComPortOnPty::timeOutKeepsFramesSent_data() {
  QTest::addColumn<int>("size");
  QTest::addColumn<bool>("thenClose");
  // A pseudo-terminal takes a frame of eight bytes whole or not at all; one of 1000 bytes it
  // takes in part when its queue fills.
  QTest::newRow("frames of 8, then the next frame") << 8 << false;
  QTest::newRow("frames of 8, then the port is closed") << 8 << true;
  QTest::newRow("frames of 1000 cut by the queue, then the next frame") << 1000 << false;
  QTest::newRow("frames of 1000 cut by the queue, then the port is closed") << 1000 << true;
}

// A far end that stops reading: thousands of frames are taken, then one write ends at its
// time-out, then the far end reads again. Every frame reported sent arrives, and the failed one
// arrives whole or not at all, never cut in front of the next.
void ComPortOnPty::timeOutKeepsFramesSent() {
  QFETCH(int, size);
  QFETCH(bool, thenClose);
  const auto pty = openPseudoTerminal();
  const auto port = portOn(*pty);
  port->open();
  if (size > 8) port->SetTimeouts({.WriteTotalMultiplier = 0, .WriteTotalConstant = 300});
  QByteArray failed;
  const QByteArray sent = fillUntilTimeOut(*port, size, failed);
  QVERIFY(sent.size() > 8000);

  const QByteArray got = pty->readAll();
  QCOMPARE(got.left(sent.size()), sent);
  const QByteArray cut = got.mid(sent.size());
  QVERIFY(cut.size() < size && failed.startsWith(cut));
  if (size > 8) QVERIFY(!cut.isEmpty());  // the case of a frame begun and not finished

  QByteArray next;
  if (thenClose) {
    port->close();
  } else {
    next = numberedFrame(-1, size);
    QCOMPARE(port->writeStr(view(next)), size);
  }
  QCOMPARE(cut + pty->readAll(), (cut.isEmpty() ? QByteArray() : failed) + next);
}

void ComPortOnPty::lettingGoKeepsFramesSent_data() {
  QTest::addColumn<QString>("how");
  QTest::newRow("closed") << "close";
  QTest::newRow("destroyed") << "destroy";
  QTest::newRow("switched to another device") << "switch";
}

// The far end has not read yet when the port lets go; what was reported sent still reaches it.
void ComPortOnPty::lettingGoKeepsFramesSent() {
  QFETCH(QString, how);
  const auto pty = openPseudoTerminal();
  const auto other = openPseudoTerminal();
  qputenv("KAMERA_PORTS",
          ("COM1=" + pty->devicePath() + ";COM2=" + other->devicePath()).toLocal8Bit());
  auto port = std::make_unique<TComPort>();
  port->open();
  QByteArray sent;
  for (int number = 0; number < 1000; ++number) {
    sent += numberedFrame(number);
    QCOMPARE(port->writeStr(view(numberedFrame(number))), 8);
  }
  if (how == u"close")
    port->close();
  else if (how == u"destroy")
    port.reset();
  else
    port->SetPort(QStringLiteral("COM2"));
  QCOMPARE(pty->readAll(), sent);
}

void ComPortOnPty::closeReleasesDevice() {
  const auto pty = openPseudoTerminal();
  auto port = portOn(*pty);
  port->open();
  QVERIFY(!deviceFree(*pty));
  port->close();
  QVERIFY(!port->Connected());
  QVERIFY(deviceFree(*pty));

  // Another port takes it at once, and so it does after the owner is destroyed while open.
  auto second = portOn(*pty);
  second->open();
  second.reset();
  port->open();
  QCOMPARE(port->writeStr("z"), 1);
  QCOMPARE(pty->read(1), QByteArray("z"));
  port.reset();
  QVERIFY(deviceFree(*pty));
}

void ComPortOnPty::refusedLineSetting_data() {
  QTest::addColumn<PortChange>("change");
  QTest::addColumn<DataBitsSetting>("dataBits");
  QTest::addColumn<StopBitsSetting>("stopBits");
  QTest::newRow("1.5 stop bits with 8 data bits")
      << PortChange([](TComPort& p) { p.SetStopBits(StopBitsSetting::sbOne5StopBits); })
      << DataBitsSetting::dbEight << StopBitsSetting::sbOne5StopBits;
  QTest::newRow("2 stop bits with 5 data bits, at the end of an update")
      << PortChange([](TComPort& p) {
           p.beginUpdate();
           p.SetDataBits(DataBitsSetting::dbFive);
           p.SetStopBits(StopBitsSetting::sbTwoStopBits);
           p.endUpdate();
         })
      << DataBitsSetting::dbFive << StopBitsSetting::sbTwoStopBits;
}

void ComPortOnPty::refusedLineSetting() {
  QFETCH(PortChange, change);
  QFETCH(DataBitsSetting, dataBits);
  QFETCH(StopBitsSetting, stopBits);
  const auto pty = openPseudoTerminal();
  const auto port = portOn(*pty);
  port->open();
  const termios before = lineOf(*pty);

  const auto failure = failureOf([&] { change(*port); });
  QVERIFY(failure);
  QCOMPARE(failure->code(), SetStateFailedError);
  QCOMPARE(failure->winCode(), EINVAL);
  QCOMPARE(QString::fromUtf8(failure->what()),
           QStringLiteral("SetCommState function failed (win error code: 22)"));

  const termios after = lineOf(*pty);
  QCOMPARE(after.c_cflag, before.c_cflag);
  QCOMPARE(after.c_iflag, before.c_iflag);
  QCOMPARE(cfgetospeed(&after), cfgetospeed(&before));
  QCOMPARE(port->DataBits(), dataBits);  // kept for the settings dialog to show
  QCOMPARE(port->StopBits(), stopBits);
  QVERIFY(port->Connected());
  QCOMPARE(port->writeStr(std::string_view(AllOff.constData(), 8)), 8);
  QCOMPARE(pty->read(8), AllOff);
}

void ComPortOnPty::settingAppliedAtOnce_data() {
  QTest::addColumn<PortChange>("change");
  QTest::addColumn<uint>("cflagMask");
  QTest::addColumn<uint>("cflags");
  QTest::addColumn<uint>("iflagMask");
  QTest::addColumn<uint>("iflags");
  QTest::addColumn<int>("rate");

  const uint size = CSIZE | CSTOPB;
  QTest::newRow("19200 baud") << PortChange(
                                     [](TComPort& p) { p.SetBaudRate(BaudRateSetting::br19200); })
                              << size << uint(CS8) << 0u << 0u << 19200;
  QTest::newRow("14400 baud, no termios constant")
      << PortChange([](TComPort& p) { p.SetBaudRate(BaudRateSetting::br14400); }) << size
      << uint(CS8) << 0u << 0u << 14400;
  QTest::newRow("256000 baud") << PortChange(
                                      [](TComPort& p) { p.SetBaudRate(BaudRateSetting::br256000); })
                               << size << uint(CS8) << 0u << 0u << 256000;
  QTest::newRow("custom rate stands at 9600") << PortChange([](TComPort& p) {
    p.SetBaudRate(BaudRateSetting::br19200);
    p.SetBaudRate(BaudRateSetting::brCustom);
  }) << size << uint(CS8) << 0u << 0u << 9600;
  QTest::newRow("custom rate 31250") << PortChange([](TComPort& p) {
    p.setCustomBaudRate(31250);
    p.SetBaudRate(BaudRateSetting::brCustom);
  }) << size << uint(CS8) << 0u << 0u << 31250;
  QTest::newRow("back from a custom rate to 9600") << PortChange([](TComPort& p) {
    p.SetBaudRate(BaudRateSetting::br56000);
    p.SetBaudRate(BaudRateSetting::br9600);
  }) << size << uint(CS8) << 0u << 0u << 9600;
  QTest::newRow("2 stop bits") << PortChange([](TComPort& p) {
    p.SetStopBits(StopBitsSetting::sbTwoStopBits);
  }) << size << uint(CS8 | CSTOPB)
                               << 0u << 0u << 9600;
  QTest::newRow("software flow control") << PortChange([](TComPort& p) {
    FlowControlSettings flow = p.FlowControl();
    flow.XonXoffIn = flow.XonXoffOut = true;
    p.SetFlowControl(flow);
  }) << uint(CRTSCTS) << 0u << uint(IXON | IXOFF)
                                         << uint(IXON | IXOFF) << 9600;
  QTest::newRow("hardware flow control") << PortChange([](TComPort& p) {
    FlowControlSettings flow = p.FlowControl();
    flow.ControlRTS = RtsControl::rtsHandshake;
    flow.OutCTSFlow = true;
    p.SetFlowControl(flow);
  }) << uint(CRTSCTS) << uint(CRTSCTS) << uint(IXON | IXOFF)
                                         << 0u << 9600;
}

void ComPortOnPty::settingAppliedAtOnce() {
  QFETCH(PortChange, change);
  QFETCH(uint, cflagMask);
  QFETCH(uint, cflags);
  QFETCH(uint, iflagMask);
  QFETCH(uint, iflags);
  QFETCH(int, rate);
  const auto pty = openPseudoTerminal();
  const auto port = portOn(*pty);
  port->open();
  change(*port);
  const termios t = lineOf(*pty);
  QCOMPARE(uint(t.c_cflag & cflagMask), cflags);
  QCOMPARE(uint(t.c_iflag & iflagMask), iflags);
  QCOMPARE(rateOf(*pty), rate);
}

void ComPortOnPty::driverRefusalIsNotSuccess() {
  // Recent kernels hold a pseudo-terminal at 8 data bits without parity whatever it is asked,
  // older ones keep what they are given: either way the port may report success only when the
  // device took the setting.
  const auto pty = openPseudoTerminal();
  const auto port = portOn(*pty);
  port->open();
  const termios before = lineOf(*pty);
  const auto failure = failureOf([&] { port->SetDataBits(DataBitsSetting::dbSeven); });
  const termios after = lineOf(*pty);
  QCOMPARE(port->DataBits(), DataBitsSetting::dbSeven);
  if ((after.c_cflag & CSIZE) == CS7) {
    QVERIFY(!failure);
    return;
  }
  QVERIFY(failure);
  QCOMPARE(failure->code(), SetStateFailedError);
  QCOMPARE(after.c_cflag, before.c_cflag);
  QVERIFY(port->Connected());
}

void ComPortOnPty::equalSettingChangesNothing() {
  const auto pty = openPseudoTerminal();
  const auto port = portOn(*pty);
  port->open();
  termios other = lineOf(*pty);
  cfsetspeed(&other, B4800);
  QCOMPARE(tcsetattr(pty->device(), TCSANOW, &other), 0);
  port->SetBaudRate(BaudRateSetting::br9600);
  port->SetPort(QStringLiteral("COM1"));
  QCOMPARE(rateOf(*pty), 4800);  // nothing reached the device
}

void ComPortOnPty::updatingDefersSettings() {
  const auto pty = openPseudoTerminal();
  const auto port = portOn(*pty);
  port->open();
  port->beginUpdate();
  port->beginUpdate();
  port->SetBaudRate(BaudRateSetting::br19200);
  port->SetStopBits(StopBitsSetting::sbTwoStopBits);
  port->endUpdate();
  QCOMPARE(rateOf(*pty), 9600);
  QCOMPARE(lineOf(*pty).c_cflag & CSTOPB, tcflag_t(0));
  port->endUpdate();
  QCOMPARE(rateOf(*pty), 19200);
  QCOMPARE(lineOf(*pty).c_cflag & CSTOPB, tcflag_t(CSTOPB));
}

void ComPortOnPty::endUpdateAppliesEverything() {
  const auto pty = openPseudoTerminal();
  const auto port = portOn(*pty);
  port->open();
  // Someone else changed the device behind the port's back.
  termios other = lineOf(*pty);
  cfsetspeed(&other, B4800);
  other.c_cflag = (other.c_cflag & ~CSIZE) | CS7;
  other.c_iflag |= IXON;
  other.c_cc[VMIN] = 5;
  QCOMPARE(tcsetattr(pty->device(), TCSANOW, &other), 0);

  port->beginUpdate();
  port->endUpdate();  // nothing changed, yet everything goes to the device
  const termios t = lineOf(*pty);
  QCOMPARE(rateOf(*pty), 9600);
  QCOMPARE(t.c_cflag & CSIZE, tcflag_t(CS8));
  QCOMPARE(t.c_iflag & IXON, tcflag_t(0));
  QCOMPARE(int(t.c_cc[VMIN]), 0);
}

void ComPortOnPty::setPortSwitchesDevice() {
  const auto first = openPseudoTerminal();
  const auto second = openPseudoTerminal();
  qputenv("KAMERA_PORTS",
          ("COM1=" + first->devicePath() + ";COM2=" + second->devicePath()).toLocal8Bit());
  TComPort port;
  port.open();
  port.beginUpdate();
  port.SetPort(QStringLiteral("COM2"));  // at once, even while updating
  QVERIFY(port.Connected());
  QVERIFY(deviceFree(*first));
  QVERIFY(!deviceFree(*second));
  port.SetBaudRate(BaudRateSetting::br19200);
  QCOMPARE(rateOf(*second), 9600);
  port.endUpdate();
  QCOMPARE(rateOf(*second), 19200);
  QCOMPARE(port.writeStr(std::string_view(AllOff.constData(), 8)), 8);
  QCOMPARE(second->read(8), AllOff);
  QCOMPARE(first->read(1, 50ms), QByteArray());

  port.SetPort(QStringLiteral("com1"));
  QCOMPARE(port.writeStr("1"), 1);
  QCOMPARE(first->read(1), QByteArray("1"));
  QVERIFY(deviceFree(*second));
}

void ComPortOnPty::setPortLeavesHungUpDevice_data() {
  QTest::addColumn<bool>("noticeWaiting");
  QTest::newRow("switched before the hang-up is seen") << false;
  QTest::newRow("switched while the hang-up's notice waits") << true;
}

void ComPortOnPty::setPortLeavesHungUpDevice() {
  QFETCH(bool, noticeWaiting);
  const auto dead = openPseudoTerminal();
  const auto next = openPseudoTerminal();
  qputenv("KAMERA_PORTS",
          ("COM1=" + dead->devicePath() + ";COM2=" + next->devicePath()).toLocal8Bit());
  TComPort port;
  port.open();
  std::optional<EComPort> switchFailure;
  if (noticeWaiting) {
    // What came before the hang-up's notice in the event queue (the settings dialog's OK, say)
    // switches the port; the notice runs after it and must leave the new device alone.
    QObject::connect(
        &port, &TComPort::lineEvents, &port,
        [&] {
          QMetaObject::invokeMethod(
              &port,
              [&] { switchFailure = failureOf([&] { port.SetPort(QStringLiteral("COM2")); }); },
              Qt::QueuedConnection);
        },
        Qt::SingleShotConnection);
    dead->hangUp();
    QTRY_COMPARE(port.Port(), QStringLiteral("COM2"));
    QTest::qWait(20);  // the notice, queued right after the switch, has run
  } else {
    dead->hangUp();
    switchFailure = failureOf([&] { port.SetPort(QStringLiteral("COM2")); });
  }
  QVERIFY(!switchFailure);
  QVERIFY(port.Connected());
  QCOMPARE(port.writeStr(std::string_view(AllOff.constData(), 8)), 8);
  QCOMPARE(next->read(8), AllOff);
}

void ComPortOnPty::setPortWhileClosedOnlyRecords() {
  const auto first = openPseudoTerminal();
  const auto second = openPseudoTerminal();
  qputenv("KAMERA_PORTS",
          ("COM1=" + first->devicePath() + ";COM2=" + second->devicePath()).toLocal8Bit());
  TComPort port;
  port.SetPort(QStringLiteral("COM2"));
  QCOMPARE(port.Port(), QStringLiteral("COM2"));
  QVERIFY(!port.Connected());
  QVERIFY(deviceFree(*second));
  port.open();
  QCOMPARE(port.writeStr("2"), 1);
  QCOMPARE(second->read(1), QByteArray("2"));
}

void ComPortOnPty::setPortToMissingDevice() {
  const auto first = openPseudoTerminal();
  qputenv("KAMERA_PORTS",
          ("COM1=" + first->devicePath() + ";COM2=" + missingPath(QStringLiteral("tty")))
              .toLocal8Bit());
  TComPort port;
  port.open();
  const auto failure = failureOf([&] { port.SetPort(QStringLiteral("COM2")); });
  QVERIFY(failure);
  QCOMPARE(failure->code(), OpenFailedError);
  QCOMPARE(failure->winCode(), ENOENT);
  QVERIFY(!port.Connected());
  QCOMPARE(port.Port(), QStringLiteral("COM2"));
  QVERIFY(deviceFree(*first));
}

void ComPortOnPty::lineEventsReachUserInterface() {
  const auto pty = openPseudoTerminal();
  const auto port = portOn(*pty);
  QSignalSpy spy(port.get(), &TComPort::lineEvents);
  port->open();
  pty->write("x");
  QVERIFY(spy.wait(2000));
  QVERIFY(spy.front().front().value<ComEvents>() & evRxChar);

  // Without evRxChar among the events, arriving characters are not handed over.
  port->SetEvents(AllComEvents & ~evRxChar);
  QTest::qWait(50);
  spy.clear();
  pty->write("y");
  QVERIFY(!spy.wait(200));
}

void ComPortOnPty::farEndTalksWhileWriting() {
  const auto pty = openPseudoTerminal();
  const auto port = portOn(*pty);
  QSignalSpy spy(port.get(), &TComPort::lineEvents);
  port->open();
  std::atomic<bool> done{false};
  std::jthread talker([&] {
    for (int i = 0; i < 100; ++i) {
      pty->write("r");
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    done = true;
  });
  const QByteArray frame = QByteArray::fromHex("00FF00FF00FF00FF");
  while (!done.load()) {
    QCOMPARE(port->writeStr(std::string_view(frame.constData(), 8)), 8);
    QCOMPARE(pty->read(8), frame);
    QCoreApplication::processEvents();
  }
  QTRY_VERIFY(!spy.isEmpty());
  for (const QList<QVariant>& call : spy) QVERIFY(call.front().value<ComEvents>() & evRxChar);
  port->close();
}

void ComPortOnPty::watcherStaysQuiet_data() {
  QTest::addColumn<QString>("line");
  QTest::newRow("idle") << "idle";
  QTest::newRow("a byte every millisecond that nobody reads") << "busy";
  QTest::newRow("far end hung up") << "hung up";
}

void ComPortOnPty::watcherStaysQuiet() {
  QFETCH(QString, line);
  const auto pty = openPseudoTerminal();
  const auto port = portOn(*pty);
  QSignalSpy spy(port.get(), &TComPort::lineEvents);
  port->open();
  if (line == u"hung up") pty->hangUp();
  QTest::qWait(50);

  // The far end's own work is not the port's: its thread's time is left out.
  std::atomic<bool> stop{false};
  std::atomic<double> talkerCpu{0.0};
  std::jthread talker;
  if (line == u"busy")
    talker = std::jthread([&] {
      while (!stop.load()) {
        pty->write("r");
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
      timespec t{};
      clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
      talkerCpu = double(t.tv_sec) + double(t.tv_nsec) / 1e9;
    });
  const double cpuBefore = processCpuSeconds();
  QElapsedTimer clock;
  clock.start();
  QTest::qWait(1000);
  stop = true;
  if (talker.joinable()) talker.join();
  const double cpu = processCpuSeconds() - cpuBefore - talkerCpu;
  const double share = cpu / (double(clock.elapsed()) / 1000.0);
  qInfo("CPU share over %lld ms: %.2f%%", clock.elapsed(), share * 100.0);
  QVERIFY2(share < 0.05, qPrintable(QString::number(share * 100.0) + u'%'));

  // Input left unread, or a hang-up seen once, is not reported again and again.
  QTest::qWait(50);
  spy.clear();
  QTest::qWait(300);
  QCOMPARE(spy.count(), 0);
  failureOf(
      [&] { port->close(); });  // after a hang-up the purge fails; the close itself is what counts
  QVERIFY(!port->Connected());
}

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--hold-lock") == 0) return holdLock(argv[2]);
  if (argc == 3 && std::strcmp(argv[1], "--open-own-terminal") == 0)
    return openOwnTerminal(argc, argv);
  QCoreApplication application(argc, argv);
  ComPortOnPty test;
  return QTest::qExec(&test, argc, argv);
}
#include "tst_comport_port.moc"
