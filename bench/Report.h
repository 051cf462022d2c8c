#pragma once

#include <optional>
#include <string>

// What every benchmark takes on its command line.
struct BenchOptions {
  bool quick = false;     // few repetitions, only to show that the benchmark works
  std::string program;    // the panel's binary, for the benchmarks that start it
  std::string reference;  // the minimal Qt program, for the start-up comparison
};

BenchOptions parseOptions(int argc, char** argv);

// One line of the results table: what is measured, the goal, the figure and whether it was met.
// The runner collects these lines from every benchmark into one table. Without a goal, met is
// left empty.
void printRow(const std::string& what, const std::string& goal, const std::string& measured,
              std::optional<bool> met);
