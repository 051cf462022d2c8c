// Frame capacity: SendFrame as fast as it goes against a far end that reads everything, beside
// a bare loop of an 8-byte write and tcdrain on the same pseudo-terminal, runs interleaved.
#include "InProcessPanel.h"
#include "Report.h"
#include "Stats.h"
#include "Unit1.h"

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <functional>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {
using Clock = std::chrono::steady_clock;

// Reads the far end on a thread of its own for as long as it lives, counting the bytes.
class FarEndReader {
public:
  explicit FarEndReader(int fd) : m_thread([this, fd](std::stop_token stop) { run(fd, stop); }) {}

  std::size_t bytes() const { return m_bytes.load(); }

  // Waits until the count reaches n; false if it does not within a second.
  bool waitFor(std::size_t n) const {
    const auto deadline = Clock::now() + std::chrono::seconds(1);
    while (m_bytes.load() < n)
      if (Clock::now() > deadline) return false;
    return m_bytes.load() == n;
  }

private:
  void run(int fd, const std::stop_token& stop) {
    char buffer[4096];
    while (!stop.stop_requested()) {
      pollfd p{fd, POLLIN, 0};
      if (::poll(&p, 1, 20) <= 0) continue;
      const ssize_t r = ::read(fd, buffer, sizeof buffer);
      if (r > 0) m_bytes += static_cast<std::size_t>(r);
    }
  }

  std::atomic<std::size_t> m_bytes{0};
  std::jthread m_thread;
};

// Frames a second that send() manages within the given time; every byte must reach the far end.
double rate(const std::function<void()>& send, std::chrono::milliseconds length,
            const FarEndReader& reader) {
  const std::size_t before = reader.bytes();
  std::size_t frames = 0;
  const Clock::time_point t0 = Clock::now();
  Clock::time_point now = t0;
  for (; now - t0 < length; now = Clock::now()) {
    send();
    ++frames;
  }
  if (!reader.waitFor(before + 8 * frames))
    throw std::runtime_error("the far end did not get every frame whole");
  return static_cast<double>(frames) / std::chrono::duration<double>(now - t0).count();
}

// One frame written whole on a non-blocking descriptor, waiting only while the queue is full, as
// the panel writes, then drained.
void writeAndDrain(int fd, const char (&frame)[8]) {
  for (std::size_t done = 0; done < sizeof frame;) {
    const ssize_t n = ::write(fd, frame + done, sizeof frame - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
    } else if (n < 0 && errno == EAGAIN) {
      pollfd p{fd, POLLOUT, 0};
      ::poll(&p, 1, -1);
    } else if (n < 0 && errno != EINTR) {
      throw std::runtime_error("write failed");
    }
  }
  ::tcdrain(fd);
}
}  // namespace

int main(int argc, char** argv) try {
  const BenchOptions options = parseOptions(argc, argv);
  InProcessPanel panel(argc, argv);
  // The same terminal through the pair's own descriptor, opened before the panel took the device
  // for exclusive use, which keeps out a second open by any user but root.
  const int bare = panel.pty().device();
  const char zeros[8] = {};
  const auto bareSend = [bare, &zeros] { writeAndDrain(bare, zeros); };
  FarEndReader reader(panel.pty().farEnd());
  const int runs = options.quick ? 1 : 7;
  const std::chrono::milliseconds length(options.quick ? 100 : 1000);
  std::vector<double> panelRates, bareRates;
  for (int run = 0; run < runs; ++run) {
    panelRates.push_back(rate(SendFrame, length, reader));
    bareRates.push_back(rate(bareSend, length, reader));
  }
  const Summary p = summarise(panelRates), b = summarise(bareRates);
  char ratio[48];
  std::snprintf(ratio, sizeof ratio, "; ratio %.2f", p.median / b.median);
  printRow("Frame capacity: SendFrame against a reading far end", "≥ 0.5 × bare write+tcdrain",
           "SendFrame " + format(p, 0) + " frames/s, bare " + format(b, 0) + " frames/s" + ratio,
           p.median >= 0.5 * b.median);
  return 0;
} catch (const std::exception& e) {
  std::fprintf(stderr, "bench_capacity: %s\n", e.what());
  return 1;
}
