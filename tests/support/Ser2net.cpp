/*
 * Runs ser2net on one device and lets the caller go on only once its port is listening. The
 * constructor and start() both loop over launch(), which writes the configuration, spawns the
 * process and polls listening(). The constructor picks a port anew for each attempt, while start()
 * reuses m_port, so that url() stays valid across stop() and start(). Output gathers in m_log over
 * all runs, and the exceptions quote it.
 */
#include "Ser2net.h"

#include "DieWithParent.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QThread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

namespace {

// Searches these two folders only, as a list of paths replaces the search of PATH; empty when
// neither holds it.
QString program() {
  return QStandardPaths::findExecutable(QStringLiteral("ser2net"),
                                        {QStringLiteral("/usr/sbin"), QStringLiteral("/usr/bin")});
}

bool isIpv6(const QString& address) { return address.contains(u':'); }

// A port that nothing uses on the address now, as the kernel picks one. It is free again once
// this returns, so the start is tried again if another took it meanwhile.
std::uint16_t freePort(const QString& address) {
  const bool v6 = isIpv6(address);
  const int fd = ::socket(v6 ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  // Zeroed, so the port is 0 and bind picks a free one, which getsockname then reads back.
  sockaddr_storage storage{};
  socklen_t length = 0;
  if (v6) {
    auto* a = reinterpret_cast<sockaddr_in6*>(&storage);
    a->sin6_family = AF_INET6;
    inet_pton(AF_INET6, address.toLatin1().constData(), &a->sin6_addr);
    length = sizeof *a;
  } else {
    auto* a = reinterpret_cast<sockaddr_in*>(&storage);
    a->sin_family = AF_INET;
    inet_pton(AF_INET, address.toLatin1().constData(), &a->sin_addr);
    length = sizeof *a;
  }
  // Stays 0 when any of the calls fails, which the constructor counts as a failed attempt.
  std::uint16_t port = 0;
  if (fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&storage), length) == 0 &&
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&storage), &length) == 0)
    port = ntohs(v6 ? reinterpret_cast<sockaddr_in6*>(&storage)->sin6_port
                    : reinterpret_cast<sockaddr_in*>(&storage)->sin_port);
  if (fd >= 0) ::close(fd);
  return port;
}

}  // namespace

QString Ser2net::unavailable() {
  if (program().isEmpty())
    return QStringLiteral("ser2net is not installed; scripts/install-deps test installs it");
  return {};
}

Ser2net::Ser2net(const QString& device, Mode mode, const QString& address)
    : m_device(device), m_mode(mode), m_address(address) {
  if (const QString missing = unavailable(); !missing.isEmpty())
    throw std::runtime_error(missing.toStdString());
  dieWithParent(m_process);
  // Error messages then come through readAll() too, and so reach m_log.
  m_process.setProcessChannelMode(QProcess::MergedChannels);
  for (int attempt = 0; attempt < 5; ++attempt) {
    m_port = freePort(address);
    if (m_port != 0 && launch()) return;
    // A failed launch() can leave the process running, and QProcess does not start a second time
    // while it is.
    stop();
  }
  throw std::runtime_error("ser2net did not listen: " + log().toStdString());
}

Ser2net::~Ser2net() { stop(); }

QString Ser2net::url() const {
  // The brackets keep the colons of an IPv6 address apart from the one before the port: ::1 with
  // port 5000 becomes [::1]:5000.
  const QString host = isIpv6(m_address) ? u'[' + m_address + u']' : m_address;
  return (m_mode == Mode::Rfc2217 ? QStringLiteral("rfc2217://") : QStringLiteral("tcp://")) +
         host + u':' + QString::number(m_port);
}

bool Ser2net::launch() {
  const QString accepter = (m_mode == Mode::Rfc2217 ? QStringLiteral("telnet(rfc2217),tcp,%1,%2")
                                                    : QStringLiteral("tcp,%1,%2"))
                               .arg(m_address)
                               .arg(m_port);
  QFile config(m_dir.filePath(QStringLiteral("ser2net.yaml")));
  const QByteArray text =
      "%YAML 1.1\n---\nconnection: &kamera\n  accepter: " + accepter.toLatin1() +
      "\n  connector: serialdev," + m_device.toLocal8Bit() + ",9600n81,local\n";
  if (!config.open(QIODevice::WriteOnly) || config.write(text) != text.size()) return false;
  config.close();
  const QString pidFile = m_dir.filePath(QStringLiteral("ser2net.pid"));
  // A pid file left by an earlier run would pass the check below before the new process has come
  // up.
  QFile::remove(pidFile);
  m_process.start(program(), {QStringLiteral("-n"), QStringLiteral("-d"), QStringLiteral("-c"),
                              config.fileName(), QStringLiteral("-P"), pidFile});
  if (!m_process.waitForStarted(5000)) return false;
  // It writes its pid file even when its accepter failed: listening is what tells.
  const QDeadlineTimer deadline(5000);
  while (!deadline.hasExpired() && m_process.state() == QProcess::Running) {
    if (QFileInfo::exists(pidFile) && listening()) return true;
    // Doubles as the pause between checks, and lets QProcess notice output or an exit without an
    // event loop.
    m_process.waitForReadyRead(5);
    m_log += m_process.readAll();
  }
  return false;
}

// Whether the kernel lists the port as listening (state 0A) on the address's family.
bool Ser2net::listening() const {
  QFile table(isIpv6(m_address) ? QStringLiteral("/proc/net/tcp6")
                                : QStringLiteral("/proc/net/tcp"));
  if (!table.open(QIODevice::ReadOnly)) return false;
  // The table writes ports as four upper-case hex digits: 5000 is :1388, 80 is :0050.
  const QByteArray port = ':' + QByteArray::number(m_port, 16).toUpper().rightJustified(4, '0');
  for (const QByteArray& line : table.readAll().split('\n')) {
    // With the padding folded, field 1 is the local address and field 3 the state; the header line
    // matches neither test.
    const QList<QByteArray> fields = line.simplified().split(' ');
    if (fields.size() > 3 && fields[1].endsWith(port) && fields[3] == "0A") return true;
  }
  return false;
}

void Ser2net::stop() {
  if (m_process.state() == QProcess::NotRunning) return;
  endProcess(m_process);
  m_log += m_process.readAll();
}

// Does nothing while the process runs. The pauses add up to one second, on top of the time that
// each launch() takes.
void Ser2net::start() {
  if (running()) return;
  // Its port may still be held for a moment by what the last run left.
  for (int attempt = 0; attempt < 20; ++attempt) {
    if (launch()) return;
    stop();
    QThread::msleep(50);
  }
  throw std::runtime_error("ser2net did not listen again: " + log().toStdString());
}

QString Ser2net::log() {
  m_log += m_process.readAll();
  return QString::fromLocal8Bit(m_log);
}
