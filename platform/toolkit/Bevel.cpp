/*
 * Paints the parts of a classic button directly with a QPainter, looking the colours up at each
 * call. A bevel is two one-pixel rings, the second drawn one pixel further in. The focus rectangle
 * and the embossed text change the painter's settings, so they save and restore them.
 */
#include "Bevel.h"

#include "Color.h"

#include <QPainter>
#include <QPolygon>
#include <QString>

namespace {

struct RingColors {
  TColor topLeft;
  TColor bottomRight;
};

void ring(QPainter& painter, QRect rect, RingColors colors, QPalette::ColorGroup group) {
  const int l = rect.left();
  const int t = rect.top();
  const int r = l + rect.width();
  const int b = t + rect.height();
  // A 2 by 2 bevel leaves an inner ring of no size, which ends here.
  if (r <= l || b <= t) return;
  const QColor topLeft = colorToRgb(colors.topLeft, group);
  const QColor bottomRight = colorToRgb(colors.bottomRight, group);
  // At 10 by 10 from 0, the top and left edges cover 0 to 8 and the others 0 to 9, so no pixel is
  // painted in both colours.
  painter.fillRect(QRect(l, t, r - 1 - l, 1), topLeft);
  painter.fillRect(QRect(l, t, 1, b - 1 - t), topLeft);
  painter.fillRect(QRect(l, b - 1, r - l, 1), bottomRight);
  painter.fillRect(QRect(r - 1, t, 1, b - t), bottomRight);
}

}  // namespace

QRect drawBevel(QPainter& painter, QRect rect, Bevel bevel, bool inactive) {
  const QPalette::ColorGroup group = inactive ? QPalette::Disabled : QPalette::Active;
  const bool raised = bevel == Bevel::Raised;
  const RingColors outer =
      raised ? RingColors{clBtnHighlight, cl3DDkShadow} : RingColors{clBtnShadow, clBtnHighlight};
  const RingColors inner =
      raised ? RingColors{cl3DLight, clBtnShadow} : RingColors{cl3DDkShadow, cl3DLight};
  ring(painter, rect, outer, group);
  ring(painter, rect.adjusted(1, 1, -1, -1), inner, group);
  return rect.adjusted(BevelWidth, BevelWidth, -BevelWidth, -BevelWidth);
}

void drawFocusRect(QPainter& painter, QRect rect) {
  if (rect.isEmpty()) return;
  const int l = rect.left();
  const int t = rect.top();
  const int r = l + rect.width();
  const int b = t + rect.height();
  QPolygon dots;
  const auto dot = [&](int x, int y) {
    // Counted from the rectangle's own corner, so the pattern moves with it.
    if ((x - l + y - t) % 2 == 0) dots << QPoint(x, y);
  };
  for (int x = l; x < r; ++x) {
    dot(x, t);
    // In a rectangle one row high the bottom is the top; a dot listed twice would be inverted
    // back.
    if (b - 1 > t) dot(x, b - 1);
  }
  for (int y = t + 1; y < b - 1; ++y) {
    dot(l, y);
    if (r - 1 > l) dot(r - 1, y);
  }
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing, false);
  // Exclusive or with white turns a channel of 200 into 55, and a second drawing turns it back.
  painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
  painter.setPen(QPen(QColor(255, 255, 255), 0));
  painter.drawPoints(dots);
  painter.restore();
}

void drawEmbossedText(QPainter& painter, QRect box, int flags, const QString& text) {
  painter.save();
  // Without a group, colorToRgb gives the active colours, even for disabled text.
  painter.setPen(colorToRgb(clBtnHighlight));
  painter.drawText(box.translated(1, 1), flags, text);
  painter.setPen(colorToRgb(clBtnShadow));
  painter.drawText(box, flags, text);
  painter.restore();
}
