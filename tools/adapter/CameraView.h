#pragma once

#include <QWidget>

// The camera head in two views: from above, turned by the pan angle, and from the side, tilted
// by the tilt angle; the angles are written beneath.
class CameraView : public QWidget {
  Q_OBJECT

public:
  explicit CameraView(QWidget* parent = nullptr);

  void setAngles(double pan, double tilt);
  QSize sizeHint() const override;

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  double m_pan = 0;
  double m_tilt = 0;
};
