#include "DirectionHolds.h"

#include "ColorButton.h"

#include <QApplication>
#include <QEvent>
#include <QMouseEvent>
#include <QTimer>

#include <algorithm>

namespace {

// Qt gives the releases of a press that began outside the program to no widget, so a button
// pressed meanwhile would stay drawn down. Once the release has been dealt with, a button still
// down while the left mouse button is up is let go, without a click.
void letGoOfLostPress(TColorButton* button) {
  QTimer::singleShot(0, button, [button] {
    if (button->isDown() && !QGuiApplication::mouseButtons().testFlag(Qt::LeftButton))
      button->setDown(false);
  });
}

}  // namespace

DirectionHolds::DirectionHolds(QWidget& window, std::array<Direction, 4> directions)
    : QObject(&window), m_window(window) {
  for (std::size_t i = 0; i < directions.size(); ++i) {
    Hold& hold = m_holds[i];
    hold.direction = std::move(directions[i]);
    connect(hold.direction.button, &TColorButton::MouseDown, this,
            [this, &hold](Qt::MouseButton button) {
              hold.held.setFlag(button);
              settle();
            });
  }
  // Every mouse event of the program tells which mouse buttons are down, wherever it goes.
  qApp->installEventFilter(this);
}

// The buttons that a mouse event reports down are the system's; a hold whose buttons are all up
// is over, also when their release went to no button or to another window.
void DirectionHolds::followMouseButtons(const QMouseEvent& event) {
  Qt::MouseButtons down = event.buttons();
  // A button that goes down now was up before: a press of it still recorded is stale.
  if (event.type() == QEvent::MouseButtonPress) down.setFlag(event.button(), false);
  bool changed = false;
  for (Hold& hold : m_holds) {
    if (!(hold.held & ~down)) continue;
    hold.held &= down;
    changed = true;
  }
  if (changed) settle();
}

void DirectionHolds::end(Hold& hold) {
  if (!hold.held) return;
  hold.held = Qt::NoButton;
  settle();
}

// Runs the handlers that bring each output in line with its hold. A handler's error box runs an
// event loop; what changes meanwhile is settled once the handler is done, so that its frame goes
// first.
void DirectionHolds::settle() {
  for (Hold& hold : m_holds) hold.direction.button->setHeld(hold.held != Qt::NoButton);
  if (m_handlersRunning > 0) return;
  for (bool changed = true; changed;) {
    changed = false;
    for (Hold& hold : m_holds) {
      const bool held = hold.held != Qt::NoButton;
      if (hold.on == held) continue;
      hold.on = held;
      ++m_handlersRunning;
      (held ? hold.direction.pressed : hold.direction.released)();
      --m_handlersRunning;
      if (!held) letGoOfLostPress(hold.direction.button);
      changed = true;
    }
  }
}

bool DirectionHolds::eventFilter(QObject* watched, QEvent* event) {
  const auto type = event->type();
  switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove: followMouseButtons(*static_cast<QMouseEvent*>(event)); break;
    default: break;
  }
  if (watched == &m_window) {
    if (type == QEvent::WindowDeactivate || type == QEvent::WindowBlocked)
      for (Hold& hold : m_holds) end(hold);
  } else {
    const auto hold = std::ranges::find(
        m_holds, watched, [](const Hold& h) -> QObject* { return h.direction.button; });
    if (hold != m_holds.end() &&
        (type == QEvent::UngrabMouse || type == QEvent::Hide ||
         (type == QEvent::EnabledChange && !hold->direction.button->isEnabled())))
      end(*hold);
  }
  return QObject::eventFilter(watched, event);
}
