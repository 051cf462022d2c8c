// Waiting cost: the CPU that the running panel uses with its port open, first idle, then while the
// far end sends a byte every millisecond that nobody reads. Counted from /proc/PID/stat (utime and
// stime, in clock ticks) and, finer, from the scheduler's run time of every thread.
#include "ChildProcess.h"
#include "PtyPair.h"
#include "Report.h"
#include "Stats.h"

#include <dirent.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {
using Clock = std::chrono::steady_clock;

struct CpuUse {
  double statSeconds = 0;   // utime + stime
  double schedSeconds = 0;  // sum over the threads of their run time
};

CpuUse cpuOf(int pid) {
  CpuUse use;
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  std::getline(stat, line);
  // The command name may hold blanks; the fields after it start with the state (field 3).
  std::istringstream fields(line.substr(line.rfind(')') + 2));
  std::string field;
  unsigned long long utime = 0, stime = 0;
  for (int n = 3; n <= 15 && fields >> field; ++n) {
    if (n == 14) utime = std::stoull(field);
    if (n == 15) stime = std::stoull(field);
  }
  use.statSeconds = static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
  const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
  if (DIR* dir = opendir(tasks.c_str())) {
    while (const dirent* entry = readdir(dir)) {
      if (entry->d_name[0] == '.') continue;
      std::ifstream schedstat(tasks + "/" + entry->d_name + "/schedstat");
      unsigned long long ns = 0;
      if (schedstat >> ns) use.schedSeconds += static_cast<double>(ns) / 1e9;
    }
    closedir(dir);
  }
  return use;
}

struct Phase {
  double statPercent = 0;
  double schedPercent = 0;
};

// CPU over the phase as a percentage of one core; during it, work() runs in this thread.
template <typename Work>
Phase measure(int pid, std::chrono::milliseconds length, Work work) {
  const CpuUse before = cpuOf(pid);
  const Clock::time_point t0 = Clock::now();
  work(t0 + length);
  const double wall = std::chrono::duration<double>(Clock::now() - t0).count();
  const CpuUse after = cpuOf(pid);
  return {100 * (after.statSeconds - before.statSeconds) / wall,
          100 * (after.schedSeconds - before.schedSeconds) / wall};
}
}  // namespace

int main(int argc, char** argv) try {
  const BenchOptions options = parseOptions(argc, argv);
  if (options.program.empty()) throw std::runtime_error("usage: bench_waiting --program KAMERA");
  const int runs = options.quick ? 1 : 3;
  const std::chrono::milliseconds length(options.quick ? 1000 : 10000);
  std::vector<double> idleStat, idleSched, busyStat, busySched;
  std::size_t offered = 0, taken = 0;
  for (int run = 0; run < runs; ++run) {
    PtyPair pty;
    ChildProcess panel({options.program}, {"QT_QPA_PLATFORM=offscreen", "LANG=C.UTF-8",
                                           "KAMERA_PORTS=COM1=" + pty.devicePath().toStdString()});
    if (pty.read(8, std::chrono::seconds(10)).size() != 8)
      throw std::runtime_error("the panel sent no start-up frame");
    std::this_thread::sleep_for(std::chrono::milliseconds(options.quick ? 300 : 1000));

    const Phase idle = measure(panel.pid(), length,
                               [](Clock::time_point end) { std::this_thread::sleep_until(end); });
    const Phase busy = measure(panel.pid(), length, [&](Clock::time_point end) {
      timespec next{};
      clock_gettime(CLOCK_MONOTONIC, &next);
      while (Clock::now() < end) {
        next.tv_nsec += 1'000'000;
        if (next.tv_nsec >= 1'000'000'000) {
          next.tv_nsec -= 1'000'000'000;
          ++next.tv_sec;
        }
        clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &next, nullptr);
        ++offered;
        if (::write(pty.farEnd(), "U", 1) == 1) ++taken;  // a full input queue refuses it
      }
    });
    if (!panel.running() || panel.wait(std::chrono::milliseconds(0)))
      throw std::runtime_error("the panel ended while waiting");
    idleStat.push_back(idle.statPercent);
    idleSched.push_back(idle.schedPercent);
    busyStat.push_back(busy.statPercent);
    busySched.push_back(busy.schedPercent);
  }
  const std::string over =
      "; " + std::to_string(runs) + " run(s) of " + std::to_string(length.count() / 1000) + " s";
  const Summary i = summarise(idleStat), b = summarise(busyStat);
  printRow("Waiting cost: idle, port open", "≤ 0.1 % of one core",
           format(i, 2) + " % (utime+stime), " + format(summarise(idleSched), 3) + " % (run time)" +
               over,
           i.median <= 0.1);
  char accepted[96];
  std::snprintf(accepted, sizeof accepted, "; %zu of %zu bytes taken by the device", taken,
                offered);
  printRow("Waiting cost: a byte a millisecond arriving, unread", "≤ 1 % of one core",
           format(b, 2) + " % (utime+stime), " + format(summarise(busySched), 3) + " % (run time)" +
               over + accepted,
           b.median <= 1);
  return 0;
} catch (const std::exception& e) {
  std::fprintf(stderr, "bench_waiting: %s\n", e.what());
  return 1;
}
