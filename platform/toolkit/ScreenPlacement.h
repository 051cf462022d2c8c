#pragma once

#include <QPoint>
#include <QRect>

class QWidget;

// Where a window whose frame is the given rectangle lies within the area: where it is, when it
// lies there already; otherwise moved just enough. A window larger than the area in a direction
// keeps its left or top edge on the area's, so that its title bar and its first controls stay
// reachable.
QPoint withinArea(QRect frame, QRect area);

// The area that windows may take on the screen at the point (the screen without its panels and
// docks), or on the window's own screen when no screen is there; empty without any screen.
QRect availableAreaAt(const QWidget& window, QPoint point);

// Moves the top-level window, if need be, just enough that its frame lies within the available
// area of its screen. Its decorations count from the time the window system has told them, so a
// window shown for the first time is kept on the screen by its client area.
void keepOnScreen(QWidget& window);
