#pragma once

#include "Color.h"

#include <QPoint>
#include <QPointer>
#include <QPushButton>

class QPainter;

// A push button whose face, caption and hover colours are properties. It keeps all the behaviour of
// a push button and paints itself: outline, raised frame, face, caption, focus rectangle.
class TColorButton : public QPushButton {
  Q_OBJECT
  Q_PROPERTY(TColor BackColor READ BackColor WRITE SetBackColor)
  Q_PROPERTY(TColor ForeColor READ ForeColor WRITE SetForeColor)
  Q_PROPERTY(TColor HoverColor READ HoverColor WRITE SetHoverColor)
  // Escape clicks a Cancel button; Qt's push button has no such setting. The panel has no Cancel
  // button; the key belongs to the push button's behaviour that the control keeps.
  Q_PROPERTY(bool Cancel READ Cancel WRITE SetCancel)

public:
  explicit TColorButton(QWidget* parent = nullptr);
  ~TColorButton() override;

  // The face colour; while the pointer is over the button it reads as the hover colour.
  TColor BackColor() const { return m_backColor; }
  void SetBackColor(TColor color);
  TColor ForeColor() const { return m_foreColor; }
  void SetForeColor(TColor color);
  // Given to the face from the next time the pointer comes over the button.
  TColor HoverColor() const { return m_hoverColor; }
  void SetHoverColor(TColor color);

  bool Cancel() const { return m_cancel; }
  void SetCancel(bool cancel) { m_cancel = cancel; }

  // Whether the program takes the button as held down (by any mouse button), which assistive
  // technologies read as its pressed state; the look follows the mouse as on any push button.
  bool held() const { return m_held; }
  void setHeld(bool held);

  // True while this is its window's active push button, the one that Enter clicks.
  bool ActiveLook() const { return m_activeLook; }

signals:
  // Every press and release of any mouse button, the second press of a double click included.
  // The panel follows its holds by the mouse buttons themselves, as a release may reach no
  // button, so only MouseDown has a receiver there.
  void MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, QPoint pos);
  void MouseUp(Qt::MouseButton button, Qt::KeyboardModifiers shift, QPoint pos);

protected:
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  bool hitButton(const QPoint& pos) const override;

private:
  // Focus changes keep coming while the base destructor runs; by then this is no colour button.
  QMetaObject::Connection m_focusWatch;

  template <typename BaseHandler>
  void withoutImmediatePaint(BaseHandler handler);
  void resumePaint();
  bool m_paintDeferred = false;

  void focusChanged(QWidget* now);
  void SetActiveLook(bool active);
  void hoverEnter();
  void hoverLeave();
  void watchWindowKeys();
  bool canTakeFocus() const;
  // Draws the whole button with the painter, stage by stage: outline, frame, face, caption,
  // focus rectangle.
  void RenderButton(QPainter& painter, QRect rect, bool pressed, bool focused, bool disabled) const;

  TColor SavedBackColor = 0;
  bool m_activeLook = false;
  bool m_held = false;
  TColor m_backColor = clBtnFace;
  TColor m_foreColor = clBtnText;
  TColor m_hoverColor = clBtnFace;
  bool m_cancel = false;
  bool m_hovered = false;
  QPointer<QWidget> m_watchedWindow;
};
