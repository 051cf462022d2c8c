#include "NetComDevice.h"

#include "EComPort.h"
#include "RemoteLineChange.h"
#include "Rfc2217.h"
#include "SettingRules.h"

#include <linux/sockios.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <ctime>
#include <utility>

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// A notifier that read its fill rests as long as the local watcher gathers events.
constexpr auto RestAfterFill = 10ms;

}  // namespace

NetComDevice::NetComDevice(const NetUrl& url)
    : m_url(url),
      m_codec([this](std::string_view bytes) { post(bytes); },
              [this](std::string_view body) { answer(body); },
              [this](char) { m_dataSeen = true; }) {
  const Clock::time_point deadline = Clock::now() + Bound;
  const HostLookup lookup = HostLookup::of(url.host, url.port, deadline);
  if (lookup.error != 0) throw EComPort(OpenFailedError, lookup.error);
  connectTo(lookup.addresses, deadline);
  setUpSocket();
  if (speaksRfc2217()) {
    negotiate(deadline);
  } else {
    waitFor([this] { return m_lost != 0; }, std::min(deadline, Clock::now() + RawSettle));
    if (m_lost) throw EComPort(OpenFailedError, ECONNRESET);
  }
  m_openDeadline = deadline;
  m_rest.setSingleShot(true);
  QObject::connect(&m_rest, &QTimer::timeout, [this] {
    if (m_notifier && !m_lost) m_notifier->setEnabled(true);
  });
}

NetComDevice::~NetComDevice() = default;

void NetComDevice::connectTo(const std::vector<HostAddress>& addresses,
                             Clock::time_point deadline) {
  int error = ENXIO;
  for (const HostAddress& address : addresses) {
    FileDescriptor socket(
        ::socket(address.family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_TCP));
    if (!socket) {
      error = errno;
      continue;
    }
    if (::connect(socket.get(), reinterpret_cast<const sockaddr*>(&address.address),
                  address.length) != 0) {
      if (errno != EINPROGRESS) {
        error = errno;
        continue;
      }
      pollfd connected{socket.get(), POLLOUT, 0};
      int ready = 0;
      while ((ready = ::poll(&connected, 1, remainingMs(deadline))) < 0 && errno == EINTR) {
      }
      if (ready == 0) throw EComPort(OpenFailedError, ETIMEDOUT);
      int failure = 0;
      socklen_t length = sizeof failure;
      if (ready < 0 || getsockopt(socket.get(), SOL_SOCKET, SO_ERROR, &failure, &length) != 0)
        failure = errno;
      if (failure != 0) {
        error = failure;
        continue;
      }
    }
    m_socket = std::move(socket);
    return;
  }
  throw EComPort(OpenFailedError, error);
}

void NetComDevice::setUpSocket() {
  const int fd = m_socket.get();
  const auto set = [fd](int level, int name, int value) {
    setsockopt(fd, level, name, &value, sizeof value);
  };
  set(IPPROTO_TCP, TCP_NODELAY, 1);  // a frame leaves at once, in one segment
  // A connection that dies while idle is noticed within about 8 s, and so is one that stops
  // acknowledging (a write gives up on it long before).
  set(SOL_SOCKET, SO_KEEPALIVE, 1);
  set(IPPROTO_TCP, TCP_KEEPIDLE, 5);
  set(IPPROTO_TCP, TCP_KEEPINTVL, 1);
  set(IPPROTO_TCP, TCP_KEEPCNT, 3);
  set(IPPROTO_TCP, TCP_USER_TIMEOUT, 8000);
}

void NetComDevice::negotiate(Clock::time_point deadline) {
  m_codec.start();
  const bool settled = waitFor(
      [this] { return m_lost != 0 || m_codec.comPort() != TelnetCodec::Agreement::Pending; },
      deadline);
  // A server that agrees and closes at once (ser2net with a client already) sends both together.
  pump();
  if (m_lost) throw EComPort(OpenFailedError, ECONNRESET);
  if (!settled) throw EComPort(OpenFailedError, ETIMEDOUT);
  if (m_codec.comPort() == TelnetCodec::Agreement::Refused)
    throw EComPort(OpenFailedError, EPROTONOSUPPORT);
}

