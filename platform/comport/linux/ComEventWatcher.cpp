#include "ComEventWatcher.h"

#include "EComPort.h"

#include <poll.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <system_error>

namespace {

// After a hand-off, events of the next few milliseconds are gathered into one: a byte arriving
// every millisecond then costs a hundred wake-ups a second, not a thousand.
constexpr int CoalesceMs = 10;

// Rides in the pending set beside the line events.
constexpr ComEvents HungUp = 1 << 15;
static_assert((HungUp & AllComEvents) == 0);

ComEvents eventsOf(std::uint32_t ready) {
  ComEvents seen = 0;
  if (ready & EPOLLIN) seen |= evRxChar;
  if (ready & EPOLLPRI) seen |= evBreak;
  if (ready & EPOLLERR) seen |= evError;
  if (ready & (EPOLLHUP | EPOLLRDHUP)) seen |= evRLSD;  // the far end is gone, like a lost carrier
  return seen;
}

// A descriptor just made, or EComPort code 1 with the system's reason.
FileDescriptor made(int fd) {
  if (fd < 0) throw EComPort(OpenFailedError, errno);
  return FileDescriptor(fd);
}

}  // namespace

ComEventWatcher::ComEventWatcher(int deviceFd, ComEvents events, EventDelivery deliver)
    : m_deviceFd(deviceFd),
      m_epollFd(made(epoll_create1(EPOLL_CLOEXEC))),
      m_wakeFd(made(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))),
      m_notifyFd(made(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))),
      m_events(events),
      m_deliver(std::move(deliver)) {
  m_notifier = std::make_unique<QSocketNotifier>(m_notifyFd.get(), QSocketNotifier::Read);
  QObject::connect(m_notifier.get(), &QSocketNotifier::activated, m_notifier.get(),
                   [this] { delivered(); });
  epoll_event wake{};
  wake.events = EPOLLIN;
  wake.data.fd = m_wakeFd.get();
  epoll_event device{};
  device.events = EPOLLIN | EPOLLPRI | EPOLLRDHUP | EPOLLET;
  device.data.fd = m_deviceFd;
  if (epoll_ctl(m_epollFd.get(), EPOLL_CTL_ADD, m_wakeFd.get(), &wake) != 0 ||
      epoll_ctl(m_epollFd.get(), EPOLL_CTL_ADD, m_deviceFd, &device) != 0)
    throw EComPort(OpenFailedError, errno);
  try {
    m_thread = std::thread([this] { run(); });
  } catch (const std::system_error& e) {
    throw EComPort(OpenFailedError, e.code().value());
  }
}

namespace {

void wake(int eventFd) {
  const std::uint64_t one = 1;
  // An eventfd counter cannot overflow from single increments, so this write cannot fail.
  [[maybe_unused]] const ssize_t written = ::write(eventFd, &one, sizeof one);
}

}  // namespace

ComEventWatcher::~ComEventWatcher() {
  m_stop.store(true, std::memory_order_release);
  wake(m_wakeFd.get());
  m_thread.join();
}

void ComEventWatcher::handOff(ComEvents events) {
  // Only the first of a run of events signals; the rest ride along with it.
  if (m_pending.fetch_or(events, std::memory_order_acq_rel) == 0) wake(m_notifyFd.get());
}

void ComEventWatcher::delivered() {
  std::uint64_t count = 0;
  [[maybe_unused]] const ssize_t got = ::read(m_notifyFd.get(), &count, sizeof count);
  if (const ComEvents pending = m_pending.exchange(0, std::memory_order_acq_rel))
    m_deliver(pending & AllComEvents, (pending & HungUp) != 0);
}

void ComEventWatcher::run() {
  std::array<epoll_event, 2> ready{};
  while (!m_stop.load(std::memory_order_acquire)) {
    const int count = epoll_wait(m_epollFd.get(), ready.data(), static_cast<int>(ready.size()), -1);
    if (count < 0) {
      if (errno == EINTR) continue;
      return;  // only a broken epoll descriptor gets here; the thread cannot go on
    }
    ComEvents seen = 0;
    bool hungUp = false;
    for (int i = 0; i < count; ++i) {
      if (ready[i].data.fd != m_deviceFd) continue;  // the wake-up: the loop condition decides
      seen |= eventsOf(ready[i].events);
      // After a hang-up the device stays readable for good; wait on the wake-up alone.
      if (ready[i].events & EPOLLHUP) {
        hungUp = true;
        epoll_ctl(m_epollFd.get(), EPOLL_CTL_DEL, m_deviceFd, nullptr);
      }
    }
    seen &= m_events.load(std::memory_order_relaxed);
    if (hungUp) seen |= HungUp;  // whichever events are watched
    if (seen == 0) continue;
    handOff(seen);
    pollfd wake{m_wakeFd.get(), POLLIN, 0};
    poll(&wake, 1, CoalesceMs);
  }
}
