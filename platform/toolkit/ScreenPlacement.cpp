#include "ScreenPlacement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace {
// The start of a span of the given length within [areaStart, areaStart + areaLength): the end
// first, then the start, so that an overlong span starts where the area does.
int withinSpan(int start, int length, int areaStart, int areaLength) {
  return std::max(std::min(start, areaStart + areaLength - length), areaStart);
}
}  // namespace

QPoint withinArea(QRect frame, QRect area) {
  return {withinSpan(frame.x(), frame.width(), area.x(), area.width()),
          withinSpan(frame.y(), frame.height(), area.y(), area.height())};
}

QRect availableAreaAt(const QWidget& window, QPoint point) {
  const QScreen* screen = QGuiApplication::screenAt(point);
  if (!screen) screen = window.screen();
  return screen ? screen->availableGeometry() : QRect();
}

void keepOnScreen(QWidget& window) {
  const QRect frame = window.frameGeometry();
  const QRect area = availableAreaAt(window, frame.topLeft());
  if (area.isEmpty()) return;
  const QPoint placed = withinArea(frame, area);
  if (placed != frame.topLeft()) window.move(placed);
}
