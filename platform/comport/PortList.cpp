/*
 * Caps a combo box's width by passing both size hints through bounded, and paints the closed box
 * with its current name shortened to the room that is left.
 */
#include "PortList.h"

#include <QAbstractItemView>
#include <QStyleOptionComboBox>
#include <QStylePainter>

#include <algorithm>

PortList::PortList(QWidget* parent) : QComboBox(parent) {
  view()->setTextElideMode(Qt::ElideMiddle);
}

QSize PortList::bounded(QSize size) const {
  QStyleOptionComboBox option;
  initStyleOption(&option);
  const QSize text(MaximumCharacters * fontMetrics().averageCharWidth(), size.height());
  const int widest = style()->sizeFromContents(QStyle::CT_ComboBox, &option, text, this).width();
  // The cap gives way to a larger minimumWidth, and a hint already narrower than the cap stays as
  // it is.
  size.setWidth(std::min(size.width(), std::max(widest, minimumWidth())));
  return size;
}

QSize PortList::sizeHint() const { return bounded(QComboBox::sizeHint()); }

QSize PortList::minimumSizeHint() const { return bounded(QComboBox::minimumSizeHint()); }

// As QComboBox paints itself, with the current name shortened to the room it has.
void PortList::paintEvent(QPaintEvent*) {
  QStylePainter painter(this);
  painter.setPen(palette().color(QPalette::Text));
  QStyleOptionComboBox option;
  initStyleOption(&option);
  painter.drawComplexControl(QStyle::CC_ComboBox, option);
  const QRect room =
      style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
  // Only this copy for painting is shortened; the item keeps its full name.
  option.currentText = fontMetrics().elidedText(option.currentText, Qt::ElideMiddle, room.width());
  painter.drawControl(QStyle::CE_ComboBoxLabel, option);
}
