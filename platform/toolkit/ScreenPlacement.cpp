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

QPoint keptOnScreen(const QWidget& window, QRect frame) {
  const QRect area = availableAreaAt(window, frame.topLeft());
  return area.isEmpty() ? frame.topLeft() : withinArea(frame, area);
}

QPoint centredOnScreen(const QWidget& window, QRect frame) {
  const QRect area = availableAreaAt(window, frame.center());
  if (area.isEmpty()) return frame.topLeft();
  frame.moveCenter(area.center());
  return withinArea(frame, area);
}
