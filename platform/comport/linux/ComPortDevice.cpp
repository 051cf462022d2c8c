#include "ComPortDevice.h"

#include "CustomBaud.h"
#include "EComPort.h"
#include "LineSettings.h"
#include "SettingRules.h"
#include "SystemErrors.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

// Devices without modem lines (a pseudo-terminal) answer these; that is no failure.
bool noModemLines(int error) { return error == ENOTTY || error == EINVAL; }

void changeModemLines(int fd, unsigned long request, int lines) {
  if (lines != 0 && ioctl(fd, request, &lines) != 0 && !noModemLines(errno))
    throw EComPort(SetStateFailedError, errno);
}

// Terminals that are no serial port, by device number: /dev/tty, /dev/console, /dev/ptmx and the
// rest of major 5 below the callout ports, and the virtual consoles /dev/tty0 to /dev/tty63.
bool noSerialPort(const struct stat& device) {
  const unsigned number = minor(device.st_rdev);
  return S_ISCHR(device.st_mode) && (major(device.st_rdev) == 5 || major(device.st_rdev) == 4) &&
         number < 64;
}

// The device that path names, with links resolved, so that its lock file is the one every
// program uses.
std::string deviceOf(const std::string& path) {
  const std::unique_ptr<char, decltype(&std::free)> resolved(realpath(path.c_str(), nullptr),
                                                             &std::free);
  if (!resolved) throw EComPort(OpenFailedError, errno);
  // Refused before it is opened: opening the console or the multiplexer already does something.
  struct stat named {};
  if (stat(resolved.get(), &named) == 0 && noSerialPort(named))
    throw EComPort(OpenFailedError, ENOTTY);
  return resolved.get();
}

// What stands behind EBUSY at open: the way another program holds the device.
EComPort heldBy(const char* hold, const std::string& device) {
  return EComPort(OpenFailedError, EBUSY,
                  std::string(hold) + "; it is free once that program lets it go (fuser -v " +
                      device + " shows which)");
}

// A tty in exclusive mode refuses every other open but root's with EBUSY.
constexpr const char* ExclusiveUse = "the device is in exclusive use by another opener (TIOCEXCL)";

int openDevice(const std::string& device) {
  const int fd = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0 && errno == EBUSY) throw heldBy(ExclusiveUse, device);
  if (fd < 0) throw EComPort(OpenFailedError, errno);
  return fd;
}

// Puts back a line state read earlier: its termios and, for a rate without a termios constant,
// the rate.
void restoreLine(int fd, int when, const termios& line, int rate) {
  tcsetattr(fd, when, &line);
  if (!standardSpeed(rate)) setCustomBaud(fd, rate);
}

}  // namespace

// The lock file is looked at before the device is opened, since the kernel raises DTR and RTS
// inside open() even when the port is another program's.
ComPortDevice::ComPortDevice(const std::string& path)
    : m_device(deviceOf(path)), m_lock(m_device), m_fd(openDevice(m_device)) {
  const int fd = m_fd.get();
  // Only what decides whether this open may touch the device at all comes between open() and
  // clearing DTR and RTS: a few system calls with no waiting.
  // Checked again on what was opened, in case the path changed meanwhile; the controlling
  // terminal belongs to the user's session, whatever its kind.
  struct stat opened {};
  if (fstat(fd, &opened) != 0) throw EComPort(OpenFailedError, errno);
  if (!isatty(fd) || noSerialPort(opened) || tcgetsid(fd) != -1)
    throw EComPort(OpenFailedError, ENOTTY);
  // The advisory lock keeps out every program that opens the port the same way, whoever runs it
  // (TIOCEXCL does not keep out root). It comes before the modem lines: they and the exclusive
  // mode belong to the tty, so an open that is refused must leave them to whoever holds the port.
  // Held by another, it is refused as every other hold is, with EBUSY.
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if (errno == EWOULDBLOCK) throw heldBy("another program holds its lock (flock)", m_device);
    throw EComPort(OpenFailedError, errno);
  }
  // Another program's exclusive mode does not keep out root, but it says the port is taken.
  if (int exclusive = 0; ioctl(fd, TIOCGEXCL, &exclusive) == 0 && exclusive != 0)
    throw heldBy(ExclusiveUse, m_device);
  // The adapter must never see DTR or RTS active.
  int lines = TIOCM_DTR | TIOCM_RTS;
  if (ioctl(fd, TIOCMBIC, &lines) != 0 && !noModemLines(errno))
    throw EComPort(OpenFailedError, errno);
  if (ioctl(fd, TIOCEXCL) != 0) throw EComPort(OpenFailedError, errno);
  // Put back when the port lets the device go, as users of terminals expect.
  if (tcgetattr(fd, &m_lineAtOpen) != 0 || readBaud(fd, m_rateAtOpen) != 0)
    throw EComPort(OpenFailedError, errno);
}

