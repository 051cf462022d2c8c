// The line that every failure of the serial layer writes to standard error: the program, the port
// and its device, the operation, the system's error text and number, and what to do about it.
// Each case runs in a child process of its own, whose standard error the test reads; cases that
// need a user without rights run it as "nobody" when the tests run as root, and cases about lock
// files run it in a private system (PrivateSystem.h) whose lock folder the test fills.
#include "ComPort.h"
#include "DiagnosticLine.h"
#include "EComPort.h"
#include "MissingPath.h"
#include "PrivateSystem.h"
#include "PtyPair.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>

using namespace std::chrono_literals;

namespace {

constexpr uid_t Nobody = 65534;

QByteArray groupOf(const QString& path) {
  struct stat status {};
  if (stat(QFile::encodeName(path).constData(), &status) != 0) return {};
  const group* entry = getgrgid(status.st_gid);
  return entry ? QByteArray(entry->gr_name) : QByteArray::number(status.st_gid);
}

// The user the child runs as.
QByteArray childUser() {
  if (geteuid() == 0) return getpwuid(Nobody) ? getpwuid(Nobody)->pw_name : "65534";
  const passwd* entry = getpwuid(geteuid());
  return entry ? QByteArray(entry->pw_name) : QByteArray::number(geteuid());
}

// Runs action in a child, as a user without rights or in a private system where asked, and returns
// its standard error.
QByteArray stderrOf(const std::function<void()>& action, bool withoutRights,
                    const PrivateSystem* system = nullptr) {
  // No user's mapping file, and none that the user without rights may not look at.
  const QByteArray noConfig = QFile::encodeName(missingPath(QStringLiteral("config")));
  int pipeFds[2];
  if (pipe2(pipeFds, O_CLOEXEC) != 0) return "pipe failed";
  const pid_t child = fork();
  if (child == 0) {
    dup2(pipeFds[1], STDERR_FILENO);
    if (system) {
      if (const std::string error = system->enter(); !error.empty()) {
        std::fputs(error.c_str(), stderr);
        _exit(5);
      }
    }
    setenv("XDG_CONFIG_HOME", noConfig.constData(), 1);
    if (withoutRights && geteuid() == 0 &&
        (setgroups(0, nullptr) != 0 || setgid(Nobody) != 0 || setuid(Nobody) != 0))
      _exit(3);
    try {
      action();
    } catch (const EComPort&) {
      _exit(0);
    }
    _exit(4);  // the failure did not come
  }
  close(pipeFds[1]);
  QByteArray text;
  for (;;) {
    pollfd p{pipeFds[0], POLLIN, 0};
    if (poll(&p, 1, 10000) <= 0) {
      kill(child, SIGKILL);
      break;
    }
    char buffer[4096];
    const ssize_t n = read(pipeFds[0], buffer, sizeof buffer);
    if (n <= 0) break;
    text.append(buffer, n);
  }
  close(pipeFds[0]);
  int status = 0;
  waitpid(child, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
    text += "child ended with status " + QByteArray::number(status);
  return text;
}

// A device path that names nothing.
QByteArray missingDevice() { return QFile::encodeName(missingPath(QStringLiteral("ttyUSB0"))); }

// What the system says to the error, written here independently of the program.
QByteArray expectedErrnoText(int error) {
  return QByteArray(strerror(error)) + " (errno " + QByteArray::number(error) + ')';
}

// The name of a device's lock file in a lock folder, as UUCP locks are named: "LCK.." and the
// path below /dev/ with '/' as '_'.
QByteArray lockName(const QByteArray& device) { return "LCK.." + device.mid(5).replace('/', '_'); }

}  // namespace

class ComPortDiagnostics : public QObject {
  Q_OBJECT

private slots:
  void cleanup() { qunsetenv("KAMERA_PORTS"); }

