/*
 * Reduces repeated measurements to a median with its range, or to one percentile; both sort their
 * own copy of the values and throw when there are none.
 */
#include "Stats.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <stdexcept>

Summary summarise(std::vector<double> values) {
  if (values.empty()) throw std::runtime_error("no measurements");
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  const double median = n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
  return {median, values.front(), values.back()};
}

double percentile(std::vector<double> values, double p) {
  if (values.empty()) throw std::runtime_error("no measurements");
  std::sort(values.begin(), values.end());
  // Ranks count from 1: p = 90 of 12 values gives ceil(10.8) = 11, so values[10]; p = 0 is lifted
  // to rank 1.
  const auto rank = static_cast<std::size_t>(std::ceil(p / 100 * values.size()));
  return values[std::clamp<std::size_t>(rank, 1, values.size()) - 1];
}

std::string format(const Summary& s, int decimals) {
  char text[96];
  std::snprintf(text, sizeof text, "%.*f (%.*f–%.*f)", decimals, s.median, decimals, s.min,
                decimals, s.max);
  return text;
}
