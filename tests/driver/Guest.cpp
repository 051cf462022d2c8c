/*
 * Builds a small initramfs, boots a QEMU machine from it and lets the rig run commands in that
 * machine while watching its serial lines. Construction does the whole boot: the stream sockets
 * get their read handlers first, then QEMU is started, its sockets are connected and the shell's
 * ready line is awaited. From then on bytes pile up in the streams while the event loop spins,
 * which waitUntil does for its callers. The streams are not trimmed, so command replies and
 * program lines are cut out by read positions that move past what was consumed. The monitor is
 * read synchronously on its own socket, and the trace is parsed afresh from QEMU's log file at
 * each request.
 */
#include "Guest.h"

#include "DieWithParent.h"

#include <QCollator>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTimer>

#include <algorithm>

namespace {
using namespace std::chrono_literals;

// The guest's modules, in the order they must be loaded: the virtio transport, the virtio
// consoles, the 9p file system of the shared root, then USB and the FTDI driver.
constexpr const char* Modules[] = {"drivers/virtio/virtio_ring.ko",
                                   "drivers/virtio/virtio.ko",
                                   "drivers/virtio/virtio_pci_modern_dev.ko",
                                   "drivers/virtio/virtio_pci_legacy_dev.ko",
                                   "drivers/virtio/virtio_pci.ko",
                                   "drivers/char/virtio_console.ko",
                                   "fs/netfs/netfs.ko",
                                   "fs/fscache/fscache.ko",
                                   "net/9p/9pnet.ko",
                                   "net/9p/9pnet_virtio.ko",
                                   "fs/9p/9p.ko",
                                   "drivers/usb/common/usb-common.ko",
                                   "drivers/usb/core/usbcore.ko",
                                   "drivers/usb/host/xhci-hcd.ko",
                                   "drivers/usb/host/xhci-pci.ko",
                                   "drivers/usb/serial/usbserial.ko",
                                   "drivers/usb/serial/ftdi_sio.ko"};

// Serves twice: it is copied into the initramfs as the guest's shell and tools, and it is run on
// this machine for its cpio. It has to be static because the initramfs holds no shared libraries.
const QString Busybox = QStringLiteral("/bin/busybox");  // busybox-static
const QByteArray Ready = "guest-ready\n";                // the shell's first line
const QString HostTmp = QStringLiteral("/tmp/host");     // where the guest sees this /tmp

// The guest's first process. It mounts this machine's root read-only with a tmpfs of the guest's
// own on /tmp and /run (and this machine's /tmp under /tmp/host), waits for the USB adapter, and
// serves a shell on hvc1, through a pipe so that it is not interactive and prompts for nothing,
// with hvc2 open as descriptor 4 for a program, until the rig ends it or its time is up. Kernel
// messages go to hvc0.
const char* const Init = R"(#!/bin/busybox sh
/bin/busybox --install -s /bin
export PATH=/bin
mount -t proc proc /proc
mount -t sysfs sysfs /sys
mount -t devtmpfs devtmpfs /dev
for m in /modules/*.ko; do insmod "$m" || echo "init: insmod $m failed" > /dev/kmsg; done
exec >/dev/hvc0 2>&1
(sleep @LIFETIME@; echo "init: time is up"; poweroff -f) &
mkdir -p /host /hosttmp
mount -t 9p -o trans=virtio,version=9p2000.L,ro,cache=loose,msize=512000 host /host
mount --bind /host/tmp /hosttmp
mount -t tmpfs -o mode=1777 tmpfs /host/tmp
mkdir /host/tmp/host
mount --move /hosttmp /host/tmp/host
mount -t tmpfs -o mode=755 tmpfs /host/run
mkdir -m 1777 /host/run/lock
mount --rbind /dev /host/dev
mount -t devpts -o newinstance,ptmxmode=0666 devpts /host/dev/pts
mount -t tmpfs -o mode=1777 tmpfs /host/dev/shm
mount --bind /proc /host/proc
mount --bind /sys /host/sys
n=0; while [ ! -e /dev/ttyUSB0 ] && [ $n -lt 100 ]; do sleep 0.1; n=$((n+1)); done
chroot /host /bin/sh -c 'exec 3<>/dev/hvc1 4<>/dev/hvc2; stty raw -echo <&3; stty raw -echo <&4
cd /tmp; export HOME=/tmp PATH=/usr/local/bin:/usr/bin:/bin:/usr/sbin:/sbin LANG=C.UTF-8
echo @READY@ >&3; cat <&3 | sh >&3 2>&3'
poweroff -f
)";

// Picks the highest version in /boot that also has the 9p module under exactly this .ko name,
// since without 9p the guest could not mount its root. "vmlinuz-6.1.0-9-amd64" gives
// "6.1.0-9-amd64"; the result is empty when no kernel qualifies.
QString kernelVersion() {
  QStringList versions;
  const auto kernels = QDir(QStringLiteral("/boot")).entryList({QStringLiteral("vmlinuz-*")});
  for (const QString& kernel : kernels) {
    const QString version = kernel.mid(QStringLiteral("vmlinuz-").size());
    if (QFileInfo::exists(QStringLiteral("/lib/modules/%1/kernel/fs/9p/9p.ko").arg(version)))
      versions << version;
  }
  // Numeric mode compares runs of digits as numbers, so 6.1.0-10 sorts after 6.1.0-9; a plain text
  // sort would leave 6.1.0-9 last and choose the older kernel.
  QCollator numeric;
  numeric.setNumericMode(true);
  std::sort(versions.begin(), versions.end(), numeric);
  return versions.isEmpty() ? QString() : versions.back();
}

// Searches PATH and gives an empty string when the program is not found, which unavailable()
// reports as a missing package.
QString qemuProgram() {
  return QStandardPaths::findExecutable(QStringLiteral("qemu-system-x86_64"));
}

// Splits at the dot: the example gives 1797923267 seconds and 248828 microseconds since the epoch.
// The fraction is read as a whole count of microseconds, so it must have six digits; ".25" would
// become 25 microseconds, not a quarter of a second.
WallClock::time_point fromTraceStamp(const QString& stamp) {  // "1797923267.248828"
  const qsizetype dot = stamp.indexOf(QLatin1Char('.'));
  const auto seconds = std::chrono::seconds(stamp.left(dot).toLongLong());
  const auto micros = std::chrono::microseconds(stamp.mid(dot + 1).toLongLong());
  return WallClock::time_point(std::chrono::duration_cast<WallClock::duration>(seconds + micros));
}

// Spins the event loop until something arrives or the time has passed.
void waitForEvents(Guest::Duration time) {
  QEventLoop loop;
  // WaitForMoreEvents blocks until some event comes, so the timer provides one when the guest is
  // silent. Without it a caller could sleep past its deadline. The call may return early after any
  // event, so callers test their condition again in a loop.
  QTimer::singleShot(time, &loop, &QEventLoop::quit);
  loop.processEvents(QEventLoop::WaitForMoreEvents);
}
}  // namespace

// Copies from the given index to the end, and gives an empty array when the index is at or past
// the end. Positions found in the result are relative to that index, so callers add them to their
// read position.
QByteArray GuestStream::bytes(std::size_t from) const {
  QByteArray bytes;
  for (std::size_t i = from; i < m_received.size(); ++i)
    bytes.append(static_cast<char>(m_received[i].value));
  return bytes;
}

// The socket buffers what is written to it; waiting here pushes it out at once, for up to 5
// seconds, without needing the event loop to run.
void GuestStream::send(const QByteArray& bytes) {
  m_socket.write(bytes);
  m_socket.waitForBytesWritten(5000);
}

// Bytes read in one go share one time stamp, taken just after the read. The stamp therefore tells
// when the rig saw them, which can be later than when the guest sent them.
void GuestStream::take() {
  const QByteArray bytes = m_socket.readAll();
  const WallClock::time_point now = WallClock::now();
  for (const char byte : bytes) m_received.push_back({now, static_cast<std::uint8_t>(byte)});
}

// Gathers all that is missing before it answers, so that one message names the lot. boot() asks
// the same question and takes the text as its failure.
QString Guest::unavailable() {
  QStringList missing;
  if (qemuProgram().isEmpty()) missing << QStringLiteral("qemu-system-x86_64 (qemu-system-x86)");
  if (!QFileInfo(Busybox).isExecutable())
    missing << QStringLiteral("/bin/busybox (busybox-static)");
  if (kernelVersion().isEmpty())
    missing << QStringLiteral("a kernel in /boot with its modules (linux-image-amd64)");
  if (missing.isEmpty()) return {};
  return QStringLiteral("the real-driver rig needs %1; scripts/install-deps test installs them")
      .arg(missing.join(QStringLiteral(", ")));
}

// With these rules /tmp/a/log becomes /tmp/host/a/log, /run/x gives an empty string, and
// /usr/bin/env stays as it is. A relative path is first made absolute against the current folder.
QString Guest::guestPath(const QString& hostPath) {
  const QString path = QFileInfo(hostPath).absoluteFilePath();
  for (const QString& own : {QStringLiteral("/tmp"), QStringLiteral("/run")}) {
    // The slash keeps a neighbour such as /tmpfiles from being taken for something inside /tmp.
    if (path == own || path.startsWith(own + QLatin1Char('/'))) {
      // The guest has a /tmp of its own and sees this machine's under /tmp/host; nothing of this
      // machine's /run is visible there.
      return own == QStringLiteral("/tmp") ? HostTmp + path.mid(own.size()) : QString();
    }
  }
  return path;
}

Guest::Guest(std::chrono::seconds lifetime) {
  // Connected before the boot so that the ready line and early serial bytes are caught. The
  // handlers hold pointers to members of this object, which is one reason it must not be copied or
  // moved.
  for (GuestStream* stream : {&m_shell, &m_program, &m_uart, &m_ftdi})
    QObject::connect(&stream->m_socket, &QLocalSocket::readyRead, [stream] { stream->take(); });
  m_up = boot(lifetime);
}

// Asks QEMU to quit through the monitor, gives it 3 seconds and then kills it. The temporary
// folder is declared first among the members and so is removed last, after QEMU has been dealt
// with.
Guest::~Guest() {
  if (m_qemu.state() == QProcess::NotRunning) return;
  if (m_monitor.state() == QLocalSocket::ConnectedState) {
    m_monitor.write("quit\n");
    m_monitor.waitForBytesWritten(1000);
  }
  if (!m_qemu.waitForFinished(3000)) {
    m_qemu.kill();
    m_qemu.waitForFinished(3000);
  }
}

// Lays out the guest's files in a staging folder and packs them with busybox cpio into
// initramfs.cpio. On false, the problem text says which step failed.
bool Guest::makeInitramfs(std::chrono::seconds lifetime, QString& problem) const {
  const QString version = kernelVersion();
  QDir staging(path(QStringLiteral("initramfs")));
  for (const char* dir : {"bin", "modules", "proc", "sys", "dev"})
    staging.mkpath(QLatin1String(dir));
  QFile init(staging.filePath(QStringLiteral("init")));
  // The ready line goes in without its newline because the init's echo adds one; boot() then looks
  // for the full line with the newline.
  if (!init.open(QIODevice::WriteOnly) ||
      init.write(QByteArray(Init)
                     .replace("@READY@", Ready.trimmed())
                     .replace("@LIFETIME@", QByteArray::number(qlonglong(lifetime.count())))) < 0) {
    problem = QStringLiteral("cannot write the guest's init");
    return false;
  }
  // Closing flushes the script to disk before cpio reads it. The execute permission set next is
  // recorded in the archive, and the kernel needs it to start /init.
  init.close();
  init.setPermissions(init.permissions() | QFileDevice::ExeOwner);
  QFile::copy(Busybox, staging.filePath(QStringLiteral("bin/busybox")));
  // Folders before what they hold: the kernel unpacks the archive in its order.
  QStringList files{QStringLiteral("bin"),        QStringLiteral("modules"), QStringLiteral("proc"),
                    QStringLiteral("sys"),        QStringLiteral("dev"),     QStringLiteral("init"),
                    QStringLiteral("bin/busybox")};
  // Padded to two digits because the init's glob sorts names as text: virtio_ring.ko becomes
  // 00-virtio_ring.ko and ftdi_sio.ko becomes 16-ftdi_sio.ko. Unpadded, 10 would be loaded before
  // 2.
  int index = 0;
  for (const char* module : Modules) {
    const QString source =
        QStringLiteral("/lib/modules/%1/kernel/%2").arg(version, QLatin1String(module));
    // Numbered, so that the init loads them in this order.
    const QString target = QStringLiteral("modules/%1-%2")
                               .arg(index++, 2, 10, QLatin1Char('0'))
                               .arg(QFileInfo(source).fileName());
    if (!QFile::copy(source, staging.filePath(target))) {
      problem = QStringLiteral("kernel module missing: %1").arg(source);
      return false;
    }
    files << target;
  }
  QProcess cpio;
  // The names given to cpio are relative to this folder, so that the archive holds "init" and
  // "bin/busybox" at its root and not under the staging path.
  cpio.setWorkingDirectory(staging.path());
  cpio.setStandardOutputFile(path(QStringLiteral("initramfs.cpio")));
  cpio.start(Busybox, {QStringLiteral("cpio"), QStringLiteral("-o"), QStringLiteral("-H"),
                       QStringLiteral("newc")});
  cpio.write(files.join(QLatin1Char('\n')).toUtf8() + '\n');
  // The end of input tells cpio that the list of names is complete; without it cpio would go on
  // waiting and the 30 seconds would run out.
  cpio.closeWriteChannel();
  if (!cpio.waitForFinished(30000) || cpio.exitCode() != 0) {
    problem = QStringLiteral("busybox cpio failed: %1")
                  .arg(QString::fromLocal8Bit(cpio.readAllStandardError()));
    return false;
  }
  return true;
}

// Tries again for up to 10 seconds, because the QEMU process can be running before its sockets
// exist, and gives up early if QEMU ends. The pause between tries also lets Qt notice that end.
bool Guest::connect(GuestStream& stream, const QString& name) {
  const QDeadlineTimer deadline(10000);
  while (!deadline.hasExpired() && m_qemu.state() == QProcess::Running) {
    stream.m_socket.connectToServer(path(name));
    if (stream.m_socket.waitForConnected(1000)) return true;
    waitForEvents(20ms);
  }
  m_failure = QStringLiteral("cannot connect to QEMU's %1").arg(name);
  return false;
}

// Each step needs the one before it, and the first that fails leaves its reason in m_failure. The
// result becomes m_up, without which run() sends nothing.
bool Guest::boot(std::chrono::seconds lifetime) {
  if (const QString problem = unavailable(); !problem.isEmpty()) {
    m_failure = problem;
    return false;
  }
  if (!m_dir.isValid()) {
    m_failure = QStringLiteral("no temporary folder");
    return false;
  }
  QString problem;
  if (!makeInitramfs(lifetime, problem)) {
    m_failure = problem;
    return false;
  }
  const QString version = kernelVersion();
  // QEMU creates each socket in the temporary folder under the name of its id, which connect()
  // uses again. With wait=off QEMU starts without holding for a client.
  const auto socket = [this](const QString& id) {
    return QStringLiteral("socket,id=%1,path=%2,server=on,wait=off").arg(id, path(id));
  };
  // The kernel's console is a virtio console, so that the tested UART is the only 16550 written.
  const QStringList arguments{
      QStringLiteral("-accel"),
      QStringLiteral("tcg"),
      QStringLiteral("-m"),
      QStringLiteral("768"),
      QStringLiteral("-smp"),
      QStringLiteral("2"),
      QStringLiteral("-nodefaults"),
      QStringLiteral("-no-user-config"),
      QStringLiteral("-display"),
      QStringLiteral("none"),
      QStringLiteral("-no-reboot"),
      QStringLiteral("-kernel"),
      QStringLiteral("/boot/vmlinuz-%1").arg(version),
      QStringLiteral("-initrd"),
      path(QStringLiteral("initramfs.cpio")),
      QStringLiteral("-append"),
      QStringLiteral("console=hvc0 quiet panic=-1 8250.nr_uarts=1 rdinit=/init"),
      QStringLiteral("-fsdev"),
      QStringLiteral("local,id=host,path=/,readonly=on,security_model=none,multidevs=remap"),
      QStringLiteral("-device"),
      QStringLiteral("virtio-9p-pci,fsdev=host,mount_tag=host"),
      QStringLiteral("-device"),
      QStringLiteral("virtio-serial-pci"),
      QStringLiteral("-chardev"),
      QStringLiteral("file,id=log,path=%1").arg(path(QStringLiteral("kernel.log"))),
      QStringLiteral("-device"),
      QStringLiteral("virtconsole,chardev=log"),
      QStringLiteral("-chardev"),
      socket(QStringLiteral("shell")),
      QStringLiteral("-device"),
      QStringLiteral("virtconsole,chardev=shell"),
      QStringLiteral("-chardev"),
      socket(QStringLiteral("program")),
      QStringLiteral("-device"),
      QStringLiteral("virtconsole,chardev=program"),
      QStringLiteral("-chardev"),
      socket(QStringLiteral("uart")),
      QStringLiteral("-device"),
      QStringLiteral("isa-serial,chardev=uart"),
      QStringLiteral("-device"),
      QStringLiteral("qemu-xhci"),
      QStringLiteral("-chardev"),
      socket(QStringLiteral("ftdi")),
      QStringLiteral("-device"),
      QStringLiteral("usb-serial,chardev=ftdi,id=ftdi"),
      QStringLiteral("-monitor"),
      QStringLiteral("unix:%1,server=on,wait=off").arg(path(QStringLiteral("monitor"))),
      QStringLiteral("-trace"),
      QStringLiteral("serial_update_parameters"),
      QStringLiteral("-trace"),
      QStringLiteral("serial_write"),
      QStringLiteral("-trace"),
      QStringLiteral("usb_serial_*"),
      QStringLiteral("-D"),
      path(QStringLiteral("trace.log")),
      QStringLiteral("-msg"),
      QStringLiteral("timestamp=on")};
  // Started after the initramfs is built, so the boot time covers QEMU's start, the connections
  // and the guest's own start-up.
  QElapsedTimer clock;
  clock.start();
  dieWithParent(m_qemu);
  // QEMU's own error messages go into qemu.log with its standard output, where failure() picks
  // them up.
  m_qemu.setProcessChannelMode(QProcess::MergedChannels);
  m_qemu.setStandardOutputFile(path(QStringLiteral("qemu.log")));
  m_qemu.start(qemuProgram(), arguments);
  if (!m_qemu.waitForStarted(10000)) {
    m_failure = QStringLiteral("QEMU did not start: %1").arg(m_qemu.errorString());
    return false;
  }
  for (auto [stream, name] : {std::pair{&m_shell, "shell"}, std::pair{&m_program, "program"},
                              std::pair{&m_uart, "uart"}, std::pair{&m_ftdi, "ftdi"}}) {
    if (!connect(*stream, QLatin1String(name))) return false;
  }
  m_monitor.connectToServer(path(QStringLiteral("monitor")));
  if (!m_monitor.waitForConnected(5000)) {
    m_failure = QStringLiteral("cannot connect to QEMU's monitor");
    return false;
  }
  // With no command this just reads up to the first prompt. Left unread, that prompt would be
  // taken for the end of the first real command's answer.
  monitor(QString());  // its greeting
  if (!waitUntil([this] { return m_shell.bytes().contains(Ready); }, 90s)) {
    m_failure = QStringLiteral("the guest did not come up");
    return false;
  }
  // Skips everything up to and including the ready line, so that the first reply holds nothing
  // from the start-up.
  m_shellRead = m_shell.bytes().indexOf(Ready) + Ready.size();
  m_bootTime = Duration(clock.elapsed());
  return true;
}

// Joins the recorded reason, QEMU's exit status if it is no longer running, and the last 3000
// bytes of the kernel log with the last 1000 of QEMU's. A log that cannot be opened adds nothing.
QString Guest::failure() const {
  QFile log(m_dir.filePath(QStringLiteral("kernel.log")));
  QString tail;
  if (log.open(QIODevice::ReadOnly)) tail = QString::fromUtf8(log.readAll().right(3000));
  QFile qemu(m_dir.filePath(QStringLiteral("qemu.log")));
  if (qemu.open(QIODevice::ReadOnly)) tail += QString::fromUtf8(qemu.readAll().right(1000));
  QString ended;
  if (m_qemu.state() == QProcess::NotRunning)
    ended = QStringLiteral(" (QEMU ended with status %1)").arg(m_qemu.exitCode());
  return m_failure + ended + QStringLiteral("\n--- end of the guest's log ---\n") + tail;
}

// The condition is tested before any waiting and once more after the time is up or QEMU has ended,
// so bytes from the last wait still count. It may be called many times and must bear that.
bool Guest::waitUntil(const std::function<bool()>& condition, Duration timeout) {
  const QDeadlineTimer deadline(timeout);
  for (;;) {
    if (condition()) return true;
    if (deadline.hasExpired() || m_qemu.state() != QProcess::Running) return condition();
    // Slices of at most 50 ms, cut to the time left, so that the deadline holds and a condition
    // that no event announces is still tested regularly.
    waitForEvents(std::min(Duration(deadline.remainingTime()), Duration(50)));
  }
}

// The shell gives no sign of its own when a command ends, so a numbered marker line with the exit
// status is echoed after it. Whatever precedes the marker is the output; the third command, if it
// succeeds, ends with "@@done-3 0".
Guest::Reply Guest::run(const QString& command, Duration timeout) {
  Reply reply;
  if (!m_up) return reply;
  // A new number for each command keeps a late marker of a timed-out command from being taken for
  // this one's. The closing space keeps 1 from matching the start of 12.
  const QByteArray marker = "@@done-" + QByteArray::number(++m_commands) + ' ';
  // The braces put the whole command line under one redirection, so that it cannot read the
  // commands that follow from the shell's input. The newline before the closing brace ends a
  // comment in the command, which would otherwise swallow the brace.
  m_shell.send("{ " + command.toUtf8() + "\n} </dev/null; echo \"" + marker + "$?\"\n");
  qsizetype at = -1;
  waitUntil(
      [&] {
        at = m_shell.bytes(m_shellRead).indexOf(marker);
        // The marker alone is not enough: the status after it may have arrived in part, such as
        // "12" of "127", until the newline is there.
        return at >= 0 && m_shell.bytes(m_shellRead).indexOf('\n', at) >= 0;
      },
      timeout);
  const QByteArray seen = m_shell.bytes(m_shellRead);
  // An unfinished reply still carries what has come so far. The read position stays put, so the
  // same text is seen again by the next command.
  if (at < 0) {
    reply.output = QString::fromUtf8(seen);
    return reply;
  }
  const qsizetype end = seen.indexOf('\n', at);
  reply.finished = true;
  reply.output = QString::fromUtf8(seen.left(at));
  // With ten bytes of output before "@@done-3 127", at is 10, the marker is 9 long and end is 22,
  // which leaves the 3 characters "127".
  reply.status = seen.mid(at + marker.size(), end - at - marker.size()).toInt();
  // The end was found relative to the old read position, so it is added to it, with one more for
  // the newline.
  m_shellRead += end + 1;
  return reply;
}

// Takes one line from the program channel and moves the read position past its newline. On a
// timeout nothing is consumed, so a line that has come in part is given whole by a later call.
std::optional<QString> Guest::programLine(Duration timeout) {
  qsizetype end = -1;
  if (!waitUntil([&] { return (end = m_program.bytes(m_programRead).indexOf('\n')) >= 0; },
                 timeout))
    return std::nullopt;
  const QByteArray line = m_program.bytes(m_programRead).left(end);
  m_programRead += end + 1;
  return QString::fromUtf8(line).remove(QLatin1Char('\r'));
}

// Sends the command and collects text until QEMU's prompt appears at the end, for up to 10
// seconds. The prompt stays in the answer, and if it does not come the caller gets what was read.
QString Guest::monitor(const QString& command) {
  if (!command.isEmpty()) {
    m_monitor.write(command.toUtf8() + '\n');
    m_monitor.waitForBytesWritten(5000);
  }
  QByteArray answer;
  const QDeadlineTimer deadline(10000);
  while (!answer.endsWith("(qemu) ") && !deadline.hasExpired()) {
    if (m_monitor.waitForReadyRead(100)) answer += m_monitor.readAll();
  }
  return QString::fromUtf8(answer);
}

// Reads the whole trace file on each call and keeps the events stamped at or after the given time;
// the default time is the epoch, which lets all through. Lines of another form are skipped, and a
// file that cannot be opened gives no events.
std::vector<TraceEvent> Guest::trace(WallClock::time_point since) const {
  // "1234@1797923267.248828:serial_write write addr 0x04 val 0x0b"
  static const QRegularExpression line(QStringLiteral(R"(^\d+@(\d+\.\d+):(\w+) (.*)$)"));
  std::vector<TraceEvent> events;
  QFile file(m_dir.filePath(QStringLiteral("trace.log")));
  if (!file.open(QIODevice::ReadOnly)) return events;
  for (const QByteArray& raw : file.readAll().split('\n')) {
    const QRegularExpressionMatch match = line.match(QString::fromUtf8(raw));
    if (!match.hasMatch()) continue;
    const WallClock::time_point when = fromTraceStamp(match.captured(1));
    // The example line yields the name "serial_write" and the text "write addr 0x04 val 0x0b".
    if (when >= since) events.push_back({when, match.captured(2), match.captured(3)});
  }
  return events;
}