void NetComDevice::post(std::string_view bytes) {
  if (m_lost) return;
  if (m_unsent.empty()) {
    const ssize_t sent =
        ::send(m_socket.get(), bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (sent < 0 && errno != EAGAIN && errno != EINTR) return lose(errno);
    bytes.remove_prefix(sent > 0 ? static_cast<std::size_t>(sent) : 0);
    if (bytes.empty()) return;
  }
  // A server that does not read what it asks for: the stream can no longer be kept in step.
  if (m_unsent.size() + bytes.size() > MaxUnsentReplies) {
    reset();
    return lose(ENOBUFS);
  }
  m_unsent += bytes;
}

void NetComDevice::answer(std::string_view body) {
  if (body.empty()) return;
  const auto command = static_cast<std::uint8_t>(body.front());
  // Answers of one command come in the order asked: the queries owed come before a change's.
  if (command == rfc2217::ServerOffset + rfc2217::SetBaudRate && m_queriesOwed > 0)
    --m_queriesOwed;
  else if (m_change)
    m_change->take(command, body.substr(1));
}

bool NetComDevice::pump() {
  if (m_lost) return false;
  std::array<char, 16 * 1024> buffer;
  for (std::size_t total = 0; total < MaxReadAtOnce;) {
    const ssize_t got = ::recv(m_socket.get(), buffer.data(), buffer.size(), MSG_DONTWAIT);
    if (got == 0) {
      lose(ECONNRESET);  // the server closed the connection
      return false;
    }
    if (got < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN) break;
      lose(errno);
      return false;
    }
    total += static_cast<std::size_t>(got);
    // ser2net writes its answers without TCP_NODELAY: a delayed acknowledgement here would hold
    // its next answer back by the delayed-ACK time (about 40 ms). Linux clears the flag by
    // itself, so it is set after every read.
    const int quick = 1;
    setsockopt(m_socket.get(), IPPROTO_TCP, TCP_QUICKACK, &quick, sizeof quick);
    const std::string_view bytes(buffer.data(), static_cast<std::size_t>(got));
    if (speaksRfc2217())
      m_codec.feed(bytes);
    else
      m_dataSeen = true;
    if (m_lost) return false;  // a reply the server does not take
  }
  if (!m_unsent.empty()) post(std::exchange(m_unsent, {}));
  return m_lost == 0;
}

template <typename Done>
bool NetComDevice::waitFor(Done done, Clock::time_point deadline) {
  for (;;) {
    if (!pump() || done() || Clock::now() >= deadline) return done();
    pollfd input{m_socket.get(), POLLIN, 0};
    if (::poll(&input, 1, remainingMs(deadline)) < 0 && errno != EINTR) {
      lose(errno);
      return done();
    }
  }
}

void NetComDevice::lose(int error) {
  if (m_lost == 0) m_lost = error != 0 ? error : ECONNRESET;
}

void NetComDevice::reset() {
  if (m_notifier) m_notifier->setEnabled(false);  // its descriptor number is free from here on
  const linger abortive{1, 0};
  setsockopt(m_socket.get(), SOL_SOCKET, SO_LINGER, &abortive, sizeof abortive);
  m_socket = FileDescriptor();
  m_unsent.clear();
}

void NetComDevice::setEvents(ComEvents events, EventDelivery deliver) {
  m_events = events;
  m_deliver = std::move(deliver);
  // Read whatever the events: the negotiation must be answered, and a hang-up seen.
  if (m_notifier || m_lost) return;
  m_notifier = std::make_unique<QSocketNotifier>(m_socket.get(), QSocketNotifier::Read);
  QObject::connect(m_notifier.get(), &QSocketNotifier::activated, m_notifier.get(),
                   [this] { readable(); });
}

void NetComDevice::readable() {
  m_dataSeen = false;
  const bool open = pump();
  ComEvents seen = m_dataSeen ? evRxChar : 0;
  if (!open) {
    m_notifier->setEnabled(false);
    seen |= evRLSD;  // as a lost carrier
  } else if (pollfd more{m_socket.get(), POLLIN, 0}; ::poll(&more, 1, 0) > 0) {
    // It read its fill and there is more: a flood is read at a bounded pace.
    m_notifier->setEnabled(false);
    m_rest.start(RestAfterFill);
  }
  if ((seen & m_events) != 0 || !open) m_deliver(seen & m_events, !open);
}

void NetComDevice::exchange(RemoteLineChange& change, Clock::time_point deadline) {
  post(change.commands());
  m_change = &change;
  // A change taken with its modem lines answered need not wait for its fence; any other waits
  // for it, so that no answer of this change is left to be taken for the next one's.
  waitFor(
      [&] {
        return m_lost != 0 ||
               (change.fenceOwed() ? change.verdict() == RemoteLineChange::Verdict::Taken : true);
      },
      deadline);
  m_change = nullptr;
  if (change.fenceOwed() && change.verdict() == RemoteLineChange::Verdict::Taken) ++m_queriesOwed;
}