ComPortDevice::~ComPortDevice() {
  m_watcher.reset();
  // After what is queued has gone (closing purges what a failed frame left), so that a change of
  // rate does not garble the last characters.
  restoreLine(m_fd.get(), TCSADRAIN, m_lineAtOpen, m_rateAtOpen);
  // The lock goes with the last descriptor of this open; ending exclusive mode lets other users in.
  ioctl(m_fd.get(), TIOCNXCL);
}

void ComPortDevice::applyLineSettings(const LineSettings& settings) {
  if (const std::string problem = lineSettingsProblem(settings); !problem.empty())
    throw EComPort(SetStateFailedError, EINVAL, "no Linux serial port takes " + problem);
  const int fd = m_fd.get();
  termios before{};
  int rateBefore = 0;
  if (tcgetattr(fd, &before) != 0 || readBaud(fd, rateBefore) != 0)
    throw EComPort(SetStateFailedError, errno);

  const int rate = bitsPerSecondOf(settings.BaudRate, settings.customBaudRate);
  const bool standard = standardSpeed(rate).has_value();
  const termios wanted = lineTermios(before, settings);
  termios got{};
  int error = 0;
  // tcsetattr succeeds when any part was taken; only reading back tells whether all was.
  if (tcsetattr(fd, TCSANOW, &wanted) != 0 || tcgetattr(fd, &got) != 0)
    error = errno;
  else if (!sameLineState(wanted, got, standard))
    error = EINVAL;
  else if (!standard)
    error = setCustomBaud(fd, rate);
  if (error != 0) {
    restoreLine(fd, TCSANOW, before, rateBefore);  // the device keeps its old line settings
    throw EComPort(SetStateFailedError, error,
                   error == EINVAL ? "the device refused " + lineDescription(settings) : "");
  }
  m_bitsPerCharacter = bitsPerCharacter(settings);
  m_bitsPerSecond = rate;
  setModemLines(settings.FlowControl);
}

void ComPortDevice::setModemLines(const FlowControlSettings& flow) {
  const int fd = m_fd.get();
  int raise = 0;
  int drop = 0;
  (flow.ControlDTR == DtrControl::dtrEnable ? raise : drop) |= TIOCM_DTR;
  switch (flow.ControlRTS) {
    case RtsControl::rtsEnable: raise |= TIOCM_RTS; break;
    case RtsControl::rtsDisable: drop |= TIOCM_RTS; break;
    default: break;  // the driver drives RTS for the handshake
  }
  changeModemLines(fd, TIOCMBIS, raise);
  changeModemLines(fd, TIOCMBIC, drop);
}

void ComPortDevice::applyTimeouts(const TimeoutSettings& timeouts) {
  const int fd = m_fd.get();
  termios t{};
  if (tcgetattr(fd, &t) != 0) throw EComPort(TimeoutsFailedError, errno);
  setReadTimeouts(t, timeouts);
  if (tcsetattr(fd, TCSANOW, &t) != 0) throw EComPort(TimeoutsFailedError, errno);
}

void ComPortDevice::setEvents(ComEvents events, EventDelivery deliver) {
  if (m_watcher)
    m_watcher->setEvents(events);
  else if (events != 0)
    m_watcher = std::make_unique<ComEventWatcher>(m_fd.get(), events, std::move(deliver));
}

int ComPortDevice::write(std::string_view frame, const TimeoutSettings& timeouts) {
  try {
    return send(frame, timeouts);
  } catch (const EComPort& e) {
    m_gone = deviceGone(e.winCode());
    throw;
  }
}

