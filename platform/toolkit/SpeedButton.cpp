#include "SpeedButton.h"

#include <QStyleOptionButton>
#include <QStylePainter>

namespace {
QStyleOptionButton ButtonOption(const TSpeedButton& button) {
  QStyleOptionButton option;
  option.initFrom(&button);
  option.text = button.text();
  option.state |= button.isDown() ? QStyle::State_Sunken : QStyle::State_Raised;
  // Hover and focus play no part in a speed button's look.
  option.state &= ~(QStyle::State_MouseOver | QStyle::State_HasFocus);
  // A system colour is looked up now, so the caption follows the palette in use.
  option.palette.setColor(QPalette::ButtonText, ColorToRGB(button.FontColor()));
  return option;
}
}  // namespace

TSpeedButton::TSpeedButton(QWidget* parent) : QAbstractButton(parent) {
  setFocusPolicy(Qt::NoFocus);
}

void TSpeedButton::SetFontColor(TColor color) {
  if (color == m_fontColor) return;
  m_fontColor = color;
  update();
}

QSize TSpeedButton::sizeHint() const {
  const QStyleOptionButton option = ButtonOption(*this);
  const QSize text = fontMetrics().size(Qt::TextShowMnemonic, option.text);
  return style()->sizeFromContents(QStyle::CT_PushButton, &option, text, this);
}

void TSpeedButton::paintEvent(QPaintEvent*) {
  QStylePainter painter(this);
  painter.drawControl(QStyle::CE_PushButton, ButtonOption(*this));
}