void NetComDevice::applyLineSettings(const LineSettings& settings) {
  const bool opening = m_openDeadline.has_value();
  const Clock::time_point deadline = m_openDeadline.value_or(Clock::now() + Bound);
  m_openDeadline.reset();
  if (!speaksRfc2217()) return;
  if (const int error = RemoteLineChange::error(settings))
    throw EComPort(SetStateFailedError, error, "RFC 2217 cannot carry these line settings");
  // During the open, a connection that goes or a server that does not answer fails the open.
  const int failure = opening ? OpenFailedError : SetStateFailedError;
  const auto outOfStep = [&] {
    if (m_lost) throw EComPort(failure, m_lost);
    reset();
    lose(ETIMEDOUT);
    throw EComPort(failure, ETIMEDOUT);
  };
  // The answers owed to earlier queries come first, so that none is taken for this change's.
  if (!waitFor([this] { return m_lost != 0 || m_queriesOwed == 0; }, deadline) || m_lost)
    outOfStep();

  RemoteLineChange change(settings);
  exchange(change, deadline);
  if (m_lost) throw EComPort(failure, m_lost);
  switch (change.verdict()) {
    case RemoteLineChange::Verdict::Taken: m_taken = settings; return;
    case RemoteLineChange::Verdict::Waiting: outOfStep(); return;
    case RemoteLineChange::Verdict::Refused: break;
  }
  if (change.fenceOwed()) {
    reset();
    lose(ETIMEDOUT);
  } else if (m_taken) {
    // The server took the settings before the refused one: the port keeps the old ones.
    RemoteLineChange back(*m_taken);
    exchange(back, deadline);
    if (!m_lost && back.verdict() != RemoteLineChange::Verdict::Taken) {
      reset();
      lose(ETIMEDOUT);
    }
  }
  throw EComPort(SetStateFailedError, EINVAL);
}

int NetComDevice::write(std::string_view frame, const TimeoutSettings& timeouts) {
  pump();  // a loss seen while idle fails this frame at once
  if (m_lost) throw EComPort(WriteFailedError, m_lost);
  const Clock::time_point deadline =
      Clock::now() + writeBound(timeouts, frame.size()).value_or(Bound);
  if (speaksRfc2217()) {
    m_unsent += TelnetCodec::escaped(frame);
    // A timing mark behind the frame makes the server answer as soon as it has passed the frame
    // on, and the answer carries the acknowledgement of the frame: without it the server's
    // delayed ACK (up to 40 ms, once the connection carries answers both ways) could hold the
    // frame unacknowledged that long. The server's telnet layer answers it without touching the
    // device, so the frame is not held back either.
    if (m_codec.timingMarksOwed() < MaxTimingMarksOwed) m_codec.requestTimingMark();
  } else {
    m_unsent += frame;
  }
  const std::string wire = std::exchange(m_unsent, {});
  const auto timedOut = [this] {
    reset();
    lose(ETIMEDOUT);
    return EComPort(WriteFailedError, ETIMEDOUT);
  };
  const auto failed = [this](int error) {
    lose(error);
    return EComPort(WriteFailedError, m_lost);
  };
  const int fd = m_socket.get();
  for (std::size_t done = 0; done < wire.size();) {
    const ssize_t sent =
        ::send(fd, wire.data() + done, wire.size() - done, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (sent >= 0) {
      done += static_cast<std::size_t>(sent);
      continue;
    }
    if (errno == EINTR) continue;
    if (errno != EAGAIN) throw failed(errno);
    pollfd output{fd, POLLOUT, 0};
    const int ready = ::poll(&output, 1, remainingMs(deadline));
    if (ready == 0) throw timedOut();
    if (ready < 0 && errno != EINTR) throw failed(errno);
  }
  // Done once the server's computer has acknowledged every byte. Nothing tells of that: look
  // again after 50 µs, doubling up to 2 ms, and read what arrives meanwhile.
  auto step = std::chrono::microseconds(50);
  for (;;) {
    int queued = 0;
    if (ioctl(fd, SIOCOUTQ, &queued) != 0) throw failed(errno);
    if (queued == 0) return static_cast<int>(frame.size());
    const Clock::time_point now = Clock::now();
    if (now >= deadline) throw timedOut();
    const auto wait = std::min<Clock::duration>(step, deadline - now);
    const timespec pause{
        0, static_cast<long>(std::chrono::duration_cast<std::chrono::nanoseconds>(wait).count())};
    pollfd input{fd, POLLIN, 0};
    if (::ppoll(&input, 1, &pause, nullptr) > 0 && !pump())
      throw EComPort(WriteFailedError, m_lost);
    step = std::min(step * 2, std::chrono::microseconds(2000));
  }
}
