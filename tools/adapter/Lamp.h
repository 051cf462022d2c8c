#pragma once

#include <QColor>
#include <QWidget>

// A round indicator, lit in its colour when on and dark when off.
class Lamp : public QWidget {
  Q_OBJECT
  Q_PROPERTY(bool on READ isOn WRITE setOn)

public:
  explicit Lamp(QColor litColor, int diameter, QWidget* parent = nullptr);

  bool isOn() const { return m_on; }
  void setOn(bool on);
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  QColor m_litColor;
  int m_diameter;
  bool m_on = false;
};
