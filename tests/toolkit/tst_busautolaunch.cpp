// The program never has a session bus started for it: with none named and none of the user's, the
// bus is named as none at all, so that libdbus does not launch one that outlives the program.
#include "BusAutolaunch.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <memory>

namespace {
// A listening Unix socket at a path, closed with the object.
class UnixSocket {
public:
  explicit UnixSocket(const QByteArray& path) : m_fd(::socket(AF_UNIX, SOCK_STREAM, 0)) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.constData(), sizeof address.sun_path - 1);
    m_bound =
        m_fd >= 0 && ::bind(m_fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  }
  ~UnixSocket() {
    if (m_fd >= 0) ::close(m_fd);
  }
  UnixSocket(const UnixSocket&) = delete;
  UnixSocket& operator=(const UnixSocket&) = delete;
  bool bound() const { return m_bound; }

private:
  int m_fd;
  bool m_bound = false;
};
}  // namespace

class SessionBusTest : public QObject {
  Q_OBJECT

private slots:
  void noAutolaunch_data();
  void noAutolaunch();
};

void SessionBusTest::noAutolaunch_data() {
  QTest::addColumn<QByteArray>("named");      // DBUS_SESSION_BUS_ADDRESS before; "-": not set
  QTest::addColumn<QString>("runtimeEntry");  // what $XDG_RUNTIME_DIR/bus is; "": nothing
  QTest::addColumn<QByteArray>("expected");   // DBUS_SESSION_BUS_ADDRESS after; "-": not set

  QTest::newRow("no bus anywhere") << QByteArray("-") << "" << QByteArray("disabled:");
  QTest::newRow("named empty") << QByteArray("") << "" << QByteArray("disabled:");
  QTest::newRow("a bus named") << QByteArray("unix:path=/run/x/bus") << ""
                               << QByteArray("unix:path=/run/x/bus");
  QTest::newRow("the user's bus socket") << QByteArray("-") << "socket" << QByteArray("-");
  QTest::newRow("a plain file where the bus would be")
      << QByteArray("-") << "file" << QByteArray("disabled:");
}

void SessionBusTest::noAutolaunch() {
  QFETCH(QByteArray, named);
  QFETCH(QString, runtimeEntry);
  QFETCH(QByteArray, expected);
  QTemporaryDir runtime;
  QVERIFY(runtime.isValid());
  const QString bus = runtime.filePath(QStringLiteral("bus"));
  std::unique_ptr<UnixSocket> socket;
  if (runtimeEntry == QLatin1String("socket")) {
    socket = std::make_unique<UnixSocket>(QFile::encodeName(bus));
    QVERIFY(socket->bound());
  }
  if (runtimeEntry == QLatin1String("file")) {
    QFile file(bus);
    QVERIFY(file.open(QIODevice::WriteOnly));
  }
  qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());
  if (named == "-")
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");
  else
    qputenv("DBUS_SESSION_BUS_ADDRESS", named);

  avoidSessionBusAutolaunch();

  if (expected == "-")
    QVERIFY(!qEnvironmentVariableIsSet("DBUS_SESSION_BUS_ADDRESS"));
  else
    QCOMPARE(qgetenv("DBUS_SESSION_BUS_ADDRESS"), expected);
}

QTEST_GUILESS_MAIN(SessionBusTest)
#include "tst_busautolaunch.moc"
