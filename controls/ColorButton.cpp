#include "ColorButton.h"

#include "AccessibleFactory.h"
#include "Bevel.h"
#include "ButtonDrawing.h"
#include "ColorButtonAccessible.h"

#include <QAccessible>
#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace {

QRect shrunk(QRect rect, int n) { return rect.adjusted(n, n, -n, -n); }

bool noShiftCtrlAlt(const QKeyEvent* key) {
  return !(key->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier));
}

bool isEnterKey(const QKeyEvent* key) {
  return key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
}

QAccessibleInterface* makeAccessible(TColorButton* button) {
  return new ColorButtonAccessible(button);
}

}  // namespace

TColorButton::TColorButton(QWidget* parent) : QPushButton(parent) {
  installAccessibleFactory<TColorButton, makeAccessible>();
  resize(75, 25);
  // Tab gives the focus through the policy; a left press takes it in mousePressEvent, so that the
  // right and middle buttons leave the focus where it is, as on a native push button.
  setFocusPolicy(Qt::TabFocus);
  // Every paint covers the whole button.
  setAttribute(Qt::WA_OpaquePaintEvent);
  m_focusWatch = connect(qApp, &QApplication::focusChanged, this,
                         [this](QWidget*, QWidget* now) { focusChanged(now); });
  connect(this, &QAbstractButton::pressed, this, &TColorButton::resumePaint);
  connect(this, &QAbstractButton::released, this, &TColorButton::resumePaint);
  watchWindowKeys();
}

TColorButton::~TColorButton() { disconnect(m_focusWatch); }

void TColorButton::setHeld(bool held) {
  if (held == m_held) return;
  m_held = held;
  QAccessible::State changed;
  changed.pressed = true;
  QAccessibleStateChangeEvent event(this, changed);
  QAccessible::updateAccessibility(&event);
}

void TColorButton::SetBackColor(TColor color) {
  if (color == m_backColor) return;
  m_backColor = color;
  update();
}

void TColorButton::SetForeColor(TColor color) {
  if (color == m_foreColor) return;
  m_foreColor = color;
  update();
}

void TColorButton::SetHoverColor(TColor color) {
  if (color == m_hoverColor) return;
  m_hoverColor = color;
  update();
}

void TColorButton::SetActiveLook(bool active) {
  if (active == m_activeLook) return;
  m_activeLook = active;
  update();
}

// The window's active push button is the focused one when a push button has the focus, otherwise
// the Default one. Focus moving in other windows leaves this window's choice as it is.
void TColorButton::focusChanged(QWidget* now) {
  if (!now || now->window() != window()) return;
  if (auto* button = qobject_cast<QPushButton*>(now)) {
    SetActiveLook(button == this);
  } else {
    SetActiveLook(isDefault());
  }
}

// The face takes the hover colour between an enter and the next leave. A leave with no enter before
// it (or a second one) restores nothing: there is no face colour saved to go back to.
void TColorButton::hoverEnter() {
  if (m_hovered) return;
  m_hovered = true;
  SavedBackColor = m_backColor;
  SetBackColor(m_hoverColor);
  update();
}

void TColorButton::hoverLeave() {
  if (!m_hovered) return;
  m_hovered = false;
  SetBackColor(SavedBackColor);
  update();
}

bool TColorButton::canTakeFocus() const {
  return isVisible() && isEnabled() && (focusPolicy() & Qt::TabFocus);
}

// Enter for a Default button and Escape for a Cancel one reach the window when the focused widget
// leaves them unused, so the button watches the keys of the window it is on.
void TColorButton::watchWindowKeys() {
  QWidget* now = window();
  if (now == m_watchedWindow) return;
  if (m_watchedWindow) m_watchedWindow->removeEventFilter(this);
  m_watchedWindow = now != this ? now : nullptr;
  if (m_watchedWindow) m_watchedWindow->installEventFilter(this);
}

bool TColorButton::eventFilter(QObject* watched, QEvent* event) {
  if (watched == m_watchedWindow && event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    if (noShiftCtrlAlt(key) && canTakeFocus()) {
      // A focused push button is the active one itself; Qt's own push buttons decide for
      // themselves.
      const bool defaultClick = isEnterKey(key) && isDefault() &&
                                !qobject_cast<QPushButton*>(QApplication::focusWidget());
      const bool cancelClick = key->key() == Qt::Key_Escape && m_cancel;
      if (defaultClick || cancelClick) {
        key->accept();
        click();
        return true;
      }
    }
  }
  return QPushButton::eventFilter(watched, event);
}