  void failureLine_data() {
    QTest::addColumn<QString>("kind");
    // DEV: the pty, GROUP: its group, USER: the child's, PID: the test's, LOCK: the pty's lock,
    // MISSING: a device path that names nothing
    QTest::addColumn<QByteArray>("expected");

    const QByteArray program = "tst_comport_diagnostics: ";
    const QByteArray letGo =
        "; it is free once that program lets it go (fuser -v DEV shows which)\n";
    QTest::newRow("ENOENT") << "missing"
                            << program +
                                   "COM1 (MISSING): open failed: " + expectedErrnoText(ENOENT) +
                                   "; is the adapter plugged in? A USB serial converter is best "
                                   "mapped by its stable name under /dev/serial/by-id/\n";
    QTest::newRow("no device behind the name")
        << "unknown"
        << program + "LPT1 (no device): open failed: " + expectedErrnoText(ENOENT) + '\n';
    QTest::newRow("EACCES")
        << "refused"
        << program + "COM1 (DEV): open failed: " + expectedErrnoText(EACCES) +
               "; the user must be in the group \"GROUP\" that owns the device (sudo usermod -aG "
               "GROUP USER, then log in again)\n";
    QTest::newRow("EACCES, not open to the group")
        << "refused to all"
        << program + "COM1 (DEV): open failed: " + expectedErrnoText(EACCES) +
               "; the device is not open to its group (mode 0600)\n";
    QTest::newRow("EBUSY, a living process's lock file")
        << "lock holder"
        << program + "COM1 (DEV): open failed: " + expectedErrnoText(EBUSY) +
               "; process PID (tst_comport_diagnostics) holds the device by its lock file LOCK\n";
    // A bridge on a pseudo-terminal whose client was killed keeps its exclusive mode.
    QTest::newRow("EBUSY, exclusive mode without a lock holder")
        << "exclusive"
        << program + "COM1 (DEV): open failed: " + expectedErrnoText(EBUSY) +
               "; the device is in exclusive use by another opener (TIOCEXCL)" + letGo;
    QTest::newRow("EBUSY, the device locked by another open")
        << "locked"
        << program + "COM1 (DEV): open failed: " + expectedErrnoText(EBUSY) +
               "; another program holds its lock (flock)" + letGo;
    QTest::newRow("ENOTTY") << "terminal"
                            << program +
                                   "COM1 (/dev/ptmx): open failed: " + expectedErrnoText(ENOTTY) +
                                   "; the device is not a serial port\n";
    QTest::newRow("malformed mapping")
        << "malformed"
        << program +
               "KAMERA_PORTS: malformed port mapping \"COM1=pts/4\": the device must be an "
               "absolute path; until it is corrected, only the ports that valid entries of "
               "KAMERA_PORTS map are opened\n" +
               program + "COM1 (no device: KAMERA_PORTS has a malformed mapping): open failed: " +
               expectedErrnoText(EINVAL) + '\n';
    QTest::newRow("line setting the device refused")
        << "line setting"
        << program + "COM1 (DEV): applying the line settings failed: " + expectedErrnoText(EINVAL) +
               "; the device refused 9600 bit/s, 5 data bits, no parity, 1 stop bit\n";
    QTest::newRow("line setting no serial port takes")
        << "impossible line setting"
        << program + "COM1 (DEV): applying the line settings failed: " + expectedErrnoText(EINVAL) +
               "; no Linux serial port takes 1.5 stop bits with 8 data bits (1.5 stop bits go "
               "with 5 data bits only)\n";
    QTest::newRow("write on a closed port")
        << "closed"
        << program + "COM1 (not open): write failed: " + expectedErrnoText(EBADF) + '\n';
  }
  void failureLine() {
    QFETCH(QString, kind);
    QFETCH(QByteArray, expected);
    PtyPair pty;
    const QByteArray device = QFile::encodeName(pty.devicePath());
    qputenv("KAMERA_PORTS", "COM1=" + device);
    bool withoutRights = false;
    // The holds of other programs are looked at in a lock folder of the test's own.
    QTemporaryDir folder;
    const PrivateSystem system(QFile::encodeName(folder.path()).toStdString());
    const bool ownLocks = kind == u"lock holder" || kind == u"exclusive" || kind == u"locked";
    if (ownLocks) {
      if (const std::string why = PrivateSystem::unavailable(); !why.empty()) QSKIP(why.c_str());
      QVERIFY(QDir(folder.path()).mkpath(QStringLiteral("lock")));
    }
    const QByteArray lock = "/var/lock/" + lockName(device);
    int lockFd = -1;
    std::function<void()> action = [] {
      TComPort port;
      port.open();
    };

    if (kind == u"missing") {
      qputenv("KAMERA_PORTS", "COM1=" + missingDevice());
    } else if (kind == u"unknown") {
      action = [] {
        TComPort port;
        port.SetPort(QStringLiteral("LPT1"));
        port.open();
      };
    } else if (kind == u"refused" || kind == u"refused to all") {
      // Group read and write, but nothing for the owner or others: refused to whoever the child
      // is, the owner included; as root, the group is the usual one of serial ports.
      if (const group* dialout = getgrnam("dialout"); dialout && geteuid() == 0)
        QVERIFY(chown(device.constData(), -1, dialout->gr_gid) == 0);
      QVERIFY(chmod(device.constData(), kind == u"refused" ? 0060 : 0600) == 0);
      withoutRights = true;
      if (kind == u"refused to all" && geteuid() != 0) QSKIP("the owner may open a 0600 device");
    } else if (kind == u"lock holder") {
      QFile file(folder.filePath(QStringLiteral("lock/") + QFile::decodeName(lock.mid(10))));
      QVERIFY(file.open(QIODevice::WriteOnly));
      file.write(QByteArray::number(getpid()).rightJustified(10) +
                 "\ntst_comport_diagnostics\nhost\n");
    } else if (kind == u"exclusive") {
      QCOMPARE(ioctl(pty.device(), TIOCEXCL), 0);
    } else if (kind == u"locked") {
      // The advisory lock of another open, as GTKTerm takes it, without exclusive mode.
      lockFd = ::open(device.constData(), O_RDWR | O_NOCTTY | O_CLOEXEC);
      QVERIFY(lockFd >= 0 && flock(lockFd, LOCK_EX | LOCK_NB) == 0);
    } else if (kind == u"terminal") {
      qputenv("KAMERA_PORTS", "COM1=/dev/ptmx");
    } else if (kind == u"malformed") {
      qputenv("KAMERA_PORTS", "COM1=pts/4");
    } else if (kind == u"line setting" || kind == u"impossible line setting") {
      const bool possible = kind == u"line setting";
      action = [possible] {
        TComPort port;
        port.SetEvents(0);  // no watcher thread: threads started in a forked child upset TSan
        port.open();
        if (possible)
          port.SetDataBits(DataBitsSetting::dbFive);  // a pseudo-terminal keeps 8 data bits
        else
          port.SetStopBits(StopBitsSetting::sbOne5StopBits);
      };
    } else if (kind == u"closed") {
      action = [] { TComPort().writeStr("x"); };
    }

    // As root the device was given to "dialout"; otherwise it keeps the group it was made with.
    const bool dialout = geteuid() == 0 && getgrnam("dialout");
    expected.replace("DEV", device)
        .replace("GROUP", dialout ? "dialout" : groupOf(pty.devicePath()));
    expected.replace("USER", childUser()).replace("PID", QByteArray::number(getpid()));
    expected.replace("LOCK", lock);
    expected.replace("MISSING", missingDevice());
    const QByteArray seen = stderrOf(action, withoutRights, ownLocks ? &system : nullptr);
    if (lockFd >= 0) ::close(lockFd);
    QCOMPARE(seen, expected);
  }

