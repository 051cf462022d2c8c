// Ports served over the network, against real servers on this machine's loopback: ser2net in
// front of a pseudo-terminal of the test's own, and servers written to break a client. Nothing
// leaves loopback: every address is 127.0.0.1 or ::1, and the unknown host is a name that the
// resolver refuses before it asks anyone.
#include "ComPort.h"
#include "DieWithParent.h"
#include "EComPort.h"
#include "PortChecks.h"
#include "PtyPair.h"
#include "ResidentMemory.h"
#include "Ser2net.h"
#include "StderrCapture.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QtTest>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

using PortChange = std::function<void(TComPort&)>;
Q_DECLARE_METATYPE(PortChange)

using namespace std::chrono_literals;

namespace {

// The open's bound, and what a wait that ends at it may take beyond it on a busy machine.
constexpr qint64 BoundMs = 1800;
constexpr qint64 SlackMs = 300;

std::string_view view(const QByteArray& bytes) {
  return {bytes.constData(), static_cast<std::size_t>(bytes.size())};
}

std::unique_ptr<TComPort> portAt(const QString& url) {
  mapPort(QStringLiteral("COM1"), url);
  return std::make_unique<TComPort>();
}

bool hasIpv6Loopback() {
  const int fd = ::socket(AF_INET6, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in6 address{};
  address.sin6_family = AF_INET6;
  address.sin6_addr = in6addr_loopback;
  const bool usable =
      fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  if (fd >= 0) ::close(fd);
  return usable;
}

// A port of the loopback address that is bound and does not listen, for as long as the object
// lives: a connection to it is refused, and nothing else can take the port meanwhile.
class RefusingPort {
public:
  RefusingPort() : m_fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(m_fd, reinterpret_cast<sockaddr*>(&address), length) == 0 &&
        ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
      m_port = ntohs(address.sin_port);
  }
  ~RefusingPort() { ::close(m_fd); }
  RefusingPort(const RefusingPort&) = delete;
  RefusingPort& operator=(const RefusingPort&) = delete;
  int port() const { return m_port; }

private:
  int m_fd;
  int m_port = 0;
};

// A server of tests/comport/HostileServer.cpp, ended with the object (and by itself in any case).
class HostileServer {
public:
  explicit HostileServer(const QString& mode) {
    dieWithParent(m_process);
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start(QStringLiteral(HOSTILE_SERVER),
                    {mode, QStringLiteral("--host"), QStringLiteral("127.0.0.1"),
                     QStringLiteral("--life"), QStringLiteral("30")});
    if (!m_process.waitForStarted(5000)) return;
    QElapsedTimer clock;
    clock.start();
    QByteArray out;
    while (!out.contains('\n') && clock.elapsed() < 5000) {
      m_process.waitForReadyRead(100);
      out += m_process.readAll();
    }
    if (out.startsWith("port=")) m_port = out.mid(5).trimmed().toInt();
  }
  ~HostileServer() {
    m_process.kill();
    m_process.waitForFinished(3000);
  }
  HostileServer(const HostileServer&) = delete;
  HostileServer& operator=(const HostileServer&) = delete;
  int port() const { return m_port; }

private:
  QProcess m_process;
  int m_port = 0;
};

const QByteArray AllOff(8, '\0');

}  // namespace

class NetworkPort : public QObject {
  Q_OBJECT

private slots:
  void initTestCase() {
    if (const QString missing = Ser2net::unavailable(); !missing.isEmpty())
      QFAIL(qPrintable(missing));
  }
  void cleanup() { qunsetenv("KAMERA_PORTS"); }

  void framesThroughSer2net_data();
  void framesThroughSer2net();
  void settingsReachRemotePort_data();
  void settingsReachRemotePort();
  void refusedSettingKeepsOldOnes();
  void settingRfc2217CannotCarry();
  void serverStoppedAndStarted();
  void secondClientRefused();
  void closeSendsNothing();
  void hostileServer_data();
  void hostileServer();
  void rawPortPassesBytes_data();
  void rawPortPassesBytes();
  void stalledServerFailsOneFrame();
};

