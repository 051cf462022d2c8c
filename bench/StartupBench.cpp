// Start-up: from exec to the first frame at the far end of a pseudo-terminal and to the main
// window being mapped, and the peak resident memory; the panel beside a minimal Qt Widgets
// program that opens the same kind of port, sends eight bytes before show() and shows one window.
#include <chrono>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "PtyPair.h"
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

// What is started: the panel, or the minimal program with or without a line of text.
enum Variant { Panel, Minimal, MinimalWithText };

StartRun RunOnce(StartWatch& watch, const std::string& display, const BenchOptions& options,
                 Variant variant) {
  PtyPair pty;
  const std::string device = pty.DevicePath().toStdString();
  std::vector<std::string> argv{variant == Panel ? options.program : options.reference};
  std::vector<std::string> env{"DISPLAY=" + display, "QT_QPA_PLATFORM=xcb", "LANG=C.UTF-8"};
  if (variant == Panel)
    env.push_back("KAMERA_PORTS=COM1=" + device);
  else
    argv.push_back(device);
  if (variant == MinimalWithText) argv.push_back("--text");

  watch.Forget();
  const auto t0 = StartWatch::Clock::now();
  ChildProcess child(argv, env);
  const StartWatch::Started started = watch.WaitForStart(child, pty.FarEnd());
  watch.RequestClose(started.window);
  const auto exit = child.Wait(std::chrono::seconds(10));
  if (!exit) throw std::runtime_error(argv.front() + " did not end when its window was closed");
  const auto ms = [t0](auto t) {
    return std::chrono::duration<double, std::milli>(t - t0).count();
  };
  return {ms(started.frameAt), ms(started.mappedAt),
          static_cast<double>(exit->usage.ru_maxrss) / 1024};
}

std::string Ratio(double panel, double reference) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", panel / reference);
  return text;
}
}  // namespace

int main(int argc, char** argv) try {
  const BenchOptions options = ParseOptions(argc, argv);
  if (options.program.empty() || options.reference.empty())
    throw std::runtime_error("usage: bench_startup --program KAMERA --reference MINIMAL [--quick]");
  const XvfbServer server;
  const std::string display = server.Display().toStdString();
  StartWatch watch(display);

  constexpr Variant variants[] = {Panel, Minimal, MinimalWithText};
  // One unmeasured start of each first, so that none pays alone for a cold file cache.
  for (const Variant v : variants) RunOnce(watch, display, options, v);
  const int runs = options.quick ? 2 : 15;
  std::vector<double> frame[3], map[3], rss[3];
  for (int i = 0; i < runs; ++i) {
    for (const Variant v : variants) {
      const StartRun r = RunOnce(watch, display, options, v);
      frame[v].push_back(r.frameMs);
      map[v].push_back(r.mapMs);
      rss[v].push_back(r.rssMiB);
    }
  }
  const std::pair<const char*, std::vector<double>*> times[] = {
      {"Start-up: exec to first frame at the far end", frame},
      {"Start-up: exec to main window mapped", map}};
  for (const auto& [what, values] : times) {
    const Summary p = Summarise(values[Panel]), m = Summarise(values[Minimal]);
    PrintRow(what, "≤ 1.3 × minimal Qt program",
             "panel " + Format(p) + " ms, minimal " + Format(m) + " ms; ratio " +
                 Ratio(p.median, m.median),
             p.median <= 1.3 * m.median);
  }
  const Summary p = Summarise(rss[Panel]), m = Summarise(rss[Minimal]);
  char extra[32];
  std::snprintf(extra, sizeof extra, "; %+.1f MiB", p.median - m.median);
  PrintRow("Start-up: peak resident memory (ru_maxrss)", "≤ minimal Qt program + 12 MiB",
           "panel " + Format(p) + " MiB, minimal " + Format(m) + " MiB" + extra,
           p.median - m.median <= 12);
  // The minimal window shows no text and so never loads the fonts; the same program with one
  // line of text tells how much of the difference that is.
  const Summary tf = Summarise(frame[MinimalWithText]), tm = Summarise(map[MinimalWithText]);
  PrintRow("Start-up, for comparison: minimal program showing one line of text", "none set",
           "first frame " + Format(tf) + " ms, mapped " + Format(tm) + " ms; panel's ratios " +
               Ratio(Summarise(frame[Panel]).median, tf.median) + ", " +
               Ratio(Summarise(map[Panel]).median, tm.median),
           std::nullopt);
  return 0;
} catch (const std::exception& e) {
  std::fprintf(stderr, "bench_startup: %s\n", e.what());
  return 1;
}
