/*
 * Adds position and width itself, since QRect::right() is one less than that sum, and passes the
 * chosen corner through withinArea() last.
 */
#include "BesidePlace.h"

#include "ScreenPlacement.h"

QPoint besidePlace(QRect area, QSize frame, QRect other) {
  const int right = other.x() + other.width() + WindowGap;
  const int left = other.x() - WindowGap - frame.width();
  int x = area.x() + area.width() - frame.width();
  if (right + frame.width() <= area.x() + area.width())
    x = right;
  else if (left >= area.x())
    x = left;
  return withinArea(QRect(QPoint(x, other.y()), frame), area);
}
