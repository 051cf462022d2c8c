// Shutdown: a real click on "Koniec" (xdotool under Xvfb), timed to the end of the process and to
// the port being taken again by another process with an exclusive TComPort open. The times run
// from starting xdotool; its own delay, from its start to the server handing its button release
// to a window, is measured on a window of the benchmark's own in the same runs.
// Qt's headers before Xlib's, whose macros (None, Bool, ...) they cannot take.
#include "ChildProcess.h"
#include "PortReopener.h"
#include "PtyPair.h"
#include "Report.h"
#include "StartWatch.h"
#include "Stats.h"
#include "XvfbServer.h"

#include <X11/Xlib.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <optional>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {
using Clock = StartWatch::Clock;

// Where "Koniec" lies in the main window's client area, as laid out.
constexpr int KoniecX = 136 + 73 / 2;
constexpr int KoniecY = 272 + 25 / 2;

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

void xdotool(const std::string& display, std::vector<std::string> args) {
  args.insert(args.begin(), "/usr/bin/xdotool");
  ChildProcess xdotool(args, {"DISPLAY=" + display});
  const auto exit = xdotool.wait(std::chrono::seconds(10));
  if (!exit || !WIFEXITED(exit->status) || WEXITSTATUS(exit->status) != 0)
    throw std::runtime_error("xdotool failed");
}

// A window of the benchmark's own that tells when a click's button release reaches it.
class ClickTarget {
public:
  explicit ClickTarget(Display* x) : m_x(x) {
    m_window = XCreateSimpleWindow(x, DefaultRootWindow(x), 0, 0, 100, 100, 0, 0, 0);
    XSelectInput(x, m_window, ButtonPressMask | ButtonReleaseMask);
    XMapWindow(x, m_window);
    XSync(x, False);
  }
  ~ClickTarget() { XDestroyWindow(m_x, m_window); }

  // From starting `xdotool click 1` over the window to its release arriving.
  double clickDelayMs(const std::string& display) {
    xdotool(display, {"mousemove", "--sync", "50", "50"});
    XSync(m_x, False);
    while (XPending(m_x)) {
      XEvent stale;
      XNextEvent(m_x, &stale);
    }
    const Clock::time_point t0 = Clock::now();
    ChildProcess click({"/usr/bin/xdotool", "click", "1"}, {"DISPLAY=" + display});
    const Clock::time_point deadline = t0 + std::chrono::seconds(10);
    for (;;) {
      while (XPending(m_x)) {
        XEvent event;
        XNextEvent(m_x, &event);
        if (event.type == ButtonRelease && event.xbutton.window == m_window) {
          const Clock::time_point at = Clock::now();
          click.wait(std::chrono::seconds(10));
          return ms(at - t0);
        }
      }
      if (Clock::now() > deadline) throw std::runtime_error("the test click never arrived");
      pollfd p{ConnectionNumber(m_x), POLLIN, 0};
      ::poll(&p, 1, 100);
    }
  }

private:
  Display* m_x;
  Window m_window = 0;
};

struct ShutdownRun {
  double clickDelayMs = 0;
  double exitMs = 0;
  double reopenMs = 0;
};

ShutdownRun runOnce(StartWatch& watch, ClickTarget& target, const std::string& display,
                    const std::string& program) {
  const double clickDelay = target.clickDelayMs(display);
  PtyPair pty;
  const std::string device = pty.devicePath().toStdString();
  watch.forget();
  ChildProcess panel({program}, {"DISPLAY=" + display, "QT_QPA_PLATFORM=xcb", "LANG=C.UTF-8",
                                 "KAMERA_PORTS=COM1=" + device});
  const StartWatch::Started started = watch.waitForStart(panel, pty.farEnd());
  Display* x = watch.connection();
  int left = 0, top = 0;
  Window child = 0;
  XTranslateCoordinates(x, started.window, DefaultRootWindow(x), 0, 0, &left, &top, &child);
  std::this_thread::sleep_for(std::chrono::milliseconds(200));  // painted and settled
  xdotool(display,
          {"mousemove", "--sync", std::to_string(left + KoniecX), std::to_string(top + KoniecY)});
  std::this_thread::sleep_for(std::chrono::milliseconds(50));

  PortReopener reopener(device);
  const Clock::time_point t0 = Clock::now();
  ChildProcess click({"/usr/bin/xdotool", "click", "1"}, {"DISPLAY=" + display});
  const auto exit = panel.wait(std::chrono::seconds(10));
  const Clock::time_point exitAt = Clock::now();
  if (!exit) throw std::runtime_error("the panel did not end on \"Koniec\"");
  if (!WIFEXITED(exit->status) || WEXITSTATUS(exit->status) != 0)
    throw std::runtime_error("the panel ended with a failure status");
  const auto openedAt = reopener.openedAt();
  if (!openedAt) throw std::runtime_error("the port could not be opened after the panel ended");
  if (!pty.read(1, std::chrono::milliseconds(0)).isEmpty())
    throw std::runtime_error("the panel sent something on its way out");
  return {clickDelay, ms(exitAt - t0), ms(*openedAt - t0)};
}
}  // namespace

int main(int argc, char** argv) try {
  const BenchOptions options = parseOptions(argc, argv);
  if (options.program.empty()) throw std::runtime_error("usage: bench_shutdown --program KAMERA");
  const XvfbServer server;
  const std::string display = server.display().toStdString();
  StartWatch watch(display);
  ClickTarget target(watch.connection());
  const int runs = options.quick ? 1 : 9;
  std::vector<double> delays, exits, reopens;
  for (int run = 0; run < runs; ++run) {
    const ShutdownRun r = runOnce(watch, target, display, options.program);
    delays.push_back(r.clickDelayMs);
    exits.push_back(r.exitMs);
    reopens.push_back(r.reopenMs);
  }
  const Summary delay = summarise(delays);
  const auto measured = [&](const std::vector<double>& times) {
    const Summary s = summarise(times);
    char net[48];
    std::snprintf(net, sizeof net, "%.1f ms", s.median - delay.median);
    return std::string(net) + " after the click; " + format(s) + " ms from starting xdotool, " +
           format(delay) + " ms of it xdotool's own; " + std::to_string(runs) + " run(s)";
  };
  printRow("Shutdown: click on \"Koniec\" to process exit", "none set", measured(exits),
           std::nullopt);
  printRow("Shutdown: click on \"Koniec\" to the port opened again (exclusive TComPort open)",
           "none set", measured(reopens), std::nullopt);
  return 0;
} catch (const std::exception& e) {
  std::fprintf(stderr, "bench_shutdown: %s\n", e.what());
  return 1;
}
