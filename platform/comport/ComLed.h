#pragma once

#include <QImage>
#include <QWidget>

// A two-state lamp: a 15 by 15 bulb picture, lit or unlit, centred in the widget on a
// transparent background. No port is bound to it, so the program alone sets its state.
class TComLed : public QWidget {
  Q_OBJECT
  Q_PROPERTY(LedState State READ State WRITE SetState)
  Q_PROPERTY(LedKind Kind READ Kind CONSTANT)

public:
  enum LedState { lsOff, lsOn };
  Q_ENUM(LedState)
  enum LedKind { lkBulb };
  Q_ENUM(LedKind)

  explicit TComLed(QWidget* parent = nullptr);

  LedState State() const { return m_state; }
  void SetState(LedState state);
  // The one kind there is.
  LedKind Kind() const { return lkBulb; }

  QSize sizeHint() const override;

  // The 15 by 15 picture for a state, with a transparent background, drawn for the device pixel
  // ratio of the screen it is shown on; drawn once per state and ratio.
  static const QImage& picture(LedState state, qreal devicePixelRatio);

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  LedState m_state = lsOff;
};
