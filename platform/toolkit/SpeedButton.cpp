#include "SpeedButton.h"

#include "Bevel.h"

#include <QPainter>

namespace {
constexpr int CaptionFlags = Qt::AlignCenter | Qt::TextSingleLine | Qt::TextShowMnemonic;
}  // namespace

TSpeedButton::TSpeedButton(QWidget* parent) : QAbstractButton(parent) {
  setFocusPolicy(Qt::NoFocus);
  // Every paint covers the whole button.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void TSpeedButton::setFontColor(TColor color) {
  if (color == m_fontColor) return;
  m_fontColor = color;
  update();
}

// The caption, the bevel around it and the pixel the caption moves while pressed.
QSize TSpeedButton::sizeHint() const {
  const int frame = 2 * BevelWidth + 1;
  return fontMetrics().size(CaptionFlags, text()) + QSize(frame, frame);
}

void TSpeedButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const bool pressed = isDown();

  // Frame: raised, sunken while held
  QRect face = drawBevel(painter, rect(), pressed ? Bevel::Sunken : Bevel::Raised, !isEnabled());

  // Face
  painter.fillRect(face, colorToRgb(clBtnFace));

  // Caption, centred, one pixel right and down while pressed; a disabled one embossed. A system
  // colour is looked up now, so the caption follows the palette in use.
  if (pressed) face.translate(1, 1);
  if (isEnabled()) {
    painter.setPen(colorToRgb(m_fontColor));
    painter.drawText(face, CaptionFlags, text());
  } else {
    drawEmbossedText(painter, face, CaptionFlags, text());
  }
}