void NetworkPort::framesThroughSer2net_data() {
  QTest::addColumn<Ser2net::Mode>("mode");
  QTest::addColumn<QString>("address");
  QTest::newRow("rfc2217 on 127.0.0.1") << Ser2net::Mode::Rfc2217 << "127.0.0.1";
  QTest::newRow("rfc2217 on ::1") << Ser2net::Mode::Rfc2217 << "::1";
  QTest::newRow("tcp on 127.0.0.1") << Ser2net::Mode::Raw << "127.0.0.1";
  QTest::newRow("tcp on ::1") << Ser2net::Mode::Raw << "::1";
}

// Every 0xFF of a frame must travel as IAC IAC on a telnet stream, or the server cuts the frame.
void NetworkPort::framesThroughSer2net() {
  QFETCH(Ser2net::Mode, mode);
  QFETCH(QString, address);
  if (address == u"::1" && !hasIpv6Loopback()) QSKIP("no IPv6 loopback here");
  PtyPair pty(PtyPair::Line::KernelDefault);
  Ser2net server(pty.devicePath(), mode, address);
  const auto port = portAt(server.url());
  QElapsedTimer clock;
  clock.start();
  port->open();
  qInfo("open took %lld ms", clock.elapsed());
  QVERIFY(clock.elapsed() < BoundMs);
  if (mode == Ser2net::Mode::Rfc2217) {
    const termios line = lineOf(pty);
    QCOMPARE(rateOf(pty), 9600);
    QCOMPARE(line.c_cflag & (CSIZE | CSTOPB | PARENB | CRTSCTS), tcflag_t(CS8));
    QCOMPARE(line.c_iflag & (IXON | IXOFF), tcflag_t(0));
  }
  for (const QByteArray& frame :
       {AllOff, QByteArray::fromHex("00FFFFFF00000000"), QByteArray::fromHex("FFFFFFFFFFFFFFFF"),
        QByteArray::fromHex("FF00FF00FF00FFFF")}) {
    QCOMPARE(port->writeStr(view(frame)), 8);
    QCOMPARE(pty.read(8), frame);
  }
  QCOMPARE(pty.readAll(), QByteArray());
}

void NetworkPort::settingsReachRemotePort_data() {
  QTest::addColumn<PortChange>("change");
  QTest::addColumn<int>("rate");
  QTest::addColumn<int>("cflags");  // of CSTOPB and CRTSCTS
  QTest::addColumn<int>("iflags");  // of IXON and IXOFF
  QTest::newRow("19200 baud") << PortChange([](TComPort& p) {
    p.SetBaudRate(BaudRateSetting::br19200);
  }) << 19200 << 0 << 0;
  QTest::newRow("14400 baud, no termios constant")
      << PortChange([](TComPort& p) { p.SetBaudRate(BaudRateSetting::br14400); }) << 14400 << 0
      << 0;
  QTest::newRow("custom rate 31250") << PortChange([](TComPort& p) {
    p.setCustomBaudRate(31250);
    p.SetBaudRate(BaudRateSetting::brCustom);
  }) << 31250 << 0 << 0;
  QTest::newRow("2 stop bits") << PortChange([](TComPort& p) {
    p.SetStopBits(StopBitsSetting::sbTwoStopBits);
  }) << 9600 << int(CSTOPB) << 0;
  QTest::newRow("software flow control") << PortChange([](TComPort& p) {
    FlowControlSettings flow = p.FlowControl();
    flow.XonXoffIn = flow.XonXoffOut = true;
    p.SetFlowControl(flow);
  }) << 9600 << 0 << int(IXON | IXOFF);
  QTest::newRow("hardware flow control") << PortChange([](TComPort& p) {
    FlowControlSettings flow = p.FlowControl();
    flow.OutCTSFlow = true;
    flow.ControlRTS = RtsControl::rtsHandshake;
    p.SetFlowControl(flow);
  }) << 9600 << int(CRTSCTS) << 0;
}

