#pragma once

#include "Color.h"

#include <QRect>
#include <QSize>

class QPainter;
class QPoint;
class QString;

// The window system's drawing calls that the colour button's look is made of, as stateless
// functions on a painter: each draws in TColor, resolving system colours as it draws, and leaves
// the painter's pen, brush and modes as it found them. Rectangles exclude their right column and
// bottom row, as QRect's width and height count.

void fillRect(QPainter& painter, QRect rect, TColor color);
// A 1-pixel edge along the inside of the rectangle, the inside left as it is.
void frameRect(QPainter& painter, QRect rect, TColor color);
// The rectangle filled with brush, its 1-pixel edge in pen.
void rectangle(QPainter& painter, QRect rect, TColor pen, TColor brush);

// Width and height of the text in the painter's font as it stands, an "&" counted as a
// character.
QSize textExtent(const QPainter& painter, const QString& text);
// One line centred in the rectangle and cut off at its edges; "&" underlines the next character.
void captionText(QPainter& painter, QRect rect, const QString& text, TColor color);
// The text embossed as the window system shows disabled text, drawn as it stands from topLeft,
// not cut off.
void embossedText(QPainter& painter, QPoint topLeft, const QString& text);
