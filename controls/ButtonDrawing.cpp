/*
 * Draws the button's fills, edges and captions on a painter handed in by the caller. The fills and
 * edges go through one helper that skips empty rectangles, with the TColor resolved at each call.
 */
#include "ButtonDrawing.h"

#include "Bevel.h"

#include <QFontMetrics>
#include <QPainter>

namespace {

void fill(QPainter& painter, QRect rect, const QColor& color) {
  if (!rect.isEmpty()) painter.fillRect(rect, color);
}

}  // namespace

void fillRect(QPainter& painter, QRect rect, TColor color) {
  fill(painter, rect, colorToRgb(color));
}

void frameRect(QPainter& painter, QRect rect, TColor color) {
  const QColor rgb = colorToRgb(color);
  // Both are one past the last pixel, unlike QRect::right(): left 0 and width 75 give 75, so the
  // right edge is drawn at x = 74.
  const int right = rect.left() + rect.width();
  const int bottom = rect.top() + rect.height();
  fill(painter, QRect(rect.left(), rect.top(), right - rect.left(), 1), rgb);
  fill(painter, QRect(rect.left(), bottom - 1, right - rect.left(), 1), rgb);
  fill(painter, QRect(rect.left(), rect.top(), 1, bottom - rect.top()), rgb);
  fill(painter, QRect(right - 1, rect.top(), 1, bottom - rect.top()), rgb);
}

void rectangle(QPainter& painter, QRect rect, TColor pen, TColor brush) {
  // The fill covers the edge pixels too, so the frame has to come second.
  fillRect(painter, rect, brush);
  frameRect(painter, rect, pen);
}

QSize textExtent(const QPainter& painter, const QString& text) {
  const QFontMetrics metrics(painter.font());
  return {metrics.horizontalAdvance(text), metrics.height()};
}

// drawText clips to the rectangle unless told not to.
void captionText(QPainter& painter, QRect rect, const QString& text, TColor color) {
  painter.save();
  painter.setPen(colorToRgb(color));
  painter.drawText(rect, Qt::AlignCenter | Qt::TextSingleLine | Qt::TextShowMnemonic, text);
  painter.restore();
}

void embossedText(QPainter& painter, QPoint topLeft, const QString& text) {
  // The measured extent only places the text; without TextShowMnemonic an "&" is drawn, matching
  // the width counted for it.
  drawEmbossedText(painter, QRect(topLeft, textExtent(painter, text)),
                   Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine | Qt::TextDontClip, text);
}
