#include "ScreenPlacement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace {
// The start of a span of the given length within [areaStart, areaStart + areaLength): the end
// first, then the start, so that an overlong span starts where the area does.
int WithinSpan(int start, int length, int areaStart, int areaLength) {
  return std::max(std::min(start, areaStart + areaLength - length), areaStart);
}
}  // namespace

QPoint WithinArea(QRect frame, QRect area) {
  return {WithinSpan(frame.x(), frame.width(), area.x(), area.width()),
          WithinSpan(frame.y(), frame.height(), area.y(), area.height())};
}

QRect AvailableAreaAt(const QWidget& window, QPoint point) {
  const QScreen* screen = QGuiApplication::screenAt(point);
  if (!screen) screen = window.screen();
  return screen ? screen->availableGeometry() : QRect();
}

void KeepOnScreen(QWidget& window) {
  const QRect frame = window.frameGeometry();
  const QRect area = AvailableAreaAt(window, frame.topLeft());
  if (area.isEmpty()) return;
  const QPoint placed = WithinArea(frame, area);
  if (placed != frame.topLeft()) window.move(placed);
}
