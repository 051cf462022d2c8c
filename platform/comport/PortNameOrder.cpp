/*
 * Sorts before std::unique, which drops only neighbours; the stable sort keeps equal names as
 * given, so the first spelling survives.
 */
#include "PortNameOrder.h"

#include <algorithm>

QStringList inPortNameOrder(QStringList names) {
  std::stable_sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
    return a.compare(b, Qt::CaseInsensitive) < 0;
  });
  const auto same = [](const QString& a, const QString& b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
  };
  names.erase(std::unique(names.begin(), names.end(), same), names.end());
  return names;
}