// The dialog's choices go to the remote port and take effect there. (A pseudo-terminal keeps 8
// data bits and no parity whatever it is told; the real-driver rig shows those on a UART.)
void NetworkPort::settingsReachRemotePort() {
  QFETCH(PortChange, change);
  QFETCH(int, rate);
  QFETCH(int, cflags);
  QFETCH(int, iflags);
  PtyPair pty(PtyPair::Line::KernelDefault);
  Ser2net server(pty.devicePath());
  const auto port = portAt(server.url());
  port->open();
  QElapsedTimer clock;
  clock.start();
  change(*port);
  qInfo("the change took %lld ms", clock.elapsed());
  QVERIFY(clock.elapsed() < 200);  // answered, not waited out
  QCOMPARE(rateOf(pty), rate);
  QCOMPARE(int(lineOf(pty).c_cflag & (CSTOPB | CRTSCTS)), cflags);
  QCOMPARE(int(lineOf(pty).c_iflag & (IXON | IXOFF)), iflags);
  QCOMPARE(port->writeStr(view(AllOff)), 8);
  QCOMPARE(pty.read(8), AllOff);
}

// ser2net refuses 1.5 stop bits with 8 data bits by not answering: the fence behind the batch
// tells so at once, the rate taken with it is put back, and frames still go.
void NetworkPort::refusedSettingKeepsOldOnes() {
  PtyPair pty(PtyPair::Line::KernelDefault);
  Ser2net server(pty.devicePath());
  const auto port = portAt(server.url());
  port->open();
  StderrCapture errors;
  QElapsedTimer clock;
  clock.start();
  const auto failure = failureOf([&] {
    port->beginUpdate();
    port->SetBaudRate(BaudRateSetting::br19200);
    port->SetStopBits(StopBitsSetting::sbOne5StopBits);
    port->endUpdate();
  });
  const qint64 took = clock.elapsed();
  QVERIFY(failure);
  QCOMPARE(failure->what(), "SetCommState function failed (win error code: 22)");
  QVERIFY2(took < 200, qPrintable(QStringLiteral("%1 ms").arg(took)));
  QCOMPARE(rateOf(pty), 9600);
  QVERIFY(port->Connected());
  QCOMPARE(port->StopBits(), StopBitsSetting::sbOne5StopBits);  // kept, as a local port keeps it
  QCOMPARE(port->writeStr(view(AllOff)), 8);
  QCOMPARE(pty.read(8), AllOff);
  const QByteArray line = errors.text();
  QCOMPARE(line.count('\n'), 1);
  QVERIFY2(line.contains("applying the line settings failed") &&
               line.contains("the server did not take these line settings"),
           line.constData());
}

// DSR flow control has no RFC 2217 command: refused here, before anything is sent, and said so,
// not blamed on the server; the port stays as it was and frames still go.
void NetworkPort::settingRfc2217CannotCarry() {
  PtyPair pty(PtyPair::Line::KernelDefault);
  Ser2net server(pty.devicePath());
  const auto port = portAt(server.url());
  port->open();
  StderrCapture errors;
  FlowControlSettings flow = port->FlowControl();
  flow.OutDSRFlow = true;
  const auto failure = failureOf([&] { port->SetFlowControl(flow); });
  QVERIFY(failure);
  QCOMPARE(failure->what(), "SetCommState function failed (win error code: 22)");
  QVERIFY(port->Connected());
  QCOMPARE(port->writeStr(view(AllOff)), 8);
  QCOMPARE(pty.read(8), AllOff);
  const QByteArray line = errors.text();
  QCOMPARE(line.count('\n'), 1);
  QVERIFY2(line.contains("RFC 2217 cannot carry these line settings") &&
               !line.contains("the server did not take"),
           line.constData());
}

// A lost connection is a lost device: released at once while idle, every change fails with its
// box while the server is away, and the first change after it is back sends the whole state with
// the chosen settings again.
void NetworkPort::serverStoppedAndStarted() {
  PtyPair pty(PtyPair::Line::KernelDefault);
  Ser2net server(pty.devicePath());
  const auto port = portAt(server.url());
  port->open();
  port->SetBaudRate(BaudRateSetting::br19200);
  QCOMPARE(port->writeStr(view(AllOff)), 8);
  QCOMPARE(pty.read(8), AllOff);

  server.stop();
  QVERIFY2(QTest::qWaitFor([&] { return !port->Connected(); }, 3000),
           "the lost connection was kept");
  StderrCapture errors;
  const auto failure = failureOf([&] { port->writeStr(view(AllOff)); });
  QVERIFY(failure);
  QCOMPARE(failure->what(), "WriteFile function failed (win error code: 111)");
  QVERIFY(errors.text().contains("is ser2net running there"));

  server.start();
  const QByteArray on = QByteArray::fromHex("00000000000000FF");
  QCOMPARE(port->writeStr(view(on)), 8);
  QCOMPARE(pty.read(8), on);
  QVERIFY(port->Connected());
  QCOMPARE(rateOf(pty), 19200);
}

