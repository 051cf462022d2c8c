#pragma once

#include <QImage>
#include <QWidget>

// A two-state lamp: a 15 by 15 bulb picture, lit or unlit, centred in the widget on a
// transparent background. No port is bound to it, so the program alone sets its state.
class TComLed : public QWidget {
  Q_OBJECT
  Q_PROPERTY(TLedState State READ State WRITE SetState)
  Q_PROPERTY(TLedKind Kind READ Kind CONSTANT)

public:
  enum TLedState { lsOff, lsOn };
  Q_ENUM(TLedState)
  enum TLedKind { lkBulb };
  Q_ENUM(TLedKind)

  explicit TComLed(QWidget* parent = nullptr);

  TLedState State() const { return m_state; }
  void SetState(TLedState state);
  // The one kind there is.
  TLedKind Kind() const { return lkBulb; }

  QSize sizeHint() const override;

  // The 15 by 15 picture for a state, with a transparent background; drawn once per state.
  static const QImage& Picture(TLedState state);

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  TLedState m_state = lsOff;
};
