#pragma once

#include <string>
#include <vector>

// Median with the range of a set of repeated measurements.
struct Summary {
  double median = 0;
  double min = 0;
  double max = 0;
};

Summary summarise(std::vector<double> values);
// The p-th percentile (0 to 100) by the nearest-rank rule.
double percentile(std::vector<double> values, double p);

// "12.3 (11.9–13.0)": the median and, in brackets, the smallest and largest of the runs.
std::string format(const Summary& s, int decimals = 1);
