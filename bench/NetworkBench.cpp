// Click to frame through ser2net: a click on "Oświetlenie 1", timed from handing the release over
// to the eighth byte's arrival at the pseudo-terminal behind ser2net on loopback, against a
// minimal client: a plain push button in the same process whose click writes the same frame
// (0xFF doubled, as telnet wants) in one send on a socket of its own to the same ser2net, and
// nothing else. The same send without a button, timed from just before it, shows what Qt's event
// delivery costs either. A thread of its own stamps each frame as it arrives, so that what is
// measured is the way to the device, not the panel's wait for the acknowledgement that follows it.
// The three take turns with the one client ser2net admits.
#include "ComPort.h"
#include "FileDescriptor.h"
#include "InProcessPanel.h"
#include "Report.h"
#include "Stats.h"
#include "Unit1.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QMouseEvent>
#include <QPushButton>
#include <QWidget>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {
using Clock = std::chrono::steady_clock;

double microseconds(Clock::duration time) {
  return std::chrono::duration<double, std::micro>(time).count();
}

void click(QWidget* button, QEvent::Type type) {
  const QPointF centre = QRectF(button->rect()).center();
  QMouseEvent event(type, centre, button->mapToGlobal(centre), Qt::LeftButton,
                    type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                    Qt::NoModifier);
  QApplication::sendEvent(button, &event);
}

// Stamps every eighth byte that arrives at the pseudo-terminal's far end, on a thread of its own.
class FrameArrivals {
public:
  explicit FrameArrivals(PtyPair& pty) : m_fd(pty.farEnd()), m_thread([this] { run(); }) {}
  ~FrameArrivals() {
    m_stop = true;
    m_thread.join();
  }
  FrameArrivals(const FrameArrivals&) = delete;
  FrameArrivals& operator=(const FrameArrivals&) = delete;

  std::size_t count() {
    const std::lock_guard lock(m_mutex);
    return m_frames.size();
  }
  // The arrival of frame number n (from 0), waiting up to two seconds for it.
  Clock::time_point frame(std::size_t n) {
    std::unique_lock lock(m_mutex);
    if (!m_arrived.wait_for(lock, std::chrono::seconds(2), [&] { return m_frames.size() > n; }))
      throw std::runtime_error("no frame at the far end");
    return m_frames[n];
  }

private:
  void run() {
    std::size_t bytes = 0;
    char buffer[256];
    while (!m_stop) {
      pollfd input{m_fd, POLLIN, 0};
      if (::poll(&input, 1, 50) <= 0) continue;
      const ssize_t got = ::read(m_fd, buffer, sizeof buffer);
      if (got <= 0) continue;
      const Clock::time_point now = Clock::now();
      const std::lock_guard lock(m_mutex);
      for (bytes += static_cast<std::size_t>(got); m_frames.size() < bytes / 8;)
        m_frames.push_back(now);
      m_arrived.notify_all();
    }
  }

  int m_fd;
  std::atomic<bool> m_stop{false};
  std::mutex m_mutex;
  std::condition_variable m_arrived;
  std::vector<Clock::time_point> m_frames;
  std::thread m_thread;  // last: it starts once the rest is there
};

// The panel's clicks: the release sends.
std::vector<double> panelClicks(QWidget* light, FrameArrivals& arrivals, int count) {
  std::vector<double> times;
  for (int i = 0; i < count; ++i) {
    click(light, QEvent::MouseButtonPress);
    QApplication::processEvents();
    const std::size_t frame = arrivals.count();
    const Clock::time_point t0 = Clock::now();
    click(light, QEvent::MouseButtonRelease);
    times.push_back(microseconds(arrivals.frame(frame) - t0));
    QApplication::processEvents();  // the repaint that the click asked for, untimed
  }
  return times;
}

// Reads what has come on the socket and drops it; false once the server has hung up.
bool discardInput(int fd) {
  char buffer[4096];
  for (;;) {
    const ssize_t got = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
    if (got == 0) return false;
    if (got < 0) return true;  // EAGAIN: nothing more for now
  }
}

