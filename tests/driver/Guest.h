#pragma once

#include <QByteArray>
#include <QLocalSocket>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

// QEMU's trace is stamped with the wall clock, so everything the rig compares with it is too.
using WallClock = std::chrono::system_clock;

struct TimedByte {
  WallClock::time_point when;  // when the rig read it
  std::uint8_t value;
};

// One stream to or from the guest, on this machine: a serial line's far end, or a console of the
// guest. Everything that came is kept with the time it was read.
class GuestStream {
public:
  const std::vector<TimedByte>& received() const { return m_received; }
  QByteArray bytes(std::size_t from = 0) const;
  void send(const QByteArray& bytes);

private:
  friend class Guest;
  void take();

  QLocalSocket m_socket;
  std::vector<TimedByte> m_received;
};

struct TraceEvent {
  WallClock::time_point when;
  QString name;  // serial_write, serial_update_parameters, usb_serial_...
  QString text;  // what follows the name
};

// A QEMU guest (TCG) booted from this machine's Debian kernel and an initramfs made here, with this
// machine's root file system, read-only, as its own, so that it runs the programs just built. It
// has one 16550 UART (/dev/ttyS0) and one FTDI USB serial adapter (/dev/ttyUSB0) whose far ends
// are streams of the rig, a shell and a program channel on virtio consoles, QEMU's monitor, and
// QEMU's trace of both serial devices. It powers itself off after its time limit; the object ends
// it in any case.
class Guest {
public:
  using Duration = std::chrono::milliseconds;
  struct Reply {
    bool finished = false;  // false: the time was up, or the guest went away
    int status = -1;
    QString output;  // standard output and error together
  };

  // Why the rig cannot run on this machine (a missing package, no kernel), or empty.
  static QString unavailable();

  explicit Guest(std::chrono::seconds lifetime = std::chrono::seconds(240));
  ~Guest();
  Guest(const Guest&) = delete;
  Guest& operator=(const Guest&) = delete;

  bool isUp() const { return m_up; }
  // What went wrong at boot or since, with the end of the guest's kernel log.
  QString failure() const;
  Duration bootTime() const { return m_bootTime; }

  // Runs a shell command line in the guest (its standard input is /dev/null) and waits for it.
  Reply run(const QString& command, Duration timeout = Duration(60000));
  // The program channel: a program started with "<&4 >&4" reads and writes it.
  GuestStream& program() { return m_program; }
  // The next line the program channel gives, without its end; nothing when the time is up.
  std::optional<QString> programLine(Duration timeout = Duration(60000));

  GuestStream& uart() { return m_uart; }
  GuestStream& ftdi() { return m_ftdi; }
  // A command to QEMU's human monitor; returns its answer.
  QString monitor(const QString& command);

  // The trace of both serial devices from the given time on.
  std::vector<TraceEvent> trace(WallClock::time_point since = {}) const;

  // Reads every stream until the condition holds (true) or the time is up or QEMU ended (false).
  bool waitUntil(const std::function<bool()>& condition, Duration timeout);
  void watch(Duration time) {
    waitUntil([] { return false; }, time);
  }

  // The path under which the guest sees a file of this machine.
  static QString guestPath(const QString& hostPath);

private:
  bool boot(std::chrono::seconds lifetime);
  bool makeInitramfs(std::chrono::seconds lifetime, QString& problem) const;
  QString path(const QString& name) const { return m_dir.filePath(name); }
  bool connect(GuestStream& stream, const QString& name);

  QTemporaryDir m_dir;
  QProcess m_qemu;
  GuestStream m_shell;
  GuestStream m_program;
  GuestStream m_uart;
  GuestStream m_ftdi;
  QLocalSocket m_monitor;
  std::size_t m_shellRead = 0;
  std::size_t m_programRead = 0;
  int m_commands = 0;
  bool m_up = false;
  QString m_failure;
  Duration m_bootTime{0};
};
