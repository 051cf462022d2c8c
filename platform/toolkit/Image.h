#pragma once

#include <QImage>
#include <QSize>
#include <QString>
#include <QWidget>

// The picture control: shows a JPEG picture from the area's top-left corner. Where no picture is
// drawn the parent's background shows through. It takes no input of its own.
class TImage : public QWidget {
  Q_OBJECT
  Q_PROPERTY(QString picture READ picture WRITE setPicture)
  Q_PROPERTY(bool proportional READ proportional WRITE setProportional)

public:
  explicit TImage(QWidget* parent = nullptr);

  // The path of a JPEG picture, a resource as ":/kamera/camera.jpg" or a file; an unreadable or
  // damaged picture leaves the control empty. It is decoded when first needed (drawn or asked for),
  // so that a window loading it does not wait for that.
  QString picture() const { return m_picture; }
  void setPicture(const QString& path);

  // Scales a picture that is larger than the area down, with its proportions kept, to fit.
  bool proportional() const { return m_proportional; }
  void setProportional(bool proportional);

  QImage image() const { return decoded(); }

  // The size a picture is drawn at in an area under the proportional rule: a picture that fits
  // keeps its size; a larger one is scaled down along its longer side and, should the other side
  // still overflow, along that one; sizes are truncated.
  static QSize scaledSize(QSize picture, QSize area);

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  const QImage& decoded() const;
  QSize drawnSize() const;

  QString m_picture;
  bool m_proportional = false;
  mutable QImage m_image;
  mutable bool m_decoded = true;  // m_image holds the picture, or it is still to be read
  QImage m_scaled;                // m_image at its last drawn size
};
