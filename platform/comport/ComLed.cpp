#include "ComLed.h"

#include "AccessibleFactory.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QPainter>

#include <map>
#include <utility>

namespace {

constexpr int PictureSize = 15;

// Pixel art on a 15 by 15 grid: a round glass over a screw base, lit with a glow and rays, unlit
// as grey glass. At one device pixel per pixel it is drawn without antialiasing, so that every
// pixel is exact; on a denser screen the same shapes are drawn smoothly at the screen's own
// resolution, each over the area it covers at one to one (aliased drawing fills the pixel right of
// and below a point, smooth drawing is centred on the point: hence the half-pixel shift).
QImage drawBulb(TComLed::LedState state, qreal devicePixelRatio) {
  QImage image(QSize(PictureSize, PictureSize) * devicePixelRatio,
               QImage::Format_ARGB32_Premultiplied);
  image.setDevicePixelRatio(devicePixelRatio);
  image.fill(Qt::transparent);
  QPainter p(&image);
  if (devicePixelRatio != 1) {
    p.setRenderHint(QPainter::Antialiasing);
    p.translate(0.5, 0.5);
  }
  const bool lit = state == TComLed::lsOn;

  // Rays
  if (lit) {
    p.setPen(QColor(255, 200, 0));
    p.drawLine(7, 0, 7, 1);
    p.drawLine(0, 6, 1, 6);
    p.drawLine(13, 6, 14, 6);
    p.drawLine(1, 0, 2, 1);
    p.drawLine(13, 0, 12, 1);
    p.drawLine(0, 11, 1, 10);
    p.drawLine(14, 11, 13, 10);
  }
  // Glow
  if (lit) {
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 128, 176));
    p.drawEllipse(2, 1, 11, 11);
  }
  // Glass
  p.setPen(lit ? QColor(192, 128, 0) : QColor(96, 96, 96));
  p.setBrush(lit ? QColor(255, 255, 0) : QColor(200, 200, 200));
  p.drawEllipse(3, 2, 8, 8);
  // Highlight
  p.setPen(lit ? QColor(255, 255, 224) : QColor(240, 240, 240));
  p.drawLine(5, 4, 6, 4);
  p.drawPoint(5, 5);
  // Screw base
  p.setPen(QColor(64, 64, 64));
  p.setBrush(QColor(160, 160, 160));
  p.drawRect(5, 10, 4, 3);
  p.drawLine(5, 12, 9, 12);
  p.drawLine(6, 13, 8, 14);
  p.drawLine(6, 14, 8, 14);
  return image;
}

// The state in words, in the panel's language: a lamp shows whether its device is on.
QString stateText(TComLed::LedState state) {
  return state == TComLed::lsOn ? QStringLiteral("włączone") : QStringLiteral("wyłączone");
}

// Screen readers get the lamp as the picture it is, named by its state in words, so that the name
// changes (with its event) as the lamp switches; the description stays the program's (the
// accessible description, else the hint). A picture, since Qt's bridge gives an indicator no role
// that screen readers know.
QAccessibleInterface* makeAccessible(TComLed* led) {
  return new QAccessibleWidget(led, QAccessible::Graphic);
}

}  // namespace

TComLed::TComLed(QWidget* parent) : QWidget(parent) {
  installAccessibleFactory<TComLed, makeAccessible>();
  setAccessibleName(stateText(m_state));
  // No background fill: only the bulb is painted and the window shows through around it.
  setAutoFillBackground(false);
}

void TComLed::SetState(LedState state) {
  if (state == m_state) return;
  m_state = state;
  update();
  setAccessibleName(stateText(state));  // tells assistive technologies of the change
}

QSize TComLed::sizeHint() const { return {PictureSize, PictureSize}; }

const QImage& TComLed::picture(LedState state, qreal devicePixelRatio) {
  static std::map<std::pair<LedState, qreal>, QImage> pictures;
  const auto [drawn, added] = pictures.try_emplace({state, devicePixelRatio});
  if (added) drawn->second = drawBulb(state, devicePixelRatio);
  return drawn->second;
}

void TComLed::paintEvent(QPaintEvent*) {
  // The spare room halved and rounded down, on both axes.
  const QPoint origin((width() - PictureSize) / 2, (height() - PictureSize) / 2);
  QPainter painter(this);
  painter.drawImage(origin, picture(m_state, devicePixelRatioF()));
}
