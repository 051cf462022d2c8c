// Start-up: from exec to the first frame at the far end of a pseudo-terminal and to the main
// window being mapped, and the peak resident memory; the panel beside a minimal Qt Widgets
// program that sends the same frame with bare termios and then shows a window of a few push
// buttons. Both run in the two conditions a desktop has: with a session bus (one of the
// benchmark's own) and with none.
#include "ChildProcess.h"
#include "PtyPair.h"
#include "Report.h"
#include "SessionBus.h"
#include "StartWatch.h"
#include "Stats.h"
#include "XvfbServer.h"

#include <chrono>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {
struct StartRun {
  double frameMs = 0;
  double mapMs = 0;
  double rssMiB = 0;
};

enum Variant { Panel, Reference };

struct Condition {
  const char* name;
  std::string busAddress;  // empty: no session bus at all
};

StartRun runOnce(StartWatch& watch, const std::string& display, const BenchOptions& options,
                 Variant variant, const Condition& condition) {
  PtyPair pty;
  const std::string device = pty.devicePath().toStdString();
  std::vector<std::string> argv{variant == Panel ? options.program : options.reference};
  std::vector<std::string> env{"DISPLAY=" + display, "QT_QPA_PLATFORM=xcb", "LANG=C.UTF-8"};
  if (!condition.busAddress.empty())
    env.push_back("DBUS_SESSION_BUS_ADDRESS=" + condition.busAddress);
  else if (variant == Panel)
    env.push_back("DBUS_SESSION_BUS_ADDRESS");  // none: the panel finds that out for itself
  else
    // The reference, like the panel, has no session bus launched for it: libdbus would start one
    // as the reference's window comes up.
    env.push_back("DBUS_SESSION_BUS_ADDRESS=disabled:");
  if (variant == Panel)
    env.push_back("KAMERA_PORTS=COM1=" + device);
  else
    argv.push_back(device);

  watch.forget();
  const auto t0 = StartWatch::Clock::now();
  ChildProcess child(argv, env);
  const StartWatch::Started started = watch.waitForStart(child, pty.farEnd());
  watch.requestClose(started.window);
  const auto exit = child.wait(std::chrono::seconds(10));
  if (!exit) throw std::runtime_error(argv.front() + " did not end when its window was closed");
  const auto ms = [t0](auto t) {
    return std::chrono::duration<double, std::milli>(t - t0).count();
  };
  return {ms(started.frameAt), ms(started.mappedAt),
          static_cast<double>(exit->usage.ru_maxrss) / 1024};
}

struct Figures {
  std::vector<double> frame, map, rss;
};
}  // namespace

int main(int argc, char** argv) try {
  const BenchOptions options = parseOptions(argc, argv);
  if (options.program.empty() || options.reference.empty())
    throw std::runtime_error("usage: bench_startup --program KAMERA --reference MINIMAL [--quick]");
  const XvfbServer server;
  const std::string display = server.display().toStdString();
  StartWatch watch(display);
  const SessionBus bus;
  const Condition conditions[] = {{"session bus running", bus.address().toStdString()},
                                  {"no session bus", ""}};
  constexpr Variant variants[] = {Panel, Reference};

  // One unmeasured start of each first, so that none pays alone for a cold file cache.
  for (const Condition& c : conditions)
    for (const Variant v : variants) runOnce(watch, display, options, v, c);
  const int runs = options.quick ? 2 : 30;
  Figures figures[2][2];  // [condition][variant]
  for (int i = 0; i < runs; ++i) {
    for (int c = 0; c < 2; ++c) {
      for (const Variant v : variants) {
        const StartRun r = runOnce(watch, display, options, v, conditions[c]);
        figures[c][v].frame.push_back(r.frameMs);
        figures[c][v].map.push_back(r.mapMs);
        figures[c][v].rss.push_back(r.rssMiB);
      }
    }
  }
  for (int c = 0; c < 2; ++c) {
    const std::string when = std::string(", ") + conditions[c].name;
    struct Goal {
      const char* what;
      std::vector<double> Figures::*times;
      double ratio;
    };
    for (const Goal& goal : {Goal{"first frame at the far end", &Figures::frame, 1.15},
                             Goal{"main window mapped", &Figures::map, 1.2}}) {
      const std::vector<double>& panel = figures[c][Panel].*goal.times;
      const std::vector<double>& reference = figures[c][Reference].*goal.times;
      // Each panel start against the reference start right after it, so that the load of a
      // shared machine, which drifts, weighs on both alike.
      std::vector<double> ratios;
      for (std::size_t i = 0; i < panel.size(); ++i) ratios.push_back(panel[i] / reference[i]);
      const Summary p = summarise(panel), r = summarise(reference), q = summarise(ratios);
      char goalText[48];
      std::snprintf(goalText, sizeof goalText, "≤ %.2f × reference", goal.ratio);
      printRow(std::string("Start-up: exec to ") + goal.what + when, goalText,
               "panel " + format(p) + " ms, reference " + format(r) + " ms; ratio run by run " +
                   format(q, 2),
               q.median <= goal.ratio);
    }
    const Summary p = summarise(figures[c][Panel].rss), r = summarise(figures[c][Reference].rss);
    char extra[32];
    std::snprintf(extra, sizeof extra, "; %+.1f MiB", p.median - r.median);
    printRow("Start-up: peak resident memory (ru_maxrss)" + when, "≤ reference + 6 MiB",
             "panel " + format(p) + " MiB, reference " + format(r) + " MiB" + extra,
             p.median - r.median <= 6);
  }
  return 0;
} catch (const std::exception& e) {
  std::fprintf(stderr, "bench_startup: %s\n", e.what());
  return 1;
}
