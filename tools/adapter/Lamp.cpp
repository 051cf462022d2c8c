/*
 * Paints a shaded disc from the on state; setOn() changes that state, keeps the accessible
 * description in step and schedules the repaint.
 */
#include "Lamp.h"

#include <QPainter>

Lamp::Lamp(QColor litColor, int diameter, QWidget* parent)
    : QWidget(parent), m_litColor(litColor), m_diameter(diameter) {
  setAccessibleDescription(QStringLiteral("wyłączone"));
}

void Lamp::setOn(bool on) {
  if (on == m_on) return;
  m_on = on;
  setAccessibleDescription(on ? QStringLiteral("włączone") : QStringLiteral("wyłączone"));
  update();
}

// One pixel more on each side leaves room for the outline, which straddles the bulb's edge.
QSize Lamp::sizeHint() const { return {m_diameter + 2, m_diameter + 2}; }

void Lamp::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF bulb((width() - m_diameter) / 2.0, (height() - m_diameter) / 2.0, m_diameter,
                    m_diameter);
  // The bright spot lies up and left of the centre, 4 pixels each way for a diameter of 24.
  QRadialGradient glow(bulb.center() - QPointF(m_diameter / 6.0, m_diameter / 6.0),
                       m_diameter / 1.5);
  const QColor face = m_on ? m_litColor : QColor(0x50, 0x50, 0x50);
  glow.setColorAt(0, face.lighter(160));
  glow.setColorAt(1, face);
  painter.setPen(QPen(QColor(0x30, 0x30, 0x30), 1));
  painter.setBrush(glow);
  painter.drawEllipse(bulb);
}