// A connection to ser2net, its greeting read. ser2net lets go of its last client a moment after
// that one has gone, and hangs up on a new one meanwhile: this connects again while it does, for
// up to a second.
FileDescriptor connectTo(std::uint16_t port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  for (const QDeadlineTimer deadline(1000);;) {
    FileDescriptor socket(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    const int one = 1;
    setsockopt(socket.get(), IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    if (::connect(socket.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
      throw std::runtime_error("the minimal client cannot connect");
    pollfd greeting{socket.get(), POLLIN, 0};
    ::poll(&greeting, 1, 1000);
    if (discardInput(socket.get())) return socket;
    if (deadline.hasExpired()) throw std::runtime_error("ser2net keeps hanging up");
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

// The minimal client: one connection, and a button whose click sends the next frame, escaped;
// without the button, the sends alone.
std::vector<double> minimalClient(std::uint16_t port, FrameArrivals& arrivals, int count,
                                  bool withButton) {
  const FileDescriptor socket = connectTo(port);
  const int fd = socket.get();
  QPushButton button(QStringLiteral("Oświetlenie 1"));
  bool on = false;
  bool sent = true;
  const auto send = [&] {
    on = !on;
    const std::string wire = on ? std::string("\0\0\0\0\0\0\0\xFF\xFF", 9) : std::string(8, '\0');
    sent = ::send(fd, wire.data(), wire.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(wire.size());
  };
  QObject::connect(&button, &QPushButton::clicked, send);
  if (withButton) button.show();
  QApplication::processEvents();
  std::vector<double> times;
  for (int i = 0; i < count && sent; ++i) {
    if (withButton) click(&button, QEvent::MouseButtonPress);
    QApplication::processEvents();
    const std::size_t frame = arrivals.count();
    const Clock::time_point t0 = Clock::now();
    if (withButton)
      click(&button, QEvent::MouseButtonRelease);
    else
      send();
    times.push_back(microseconds(arrivals.frame(frame) - t0));
    QApplication::processEvents();
    discardInput(fd);  // a hang-up shows as a failed send
  }
  if (!sent) throw std::runtime_error("the minimal client's send failed");
  return times;
}

}  // namespace

int main(int argc, char** argv) try {
  const BenchOptions options = parseOptions(argc, argv);
  InProcessPanel panel(argc, argv, InProcessPanel::Line::ThroughSer2net);
  QWidget* light = panel.control("KKl1");
  TComPort& port = *Form1->ComPort;
  const int runs = options.quick ? 1 : 5;
  const int clicks = options.quick ? 50 : 1000;
  struct Figures {
    std::vector<double> p50, p99;
    void add(const std::vector<double>& times) {
      p50.push_back(percentile(times, 50));
      p99.push_back(percentile(times, 99));
    }
  } panelFigures, clientFigures, sendFigures;
  FrameArrivals arrivals(panel.pty());
  for (int run = 0; run < runs; ++run) {
    panelFigures.add(panelClicks(light, arrivals, clicks));
    port.close();
    clientFigures.add(minimalClient(panel.server()->port(), arrivals, clicks, true));
    sendFigures.add(minimalClient(panel.server()->port(), arrivals, clicks, false));
    // ser2net lets go of the minimal client a moment after it has gone.
    for (const QDeadlineTimer deadline(1000); !port.Connected();) {
      try {
        port.open();
      } catch (const std::exception&) {
        if (deadline.hasExpired()) throw;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        QApplication::processEvents();
      }
    }
  }
  const Summary p50 = summarise(panelFigures.p50), p99 = summarise(panelFigures.p99);
  const Summary c50 = summarise(clientFigures.p50), c99 = summarise(clientFigures.p99);
  const Summary s50 = summarise(sendFigures.p50), s99 = summarise(sendFigures.p99);
  const std::string of = " µs; " + std::to_string(runs) + " run(s) of " + std::to_string(clicks);
  printRow("Click to frame through ser2net (rfc2217), against a minimal client",
           "p50 and p99 ≤ 1.1× the minimal client's",
           "panel p50 " + format(p50) + ", p99 " + format(p99) + "; minimal client p50 " +
               format(c50) + ", p99 " + format(c99) + of + " clicks",
           p50.median <= 1.1 * c50.median && p99.median <= 1.1 * c99.median);
  printRow("Frame through ser2net: a bare send, no event delivery", "",
           "p50 " + format(s50) + ", p99 " + format(s99) + of + " sends", std::nullopt);
  return 0;
} catch (const std::exception& e) {
  std::fprintf(stderr, "bench_network: %s\n", e.what());
  return 1;
}
