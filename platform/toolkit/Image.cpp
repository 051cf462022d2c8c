/*
 * Holds a path and turns it into pixels in two cached steps: decoded() reads the file when the
 * picture is first needed, and paintEvent keeps a copy at the size last drawn. setPicture drops
 * both, so the next use starts from the new path. A failed read or decode counts as done too, so a
 * bad file is not tried again at every paint.
 */
#include "Image.h"

#include "AccessibleFactory.h"
#include "JpegImage.h"

#include <QAccessibleWidget>
#include <QFile>
#include <QPainter>

namespace {
// Screen readers get the control as a picture, named by its accessible name.
QAccessibleInterface* makeAccessible(TImage* image) {
  return new QAccessibleWidget(image, QAccessible::Graphic);
}
}  // namespace

TImage::TImage(QWidget* parent) : QWidget(parent) {
  installAccessibleFactory<TImage, makeAccessible>();
}

void TImage::setPicture(const QString& path) {
  m_picture = path;
  m_image = QImage();
  m_decoded = false;
  m_scaled = QImage();
  update();
}

const QImage& TImage::decoded() const {
  if (!m_decoded) {
    QFile file(m_picture);
    m_image = file.open(QIODevice::ReadOnly) ? decodeJpeg(file.readAll()) : QImage();
    m_decoded = true;
  }
  return m_image;
}

void TImage::setProportional(bool proportional) {
  if (m_proportional == proportional) return;
  m_proportional = proportional;
  update();
}

QSize TImage::scaledSize(QSize picture, QSize area) {
  const qint64 w = picture.width(), h = picture.height();
  const qint64 aw = qMax(area.width(), 0), ah = qMax(area.height(), 0);
  // 64-bit products keep side times side from overflowing. A 400 x 300 picture in a 200 x 100 area
  // gives 200 x 150 by width, still too high, so by height 133 x 100.
  if (w <= 0 || h <= 0 || (w <= aw && h <= ah)) return picture;
  const auto byWidth = [&] { return QSize(int(aw), int(aw * h / w)); };
  const auto byHeight = [&] { return QSize(int(ah * w / h), int(ah)); };
  if (w > h) {
    const QSize size = byWidth();
    return size.height() > ah ? byHeight() : size;
  }
  const QSize size = byHeight();
  return size.width() > aw ? byWidth() : size;
}

QSize TImage::drawnSize() const {
  return m_proportional ? scaledSize(decoded().size(), size()) : decoded().size();
}

void TImage::paintEvent(QPaintEvent*) {
  if (decoded().isNull()) return;
  const QSize drawn = drawnSize();
  // Truncation can leave a side of zero: 1000 x 1 in a width of 500 gives 500 x 0.
  if (drawn.isEmpty()) return;
  if (drawn == m_image.size())
    m_scaled = m_image;
  else if (m_scaled.size() != drawn)
    m_scaled = m_image.scaled(drawn, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  QPainter painter(this);
  painter.drawImage(QPoint(0, 0), m_scaled);
}
