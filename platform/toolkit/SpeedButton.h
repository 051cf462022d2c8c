#pragma once

#include "Color.h"

#include <QAbstractButton>

// The speed button: a plain raised push button with a caption and no glyph, in the classic bevel
// of the panel's other buttons. It never takes the keyboard focus, so it is worked with the mouse
// only, and it clicks when the left button is released over it. The caption has a colour of its
// own; the face is the system's button face.
class TSpeedButton : public QAbstractButton {
  Q_OBJECT
  Q_PROPERTY(TColor fontColor READ fontColor WRITE setFontColor)

public:
  explicit TSpeedButton(QWidget* parent = nullptr);

  TColor fontColor() const { return m_fontColor; }
  void setFontColor(TColor color);

  QSize sizeHint() const override;

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  TColor m_fontColor = clWindowText;
};
