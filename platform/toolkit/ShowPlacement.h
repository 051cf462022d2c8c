#pragma once

#include <QObject>
#include <QPoint>
#include <QRect>

#include <functional>

class QWidget;

// Places a top-level window by its frame each time the program shows it, before it is mapped:
// a window shown for the first time has no frame that Qt knows of, so the window manager is asked
// for the frame it will put around it (askFrameExtents). A window that comes back from being
// minimised is left where it is. A child of the window it watches.
class ShowPlacement : public QObject {
  Q_OBJECT

public:
  // Where a window's frame, the rectangle, is to go.
  using Place = std::function<QPoint(const QWidget& window, QRect frame)>;
  ShowPlacement(QWidget& window, Place place);

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  QWidget& m_window;
  Place m_place;
};
