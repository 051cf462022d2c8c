#include "CameraView.h"

#include <QPainter>

namespace {

// A camera body pointing along +x from the origin: a box with a lens in front.
void drawCamera(QPainter& painter) {
  painter.setBrush(QColor(0x40, 0x48, 0x58));
  painter.drawRoundedRect(QRectF(-14, -10, 40, 20), 3, 3);
  painter.setBrush(QColor(0x20, 0x20, 0x28));
  painter.drawRect(QRectF(26, -7, 8, 14));
  painter.setBrush(QColor(0x60, 0xA0, 0xE0));
  painter.drawEllipse(QRectF(32, -4, 4, 8));
}

// Marks of the end stops and of straight ahead, on an arc around the pivot.
void drawScale(QPainter& painter, double limit) {
  painter.setPen(QPen(QColor(0xA0, 0xA0, 0xA0), 1, Qt::DashLine));
  for (const double angle : {-limit, 0.0, limit}) {
    painter.save();
    painter.rotate(angle);
    painter.drawLine(QPointF(44, 0), QPointF(52, 0));
    painter.restore();
  }
}

}  // namespace

CameraView::CameraView(QWidget* parent) : QWidget(parent) { setMinimumSize(sizeHint()); }

void CameraView::setAngles(double pan, double tilt) {
  if (pan == m_pan && tilt == m_tilt) return;
  m_pan = pan;
  m_tilt = tilt;
  update();
}

QSize CameraView::sizeHint() const { return {260, 150}; }

void CameraView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const double half = width() / 2.0;
  const double pivotY = (height() - 24) / 2.0;

  // From above: straight ahead is up the screen, right turns clockwise.
  painter.save();
  painter.translate(half / 2, pivotY);
  painter.rotate(-90);
  drawScale(painter, 90);
  painter.rotate(m_pan);
  painter.setPen(QPen(Qt::black, 1));
  painter.setBrush(QColor(0xC0, 0xC0, 0xC0));
  painter.drawEllipse(QPointF(0, 0), 16, 16);
  drawCamera(painter);
  painter.restore();

  // From the side: looking right, up tilts anticlockwise.
  painter.save();
  painter.translate(half + half / 3, pivotY);
  painter.setPen(QPen(Qt::black, 1));
  painter.setBrush(QColor(0xC0, 0xC0, 0xC0));
  painter.drawRect(QRectF(-6, 4, 12, 40));
  drawScale(painter, 45);
  painter.rotate(-m_tilt);
  painter.setPen(QPen(Qt::black, 1));
  drawCamera(painter);
  painter.restore();

  painter.save();
  painter.setPen(palette().color(QPalette::WindowText));
  const QRectF caption(0, height() - 22, half, 20);
  painter.drawText(caption, Qt::AlignCenter, QStringLiteral("obrót %1°").arg(m_pan, 0, 'f', 0));
  painter.drawText(caption.translated(half, 0), Qt::AlignCenter,
                   QStringLiteral("pochylenie %1°").arg(m_tilt, 0, 'f', 0));
  painter.restore();
}
