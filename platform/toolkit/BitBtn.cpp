#include "BitBtn.h"

#include "Bevel.h"
#include "Color.h"

#include <QDialog>
#include <QPainter>
#include <QPainterPath>

namespace {
constexpr int GlyphSize = 16;
// Between the glyph and the caption.
constexpr int GlyphSpacing = 4;
constexpr int CaptionFlags =
    Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine | Qt::TextShowMnemonic;
}  // namespace

TBitBtn::TBitBtn(QWidget* parent) : QPushButton(parent) {
  setText(QStringLiteral("OK"));
  setIcon(QIcon(checkGlyph(GlyphSize)));
  setIconSize(QSize(GlyphSize, GlyphSize));
  setDefault(true);
  connect(this, &QPushButton::clicked, this, [this] {
    if (auto* dialog = qobject_cast<QDialog*>(window())) dialog->accept();
  });
}

QPixmap TBitBtn::checkGlyph(int size) {
  QPixmap glyph(size, size);
  glyph.fill(Qt::transparent);
  QPainter painter(&glyph);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.scale(size / 16.0, size / 16.0);
  QPainterPath check;
  check.moveTo(2.0, 8.5);
  check.lineTo(6.0, 12.5);
  check.lineTo(14.0, 3.5);
  // Outline
  painter.setPen(QPen(QColor(0, 64, 0), 4.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  painter.drawPath(check);
  // Stroke
  painter.setPen(QPen(QColor(0, 160, 0), 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  painter.drawPath(check);
  return glyph;
}

void TBitBtn::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const bool pressed = isDown();
  const bool enabled = isEnabled();
  QRect rect = this->rect();

  // Outline: the window system marks the default button, and the focused one, with it
  if (isDefault() || hasFocus()) {
    painter.setPen(colorToRgb(clWindowFrame));
    painter.drawRect(rect.adjusted(0, 0, -1, -1));
    rect.adjust(1, 1, -1, -1);
  }

  // Frame: raised, sunken while held
  QRect face = drawBevel(painter, rect, pressed ? Bevel::Sunken : Bevel::Raised, !enabled);

  // Face
  painter.fillRect(face, colorToRgb(clBtnFace));

  // Glyph and caption side by side, centred together, one pixel right and down while held
  if (pressed) face.translate(1, 1);
  const int textWidth = fontMetrics().horizontalAdvance(text());
  const int left = face.left() + (face.width() - GlyphSize - GlyphSpacing - textWidth) / 2;
  const QPixmap glyph = icon().pixmap(QSize(GlyphSize, GlyphSize), devicePixelRatioF(),
                                      enabled ? QIcon::Normal : QIcon::Disabled);
  painter.drawPixmap(left, face.top() + (face.height() - GlyphSize) / 2, glyph);
  const QRect caption(left + GlyphSize + GlyphSpacing, face.top(), textWidth, face.height());
  if (enabled) {
    painter.setPen(colorToRgb(clWindowText));
    painter.drawText(caption, CaptionFlags, text());
  } else {
    drawEmbossedText(painter, caption, CaptionFlags, text());
  }

  // Focus rectangle, 4 pixels inside the edge; it does not move while held
  if (hasFocus()) drawFocusRect(painter, this->rect().adjusted(4, 4, -4, -4));
}
