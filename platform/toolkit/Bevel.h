#pragma once

#include <QRect>

class QPainter;
class QString;

// The classic look of a raised push button, shared by the panel's buttons so that they all show one
// style. Rectangles exclude their right column and bottom row, as QRect's width and height count.

inline constexpr int BevelWidth = 2;

enum class Bevel {
  // Outer ring highlight over 3D dark shadow, inner ring 3D light over shadow (the order of
  // qDrawWinShades): the face stands out.
  Raised,
  // The same rings with their sides swapped, outer shadow over highlight, inner 3D dark shadow
  // over 3D light: the face lies in.
  Sunken,
};

// Draws the 2-pixel bevel along the inside of the rectangle, the top-left colour on the top and
// left edges, the bottom-right colour on the bottom and right edges and on the two corners where
// they meet; the inactive form takes the disabled colours. Returns the rectangle inside it.
QRect drawBevel(QPainter& painter, QRect rect, Bevel bevel, bool inactive);

// The window system's focus rectangle: every other pixel along the inside of the rectangle
// inverted (exclusive or), so that drawing it twice leaves nothing.
void drawFocusRect(QPainter& painter, QRect rect);

// The text as the window system shows disabled text, embossed: in the highlight colour one pixel
// right and down, in the shadow colour on top, each placed in the box by the flags.
void drawEmbossedText(QPainter& painter, QRect box, int flags, const QString& text);
