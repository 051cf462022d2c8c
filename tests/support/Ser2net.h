#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <cstdint>

// ser2net (Debian's) on a loopback address of this machine, serving one device that the test
// made (a pseudo-terminal) to one client at a time, with a configuration of the test's own
// (never the system's /etc/ser2net.yaml), on a port the kernel picked. Ended with the object.
class Ser2net {
public:
  enum class Mode { Rfc2217, Raw };

  // Why ser2net cannot run here, or empty.
  static QString unavailable();

  // Starts it and waits until it listens; throws std::runtime_error, with unavailable()'s reason
  // when it cannot run here, when it does not.
  explicit Ser2net(const QString& device, Mode mode = Mode::Rfc2217,
                   const QString& address = QStringLiteral("127.0.0.1"));
  ~Ser2net();
  Ser2net(const Ser2net&) = delete;
  Ser2net& operator=(const Ser2net&) = delete;

  std::uint16_t port() const { return m_port; }
  // "rfc2217://127.0.0.1:PORT", "tcp://[::1]:PORT", as a port mapping names it.
  QString url() const;
  // Ends it (SIGTERM) and waits until it has; start() brings it back on the same port.
  void stop();
  void start();
  bool running() const { return m_process.state() != QProcess::NotRunning; }
  QString log();

private:
  bool launch();  // false when it did not come to listen
  bool listening() const;

  QString m_device;
  Mode m_mode;
  QString m_address;
  std::uint16_t m_port = 0;
  QTemporaryDir m_dir;
  QProcess m_process;
  QByteArray m_log;
};
