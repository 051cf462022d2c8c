/*
 * Command line and output shared by the benchmarks: parseOptions() throws on an argument it
 * doesn't know, and printRow() writes one Markdown table row.
 */
#include "Report.h"

#include <cstdio>
#include <cstring>
#include <stdexcept>

BenchOptions parseOptions(int argc, char** argv) {
  BenchOptions options;
  for (int i = 1; i < argc; ++i) {
    // Moves i on to the value, so the loop skips it: with "--program" at 1, the value is taken
    // from 2 and parsing resumes at 3.
    const auto value = [&] {
      if (i + 1 >= argc) throw std::runtime_error(std::string(argv[i]) + " needs a value");
      return std::string(argv[++i]);
    };
    if (std::strcmp(argv[i], "--quick") == 0)
      options.quick = true;
    else if (std::strcmp(argv[i], "--program") == 0)
      options.program = value();
    else if (std::strcmp(argv[i], "--reference") == 0)
      options.reference = value();
    else
      throw std::runtime_error(std::string("unknown argument ") + argv[i]);
  }
  return options;
}

void printRow(const std::string& what, const std::string& goal, const std::string& measured,
              std::optional<bool> met) {
  std::printf("| %s | %s | %s | %s |\n", what.c_str(), goal.c_str(), measured.c_str(),
              !met   ? "—"
              : *met ? "met"
                     : "MISSED");
  // Piped output is fully buffered; flushing hands each row over at once.
  std::fflush(stdout);
}
