#include "ShowPlacement.h"

#include "FrameExtents.h"

#include <QEvent>
#include <QMargins>
#include <QWidget>

#include <optional>
#include <utility>

namespace {
// The frame around the client area as Qt has it: none until the window manager has told, and
// while it puts its frame on, at times a frame that does not surround the client area at all.
QMargins knownFrame(const QWidget& window) {
  const QRect frame = window.frameGeometry();
  const QRect client = window.geometry();
  const QMargins margins(client.left() - frame.left(), client.top() - frame.top(),
                         frame.right() - client.right(), frame.bottom() - client.bottom());
  const bool surrounds =
      margins.left() >= 0 && margins.top() >= 0 && margins.right() >= 0 && margins.bottom() >= 0;
  return surrounds ? margins : QMargins();
}
}  // namespace

ShowPlacement::ShowPlacement(QWidget& window, Place place)
    : QObject(&window), m_window(window), m_place(std::move(place)) {
  window.installEventFilter(this);
}

bool ShowPlacement::eventFilter(QObject* watched, QEvent* event) {
  if (watched != &m_window || event->type() != QEvent::Show || event->spontaneous()) return false;
  const std::optional<QMargins> told = askFrameExtents(m_window);
  const QMargins frame = told.value_or(knownFrame(m_window));
  // pos() is where the frame's corner is asked to be, also while Qt knows no frame.
  const QPoint place = m_place(m_window, QRect(m_window.pos(), m_window.size().grownBy(frame)));
  if (told) {
    // The client area where that puts it: Qt would take a new position of a window that it has
    // made but not yet mapped as the client area's, as it knows no frame yet.
    m_window.setGeometry(QRect(place + QPoint(frame.left(), frame.top()), m_window.size()));
  } else {
    m_window.move(place);
  }
  return false;
}