  // A damaged lock file refuses the port for good: the line names the file, what is wrong with it,
  // and that it may go once nothing uses the device. Nothing under the lock's name is followed,
  // opened as what it leads to, or read whole.
  void damagedLock_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QByteArray>("damage");

    QTest::newRow("empty") << "empty" << QByteArray("it is empty");
    QTest::newRow("blank") << "blank" << QByteArray("it names no process");
    QTest::newRow("random bytes") << "random" << QByteArray("it names no process");
    QTest::newRow("a binary PID") << "binary" << QByteArray("it names no process");
    QTest::newRow("a directory") << "directory" << QByteArray("not a regular file but a directory");
    QTest::newRow("a dangling link")
        << "dangling" << QByteArray("not a regular file but a symbolic link");
    QTest::newRow("a link to the device")
        << "device link" << QByteArray("not a regular file but a symbolic link");
    QTest::newRow("a FIFO") << "FIFO" << QByteArray("not a regular file but a FIFO");
    QTest::newRow("larger than a lock") << "large" << QByteArray("larger than 1024 bytes");
  }
  void damagedLock() {
    QFETCH(QString, kind);
    QFETCH(QByteArray, damage);
    if (const std::string why = PrivateSystem::unavailable(); !why.empty()) QSKIP(why.c_str());
    PtyPair pty;
    const QByteArray device = QFile::encodeName(pty.devicePath());
    qputenv("KAMERA_PORTS", "COM1=" + device);
    QTemporaryDir folder;
    QVERIFY(QDir(folder.path()).mkpath(QStringLiteral("lock")));
    const QByteArray name = lockName(device);
    const QString path = folder.filePath(QStringLiteral("lock/") + QFile::decodeName(name));
    QFile file(path);
    if (kind == u"directory") {
      QVERIFY(QDir().mkpath(path));
    } else if (kind == u"dangling") {
      QVERIFY(QFile::link(folder.filePath(QStringLiteral("nothing")), path));
    } else if (kind == u"device link") {
      QVERIFY(QFile::link(pty.devicePath(), path));
    } else if (kind == u"FIFO") {
      QCOMPARE(mkfifo(QFile::encodeName(path).constData(), 0644), 0);
    } else {
      const qint32 pid = getpid();
      const QByteArray text =
          kind == u"blank"    ? QByteArray("   \n\n")
          : kind == u"random" ? QByteArray("\x8f\x12\xe4garbage\x01")
          : kind == u"binary" ? QByteArray(reinterpret_cast<const char*>(&pid), 4)
          : kind == u"large"
              ? QByteArray::number(pid).rightJustified(10) + '\n' + QByteArray(2000, 'x')
              : QByteArray();
      QVERIFY(file.open(QIODevice::WriteOnly) && file.write(text) == text.size());
      file.close();
    }
    const PrivateSystem system(QFile::encodeName(folder.path()).toStdString());
    const QByteArray seen = stderrOf(
        [] {
          TComPort port;
          port.open();
        },
        false, &system);
    QCOMPARE(seen, "tst_comport_diagnostics: COM1 (" + device +
                       "): open failed: " + expectedErrnoText(EBUSY) +
                       "; the lock file /var/lock/" + name + " is not a valid lock: " + damage +
                       "; it may be removed once no program uses the device\n");
  }

