#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

// Pixels between a window and the one it is placed beside.
inline constexpr int WindowGap = 8;

// Where a window's frame of the given size goes beside another window's frame within the area
// of the screen: to its right where there is room, else to its left, else at the area's right
// edge; its top level with the other's, as far as the area allows.
QPoint besidePlace(QRect area, QSize frame, QRect other);
