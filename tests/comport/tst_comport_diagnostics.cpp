// The line that every failure of the serial layer writes to standard error: the program, the port
// and its device, the operation, the system's error text and number, and what to do about it.
// Each case runs in a child process of its own, whose standard error the test reads; cases that
// need a user without rights run it as "nobody" when the tests run as root.
#include "ComPort.h"
#include "EComPort.h"
#include "PtyPair.h"

#include <QTest>

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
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

// Runs action in a child, as a user without rights where asked, and returns its standard error.
QByteArray stderrOf(const std::function<void()>& action, bool withoutRights) {
  int pipeFds[2];
  if (pipe2(pipeFds, O_CLOEXEC) != 0) return "pipe failed";
  const pid_t child = fork();
  if (child == 0) {
    dup2(pipeFds[1], STDERR_FILENO);
    // No user's mapping file, and none that the user without rights may not look at.
    setenv("XDG_CONFIG_HOME", "/nonexistent", 1);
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

QByteArray errnoText(int error) {
  return QByteArray(strerror(error)) + " (errno " + QByteArray::number(error) + ')';
}

}  // namespace

class ComPortDiagnostics : public QObject {
  Q_OBJECT

private slots:
  void cleanup() { qunsetenv("KAMERA_PORTS"); }

  void failureLine_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QByteArray>("expected");  // DEV: the pty, GROUP: its group, USER: the child's

    const QByteArray program = "tst_comport_diagnostics: ";
    QTest::newRow("ENOENT") << "missing"
                            << program + "COM1 (/nonexistent/ttyUSB0): open failed: " +
                                   errnoText(ENOENT) + '\n';
    QTest::newRow("no device behind the name")
        << "unknown" << program + "LPT1 (no device): open failed: " + errnoText(ENOENT) + '\n';
    QTest::newRow("EACCES")
        << "refused"
        << program + "COM1 (DEV): open failed: " + errnoText(EACCES) +
               "; the user must be in the group \"GROUP\" that owns the device (sudo usermod -aG "
               "GROUP USER, then log in again)\n";
    QTest::newRow("EACCES, not open to the group")
        << "refused to all"
        << program + "COM1 (DEV): open failed: " + errnoText(EACCES) +
               "; the device is not open to its group (mode 0600)\n";
    QTest::newRow("EBUSY") << "busy"
                           << program + "COM1 (DEV): open failed: " + errnoText(EBUSY) +
                                  "; another program holds the device\n";
    QTest::newRow("EBUSY, the device locked by another open")
        << "locked"
        << program + "COM1 (DEV): open failed: " + errnoText(EBUSY) +
               "; another program holds the device\n";
    QTest::newRow("ENOTTY") << "terminal"
                            << program + "COM1 (/dev/ptmx): open failed: " + errnoText(ENOTTY) +
                                   "; the device is not a serial port\n";
    QTest::newRow("malformed mapping")
        << "malformed"
        << program +
               "KAMERA_PORTS: malformed port mapping \"COM1=pts/4\": the device must be an "
               "absolute path; COM1 is not opened\n" +
               program + "COM1 (no device: KAMERA_PORTS has a malformed mapping): open failed: " +
               errnoText(EINVAL) + '\n';
    QTest::newRow("refused line setting")
        << "line setting"
        << program + "COM1 (DEV): applying the line settings failed: " + errnoText(EINVAL) + '\n';
    QTest::newRow("write on a closed port")
        << "closed" << program + "COM1 (not open): write failed: " + errnoText(EBADF) + '\n';
  }
  void failureLine() {
    QFETCH(QString, kind);
    QFETCH(QByteArray, expected);
    PtyPair pty;
    const QByteArray device = QFile::encodeName(pty.devicePath());
    qputenv("KAMERA_PORTS", "COM1=" + device);
    bool withoutRights = false;
    TComPort holder;
    int lockFd = -1;
    std::function<void()> action = [] {
      TComPort port;
      port.open();
    };

    if (kind == u"missing") {
      qputenv("KAMERA_PORTS", "COM1=/nonexistent/ttyUSB0");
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
    } else if (kind == u"busy") {
      QVERIFY(chmod(device.constData(), 0666) == 0);
      holder.SetPort(QStringLiteral("COM1"));
      holder.open();  // exclusive mode: refuses every other open but root's
      withoutRights = true;
    } else if (kind == u"locked") {
      // The advisory lock of another open, as GTKTerm takes it, without exclusive mode.
      lockFd = ::open(device.constData(), O_RDWR | O_NOCTTY | O_CLOEXEC);
      QVERIFY(lockFd >= 0 && flock(lockFd, LOCK_EX | LOCK_NB) == 0);
    } else if (kind == u"terminal") {
      qputenv("KAMERA_PORTS", "COM1=/dev/ptmx");
    } else if (kind == u"malformed") {
      qputenv("KAMERA_PORTS", "COM1=pts/4");
    } else if (kind == u"line setting") {
      action = [] {
        TComPort port;
        port.SetEvents(0);  // no watcher thread: threads started in a forked child upset TSan
        port.open();
        port.SetDataBits(DataBitsSetting::dbFive);  // a pseudo-terminal keeps 8 data bits
      };
    } else if (kind == u"closed") {
      action = [] { TComPort().writeStr("x"); };
    }

    // As root the device was given to "dialout"; otherwise it keeps the group it was made with.
    const bool dialout = geteuid() == 0 && getgrnam("dialout");
    expected.replace("DEV", device)
        .replace("GROUP", dialout ? "dialout" : groupOf(pty.devicePath()));
    expected.replace("USER", childUser());
    const QByteArray seen = stderrOf(action, withoutRights);
    if (lockFd >= 0) ::close(lockFd);
    QCOMPARE(seen, expected);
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
    qputenv("KAMERA_PORTS", "COM1=/nonexistent/ttyUSB0");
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
    QVERIFY2(err.endsWith("open failed: " + errnoText(ENOENT) + '\n'), err.constData());
  }
};

QTEST_GUILESS_MAIN(ComPortDiagnostics)
#include "tst_comport_diagnostics.moc"