int ComPortDevice::send(std::string_view frame, const TimeoutSettings& timeouts) {
  const int fd = m_fd.get();
  // The rest of a frame cut at an earlier time-out goes first, so that the far end gets it whole
  // before this one.
  const std::size_t unsent = m_unsent.size();
  const std::string data = m_unsent + std::string(frame);
  const auto limit = writeBound(timeouts, data.size());
  const bool bounded = limit.has_value();
  const Clock::time_point deadline =
      Clock::now() + limit.value_or(std::chrono::milliseconds::zero());
  const auto timedOut = [&](std::size_t written) {
    keepUnsentRest(frame, written, unsent);
    return EComPort(WriteFailedError, ETIMEDOUT);
  };

  std::size_t done = 0;
  while (done < data.size()) {
    const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
    if (n >= 0) {
      done += static_cast<std::size_t>(n);
      continue;
    }
    if (errno == EINTR) continue;
    if (errno != EAGAIN) throw EComPort(WriteFailedError, errno);
    pollfd out{fd, POLLOUT, 0};
    const int ready = poll(&out, 1, bounded ? remainingMs(deadline) : -1);
    if (ready < 0 && errno != EINTR) throw EComPort(WriteFailedError, errno);
    // A poll() for a deadline more than a minute away ends at the minute, which is no time-out.
    if (ready == 0 && Clock::now() >= deadline) throw timedOut(done);
    if (out.revents & (POLLERR | POLLHUP | POLLNVAL)) throw EComPort(WriteFailedError, EIO);
  }
  m_unsent.clear();

  // Done when the device's queue is empty; between looks, sleep about the line time of what is
  // left.
  for (;;) {
    int queued = 0;
    if (ioctl(fd, TIOCOUTQ, &queued) != 0) throw EComPort(WriteFailedError, errno);
    if (queued <= 0) return static_cast<int>(frame.size());
    if (bounded && Clock::now() >= deadline) throw timedOut(done);
    auto lineTime = std::chrono::microseconds(1'000'000LL * queued * m_bitsPerCharacter /
                                              std::max(m_bitsPerSecond, 1));
    lineTime =
        std::clamp(lineTime, std::chrono::microseconds(100), std::chrono::microseconds(50'000));
    if (bounded)
      lineTime =
          std::min(lineTime, std::chrono::ceil<std::chrono::microseconds>(deadline - Clock::now()));
    std::this_thread::sleep_for(lineTime);
  }
}

void ComPortDevice::keepUnsentRest(std::string_view frame, std::size_t written,
                                   std::size_t unsent) {
  m_unsent = unsentRest(m_unsent, frame, written);
  if (written <= unsent) return;  // nothing of this frame went
  const std::size_t taken = written - unsent;
  // Every earlier frame has left the device's queue (each write waits for that), so when the
  // queue holds exactly what it took of this frame, none of it has left: discard it. A device
  // that cannot tell (a pseudo-terminal reports an empty queue while the far end holds its bytes)
  // or a frame that has begun to leave keeps it, and the rest follows ahead of the next frame.
  const int fd = m_fd.get();
  int queued = 0;
  if (ioctl(fd, TIOCOUTQ, &queued) == 0 && static_cast<std::size_t>(queued) == taken &&
      tcflush(fd, TCOFLUSH) == 0)
    m_unsent.clear();
}

int ComPortDevice::purge() {
  const int fd = m_fd.get();
  int queued = 0;
  if (ioctl(fd, TIOCOUTQ, &queued) == 0 && queued > 0) {
    // Only a failed frame leaves bytes in the queue; a line that does not move would hold the
    // close for the driver's closing wait (up to 30 s) on them.
    tcflush(fd, TCOFLUSH);
  } else if (!m_unsent.empty()) {
    // The rest of a cut frame, if the line takes it now; nobody is left to wait for it.
    [[maybe_unused]] const ssize_t n = ::write(fd, m_unsent.data(), m_unsent.size());
  }
  // Frames reported sent are not discarded: they have left the queue, or, on a device that
  // reports none, still wait for the far end.
  if (tcflush(fd, TCIFLUSH) == 0) return 0;
  // A device whose far end hung up has nothing pending to abort; failing here would stop a switch
  // away from a dead port before the new one is opened.
  return errno == EIO ? 0 : errno;
}