bool TColorButton::event(QEvent* event) {
  switch (event->type()) {
    case QEvent::Enter: hoverEnter(); break;
    case QEvent::Leave: hoverLeave(); break;
    case QEvent::ParentChange:
    case QEvent::Show: watchWindowKeys(); break;
    default: break;
  }
  return QPushButton::event(event);
}

void TColorButton::keyPressEvent(QKeyEvent* event) {
  if (isEnterKey(event) && noShiftCtrlAlt(event)) {
    click();
    return;
  }
  QPushButton::keyPressEvent(event);
}

bool TColorButton::hitButton(const QPoint& pos) const { return rect().contains(pos); }

// The base paints the pressed or released look at once, before it reports the press or the
// click; that paint is left to the event loop instead, so that what the handlers send goes out
// first. Painting is back on by the time the press or release is reported.
template <typename BaseHandler>
void TColorButton::withoutImmediatePaint(BaseHandler handler) {
  const QPointer<TColorButton> alive(this);
  setUpdatesEnabled(false);
  m_paintDeferred = true;
  handler();
  if (alive) resumePaint();
}

void TColorButton::resumePaint() {
  if (!m_paintDeferred) return;
  m_paintDeferred = false;
  setUpdatesEnabled(true);  // schedules the paint that was left out
}

void TColorButton::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) {
    setFocus(Qt::MouseFocusReason);
    withoutImmediatePaint([&] { QPushButton::mousePressEvent(event); });
  }
  // The press is the button's whichever mouse button it is: it goes no further to the parent.
  event->accept();
  emit MouseDown(event->button(), event->modifiers(), event->position().toPoint());
}

void TColorButton::mouseReleaseEvent(QMouseEvent* event) {
  const QPointer<TColorButton> alive(this);
  if (event->button() == Qt::LeftButton)
    withoutImmediatePaint([&] { QPushButton::mouseReleaseEvent(event); });
  if (!alive) return;  // the click's handler may close the window
  event->accept();
  emit MouseUp(event->button(), event->modifiers(), event->position().toPoint());
}

// The second press of a double click is only reported: it neither presses the button nor leads to a
// click, and so its release gives no click either.
void TColorButton::mouseDoubleClickEvent(QMouseEvent* event) {
  event->accept();
  emit MouseDown(event->button(), event->modifiers(), event->position().toPoint());
}

// Qt holds back enter and leave from the widget holding the mouse grab until the buttons are
// released; the face follows the pointer in and out meanwhile all the same.
void TColorButton::mouseMoveEvent(QMouseEvent* event) {
  if (event->buttons() != Qt::NoButton) {
    if (rect().contains(event->position().toPoint())) {
      hoverEnter();
    } else {
      hoverLeave();
    }
  }
  QPushButton::mouseMoveEvent(event);
}

void TColorButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setFont(font());
  RenderButton(painter, rect(), isDown(), hasFocus(), !isEnabled());
}

void TColorButton::RenderButton(QPainter& painter, QRect rect, bool pressed, bool focused,
                                bool disabled) const {
  const QRect item = rect;

  // Outline
  if (m_activeLook || focused) {
    frameRect(painter, rect, clWindowFrame);
    rect = shrunk(rect, 1);
  }

  // Frame: while pressed a shadow edge, the face moved one pixel right and down
  if (pressed) {
    rectangle(painter, rect, clBtnShadow, clBtnFace);
    rect = shrunk(rect, 1).translated(1, 1);
  } else {
    rect = drawBevel(painter, rect, Bevel::Raised, disabled);
  }

  // Face
  fillRect(painter, rect, m_backColor);

  // Caption: a disabled one is embossed and placed by the face's size alone, counted from the
  // button's corner
  if (!disabled) {
    captionText(painter, rect, text(), m_foreColor);
  } else {
    const QSize extent = textExtent(painter, text());
    embossedText(painter,
                 QPoint((rect.width() - extent.width()) / 2, (rect.height() - extent.height()) / 2),
                 text());
  }

  // Focus rectangle, where the pressed shift does not reach
  if (m_activeLook && focused) drawFocusRect(painter, shrunk(item, 4));
}
