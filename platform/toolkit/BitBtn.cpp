#include "BitBtn.h"

#include <QDialog>
#include <QPainter>
#include <QPainterPath>

namespace {
constexpr int GlyphSize = 16;
}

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