  // Everything on standard error is shown as a terminal cannot act on it: the controls of C0, DEL
  // and C1 (as characters and as bytes of no UTF-8) and the bidirectional controls are written
  // out; letters, and bytes of paths that are no UTF-8, stay as they are.
  void shownOnTerminal_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("shown");

    QTest::newRow("plain") << QByteArray("COM1 (/dev/ttyUSB0)")
                           << QByteArray("COM1 (/dev/ttyUSB0)");
    QTest::newRow("Polish letters")
        << QByteArray("Oświetlenie łączy") << QByteArray("Oświetlenie łączy");
    QTest::newRow("C0 and DEL") << QByteArray("a\x1b[2J\nb\x7f")
                                << QByteArray("a\\x1b[2J\\x0ab\\x7f");
    QTest::newRow("C1 as a character") << QByteArray(
                                              "a\xc2\x9b"
                                              "31m")
                                       << QByteArray("a\\u009B31m");
    QTest::newRow("C1 as a byte of no UTF-8") << QByteArray(
                                                     "a\x9b"
                                                     "31m\x85")
                                              << QByteArray("a\\x9b31m\\x85");
    QTest::newRow("right-to-left override") << QByteArray(
                                                   "x\xe2\x80\xae"
                                                   "txt.exe")
                                            << QByteArray("x\\u202Etxt.exe");
    QTest::newRow("isolates") << QByteArray(
                                     "\xe2\x81\xa6"
                                     "a\xe2\x81\xa9")
                              << QByteArray("\\u2066a\\u2069");
    QTest::newRow("other bytes of no UTF-8 kept")
        << QByteArray("/dev/usb-\xff\xfe\xc3") << QByteArray("/dev/usb-\xff\xfe\xc3");
    QTest::newRow("an overlong form is no character")
        << QByteArray("\xc0\x9b") << QByteArray("\xc0\\x9b");
  }
  void shownOnTerminal() {
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, shown);
    QCOMPARE(::shownOnTerminal(text), shown);
  }

  // A change after the device went away opens it again first; when that fails, the change has
  // failed once, and says so in one line, naming the device it tried.
  void failedReopenIsOneLine() {
    const QByteArray err = stderrOf(
        [] {
          PtyPair pty;
          qputenv("KAMERA_PORTS", "COM1=" + QFile::encodeName(pty.devicePath()));
          TComPort port;
          port.SetEvents(0);  // no watcher thread: threads started in a forked child upset TSan
          port.open();
          pty.hangUp();
          try {
            port.writeStr("x");  // finds the device gone
          } catch (const EComPort&) {
          }
          port.writeStr("x");  // the device is not back
        },
        false);
    const QList<QByteArray> lines = err.chopped(err.endsWith('\n') ? 1 : 0).split('\n');
    QVERIFY2(lines.size() == 2, err.constData());
    QVERIFY2(lines[0].contains("COM1 (/dev/pts/") && lines[0].contains("): write failed: "),
             err.constData());
    QVERIFY2(lines[1].contains("COM1 (/dev/pts/") && lines[1].contains("): write failed: "),
             err.constData());
  }

  // What the error box shows is unchanged by the line.
  void errorTextUnchanged() {
    qputenv("KAMERA_PORTS", "COM1=" + missingDevice());
    const QByteArray err = stderrOf(
        [] {
          try {
            TComPort port;
            port.open();
          } catch (const EComPort& e) {
            if (QByteArray(e.what()) == "Unable to open com port (win error code: 2)") throw;
          }
        },
        false);
    QVERIFY2(err.contains("open failed: " + expectedErrnoText(ENOENT) + ';'), err.constData());
  }
};

QTEST_GUILESS_MAIN(ComPortDiagnostics)
#include "tst_comport_diagnostics.moc"
