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

// Where the top-level window's frame, the rectangle, goes to lie within the available area of its
// screen: where it is when it lies there already, otherwise moved just enough.
QPoint keptOnScreen(const QWidget& window, QRect frame);

// Where the frame goes to be centred on the available area of its screen; when it is larger than
// the area, its top-left corner is kept on the area.
QPoint centredOnScreen(const QWidget& window, QRect frame);
