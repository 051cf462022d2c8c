#pragma once

#include <QObject>

#include <array>
#include <functional>

class QMouseEvent;
class QWidget;
class TColorButton;

// The camera's hold-to-move buttons. A direction is held exactly while a mouse button that went
// down on its button is still down: its press handler runs when the first of them goes down, its
// release handler when the last is up, or when the release can no longer come (the window
// deactivated or blocked by a modal one, the button hidden, disabled or ungrabbed). The mouse
// buttons are read from every mouse event of the program, since a release may reach no button
// at all (Qt gives the releases of a press that began outside the program to no widget).
class DirectionHolds : public QObject {
  Q_OBJECT

public:
  struct Direction {
    TColorButton* button = nullptr;
    // Neither may throw: a failure is reported inside, as the panel's handlers are.
    std::function<void()> pressed;
    std::function<void()> released;
  };

  // Follows the mouse from now on, for the directions on window, until it goes with the window.
  DirectionHolds(QWidget& window, std::array<Direction, 4> directions);

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  struct Hold {
    Direction direction;
    Qt::MouseButtons held{};  // went down on the button and are still down
    bool on = false;          // the press handler has run, the release handler not yet
  };

  void followMouseButtons(const QMouseEvent& event);
  void end(Hold& hold);
  void settle();

  QWidget& m_window;
  std::array<Hold, 4> m_holds;
  int m_handlersRunning = 0;
};