// ser2net serves one client: a second panel is refused at its open, the first goes on.
void NetworkPort::secondClientRefused() {
  PtyPair pty(PtyPair::Line::KernelDefault);
  Ser2net server(pty.devicePath());
  const auto first = portAt(server.url());
  first->open();
  TComPort second;
  StderrCapture errors;
  const auto failure = failureOf([&] { second.open(); });
  QVERIFY(failure);
  QCOMPARE(failure->what(), "Unable to open com port (win error code: 104)");
  QVERIFY(!second.Connected());
  QVERIFY(errors.text().contains("is another client connected"));
  QCOMPARE(first->writeStr(view(AllOff)), 8);
  QCOMPARE(pty.read(8), AllOff);
}

// Closing sends nothing but the connection's end, so the server takes the next client at once.
void NetworkPort::closeSendsNothing() {
  PtyPair pty(PtyPair::Line::KernelDefault);
  Ser2net server(pty.devicePath());
  const auto port = portAt(server.url());
  port->open();
  QCOMPARE(port->writeStr(view(AllOff)), 8);
  QCOMPARE(pty.read(8), AllOff);
  port->close();
  QVERIFY(!port->Connected());
  QCOMPARE(pty.readAll(), QByteArray());
  TComPort next;
  QVERIFY(QTest::qWaitFor([&] { return !failureOf([&] { next.open(); }); }, 1000));
}

void NetworkPort::hostileServer_data() {
  QTest::addColumn<QString>("mode");  // of the hostile server, or "refused", "unknown host"
  QTest::addColumn<int>("code");
  QTest::addColumn<QList<int>>("errors");
  QTest::addColumn<bool>("waitsTheBound");
  QTest::addColumn<QByteArray>("hint");
  const QList<int> timedOut{ETIMEDOUT};
  QTest::newRow("connection refused") << "refused" << OpenFailedError << QList<int>{ECONNREFUSED}
                                      << false << QByteArray("nothing listens at 127.0.0.1 port");
  QTest::newRow("unknown host") << "unknown host" << OpenFailedError << QList<int>{ENXIO} << false
                                << QByteArray("is not known");
  QTest::newRow("never accepts") << "backlog" << OpenFailedError << timedOut << true
                                 << QByteArray("no answer in time");
  QTest::newRow("accepts and never answers")
      << "silent" << OpenFailedError << timedOut << true << QByteArray("no answer in time");
  QTest::newRow("accepts and closes") << "close" << OpenFailedError << QList<int>{ECONNRESET}
                                      << false << QByteArray("is another client connected");
  QTest::newRow("floods") << "flood" << OpenFailedError << timedOut << true
                          << QByteArray("no answer in time");
  QTest::newRow("endless subnegotiation")
      << "endless-sb" << OpenFailedError << timedOut << true << QByteArray("no answer in time");
  QTest::newRow("garbage") << "garbage" << OpenFailedError << QList<int>{ETIMEDOUT, EPROTONOSUPPORT}
                           << false << QByteArray();
  QTest::newRow("option requests without end")
      << "neg-flood" << OpenFailedError << QList<int>{ETIMEDOUT, EPROTONOSUPPORT} << false
      << QByteArray();
  QTest::newRow("refuses COM-PORT-OPTION")
      << "no-comport" << OpenFailedError << QList<int>{EPROTONOSUPPORT} << false
      << QByteArray("does not speak RFC 2217");
  QTest::newRow("never answers a command")
      << "mute" << OpenFailedError << timedOut << true << QByteArray("no answer in time");
  QTest::newRow("answers other values") << "wrong" << SetStateFailedError << QList<int>{EINVAL}
                                        << false << QByteArray("did not take these line settings");
}

