// Start-up: from exec to the first frame at the far end of a pseudo-terminal and to the main
// window being mapped, and the peak resident memory; the panel beside a minimal Qt Widgets
// program that opens the same kind of port, sends eight bytes before show() and shows one window.
#include <chrono>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "PseudoTerminal.h"
#include "Report.h"
#include "StartWatch.h"
#include "Stats.h"
#include "XvfbServer.h"

namespace {
struct StartRun {
  double frameMs = 0;
  double mapMs = 0;
  double rssMiB = 0;
};

StartRun RunOnce(StartWatch& watch, const std::string& display, const std::string& program,
                 bool panel) {
  PseudoTerminal pty;
  std::vector<std::string> argv{program};
  std::vector<std::string> env{"DISPLAY=" + display, "QT_QPA_PLATFORM=xcb", "LANG=C.UTF-8"};
  if (panel) env.push_back("KAMERA_PORTS=COM1=" + pty.DevicePath());
  else argv.push_back(pty.DevicePath());

  watch.Forget();
  const auto t0 = StartWatch::Clock::now();
  ChildProcess child(argv, env);
  const StartWatch::Started started = watch.WaitForStart(child, pty);
  watch.RequestClose(started.window);
  const auto exit = child.Wait(std::chrono::seconds(10));
  if (!exit) throw std::runtime_error(program + " did not end when its window was closed");
  const auto ms = [t0](auto t) { return std::chrono::duration<double, std::milli>(t - t0).count(); };
  return {ms(started.frameAt), ms(started.mappedAt),
          static_cast<double>(exit->usage.ru_maxrss) / 1024};
}

std::string Pair(const Summary& panel, const Summary& reference, const char* unit) {
  return "panel " + Format(panel) + " " + unit + ", minimal " + Format(reference) + " " + unit;
}
}  // namespace

int main(int argc, char** argv) try {
  const BenchOptions options = ParseOptions(argc, argv);
  if (options.program.empty() || options.reference.empty())
    throw std::runtime_error("usage: bench_startup --program KAMERA --reference MINIMAL [--quick]");
  XvfbServer server;
  StartWatch watch(server.Display());

  // One unmeasured start of each first, so that neither pays alone for a cold file cache.
  RunOnce(watch, server.Display(), options.program, true);
  RunOnce(watch, server.Display(), options.reference, false);
  const int runs = options.quick ? 2 : 15;
  std::vector<double> frame[2], map[2], rss[2];  // [0] minimal, [1] panel
  for (int i = 0; i < runs; ++i) {
    for (const bool panel : {true, false}) {
      const StartRun r =
          RunOnce(watch, server.Display(), panel ? options.program : options.reference, panel);
      frame[panel].push_back(r.frameMs);
      map[panel].push_back(r.mapMs);
      rss[panel].push_back(r.rssMiB);
    }
  }
  char extra[64];
  const std::pair<const char*, std::vector<double>*> times[] = {
      {"Start-up: exec to first frame at the far end", frame},
      {"Start-up: exec to main window mapped", map}};
  for (const auto& [what, values] : times) {
    const Summary p = Summarise(values[1]), m = Summarise(values[0]);
    std::snprintf(extra, sizeof extra, "; ratio %.2f", p.median / m.median);
    PrintRow(what, "≤ 1.3 × minimal Qt program", Pair(p, m, "ms") + extra,
             p.median <= 1.3 * m.median);
  }
  const Summary p = Summarise(rss[1]), m = Summarise(rss[0]);
  std::snprintf(extra, sizeof extra, "; %+.1f MiB", p.median - m.median);
  PrintRow("Start-up: peak resident memory (ru_maxrss)", "≤ minimal Qt program + 12 MiB",
           Pair(p, m, "MiB") + extra, p.median - m.median <= 12);
  return 0;
} catch (const std::exception& e) {
  std::fprintf(stderr, "bench_startup: %s\n", e.what());
  return 1;
}