// Each costs at most the bound, one failure with its line on standard error, and no memory to
// speak of; the port is left closed.
void NetworkPort::hostileServer() {
  QFETCH(QString, mode);
  QFETCH(int, code);
  QFETCH(QList<int>, errors);
  QFETCH(bool, waitsTheBound);
  QFETCH(QByteArray, hint);
  std::optional<RefusingPort> refusing;
  std::optional<HostileServer> server;
  QString url;
  if (mode == u"refused") {
    refusing.emplace();
    url = QStringLiteral("rfc2217://127.0.0.1:%1").arg(refusing->port());
  } else if (mode == u"unknown host") {
    // A label of 64 characters: the resolver refuses the name itself, with no query sent.
    url = QStringLiteral("rfc2217://%1.invalid:2217").arg(QString(64, u'a'));
  } else {
    server.emplace(mode);
    QVERIFY(server->port() > 0);
    url = QStringLiteral("rfc2217://127.0.0.1:%1").arg(server->port());
  }
  const auto port = portAt(url);
  const qint64 memoryBefore = residentKiB();
  StderrCapture stderrLines;
  QElapsedTimer clock;
  clock.start();
  const auto failure = failureOf([&] { port->open(); });
  const qint64 took = clock.elapsed();
  const QByteArray line = stderrLines.text();
  qInfo("%s after %lld ms: %s", failure ? failure->what() : "opened", took, line.constData());
  QVERIFY(failure);
  QCOMPARE(failure->code(), code);
  QVERIFY2(errors.contains(failure->winCode()), failure->what());
  QVERIFY(took <= BoundMs + SlackMs);
  if (waitsTheBound) QVERIFY(took >= BoundMs - 20);
  QVERIFY(!port->Connected());
  QCOMPARE(line.count('\n'), 1);
  QVERIFY(line.contains("COM1 (" + url.toLatin1() + ")"));
  QVERIFY2(line.contains(hint), line.constData());
  QVERIFY2(residentKiB() - memoryBefore < 4096,
           qPrintable(QStringLiteral("%1 KiB more").arg(residentKiB() - memoryBefore)));
}

void NetworkPort::rawPortPassesBytes_data() {
  QTest::addColumn<QString>("mode");
  QTest::addColumn<int>("openError");  // 0: it opens, and a frame goes
  QTest::newRow("a server that never answers") << "silent" << 0;
  QTest::newRow("a server that floods") << "flood" << 0;
  QTest::newRow("a server that closes at once") << "close" << ECONNRESET;
}

// tcp:// passes bytes and nothing else: a server that talks or stays silent is no failure, one
// that closes at once is.
void NetworkPort::rawPortPassesBytes() {
  QFETCH(QString, mode);
  QFETCH(int, openError);
  HostileServer server(mode);
  QVERIFY(server.port() > 0);
  const auto port = portAt(QStringLiteral("tcp://127.0.0.1:%1").arg(server.port()));
  const auto failure = failureOf([&] { port->open(); });
  if (openError != 0) {
    QVERIFY(failure);
    QCOMPARE(failure->code(), OpenFailedError);
    QCOMPARE(failure->winCode(), openError);
    return;
  }
  QVERIFY2(!failure, failure ? failure->what() : "");
  port->SetBaudRate(BaudRateSetting::br19200);  // the server's own: nothing is sent
  QCOMPARE(port->writeStr(view(AllOff)), 8);
}

// A server that stops reading: frames go until its window is full, then one fails at the write
// bound and the connection is let go, whole; the next change connects again.
void NetworkPort::stalledServerFailsOneFrame() {
  HostileServer server(QStringLiteral("stall"));
  QVERIFY(server.port() > 0);
  const auto port = portAt(QStringLiteral("rfc2217://127.0.0.1:%1").arg(server.port()));
  port->open();
  std::optional<EComPort> failure;
  QElapsedTimer clock;
  for (int frame = 0; frame < 10'000 && !failure; ++frame) {
    clock.start();
    failure = failureOf([&] { port->writeStr(view(QByteArray(8, char(frame)))); });
  }
  QVERIFY(failure);
  QCOMPARE(failure->what(), "WriteFile function failed (win error code: 110)");
  QVERIFY(clock.elapsed() >= BoundMs - 20 && clock.elapsed() <= BoundMs + SlackMs);
  QVERIFY(!port->Connected());
  QCOMPARE(port->writeStr(view(AllOff)), 8);  // a new connection, which the server reads again
  QVERIFY(port->Connected());
}

QTEST_GUILESS_MAIN(NetworkPort)
#include "tst_netport.moc"
