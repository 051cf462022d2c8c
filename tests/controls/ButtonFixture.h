#pragma once

#include "ColorButton.h"
#include "TestPalette.h"

#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QWidget>
#include <QWindow>

#include <memory>

// A shown, active window holding the colour button under test, a second colour button, a plain
// push button and an edit field, with the focus parked in the edit field (activating the window
// gives it to the first button) and the pointer over none of them.
struct ButtonWindow {
  QWidget window;
  TColorButton* button = new TColorButton(&window);
  TColorButton* other = new TColorButton(&window);
  QPushButton* plain = new QPushButton(QStringLiteral("Plain"), &window);
  QLineEdit* edit = new QLineEdit(&window);

  static constexpr QPoint Empty{390, 190};

  explicit ButtonWindow(QSize buttonSize) {
    window.setGeometry(0, 0, 400, 200);
    button->setGeometry(QRect(QPoint(10, 10), buttonSize));
    other->setGeometry(10, 120, 75, 25);
    plain->setGeometry(200, 120, 75, 25);
    edit->setGeometry(200, 10, 100, 22);
  }

  // Shows the window; false when the platform would not show or activate it.
  bool show() {
    window.show();
    if (!QTest::qWaitForWindowExposed(&window)) return false;
    window.activateWindow();
    if (!QTest::qWaitForWindowActive(&window)) return false;
    edit->setFocus();
    moveTo(Empty);
    return true;
  }

  QWindow* handle() const { return window.windowHandle(); }
  QPoint inWindow(QPoint inButton) const { return button->mapTo(&window, inButton); }

  // Mouse actions through the window system's queue, so that Qt dispatches enter, leave and the
  // mouse grab as for a real pointer. Points are in the window.
  void moveTo(QPoint at) { QTest::mouseMove(handle(), at); }
  void press(Qt::MouseButton b, QPoint at, Qt::KeyboardModifiers m = {}) {
    QTest::mousePress(handle(), b, m, at);
  }
  void release(Qt::MouseButton b, QPoint at, Qt::KeyboardModifiers m = {}) {
    QTest::mouseRelease(handle(), b, m, at);
  }
};

inline std::unique_ptr<ButtonWindow> makeShownWindow(QSize buttonSize = {97, 25}) {
  auto window = std::make_unique<ButtonWindow>(buttonSize);
  if (!window->show()) return nullptr;
  return window;
}

// The button as it paints itself now.
inline QImage render(QWidget* widget) {
  return widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

inline QColor pixelAt(const QImage& image, QPoint at) { return QColor(image.pixel(at)); }

inline QColor inverted(const QColor& c) {
  return QColor(255 - c.red(), 255 - c.green(), 255 - c.blue());
}

// Counts the events of one type that a widget receives, those passed on to it from a child
// included.
class EventCounter : public QObject {
public:
  EventCounter(QWidget* widget, QEvent::Type type) : m_type(type) {
    widget->installEventFilter(this);
  }
  int count() const { return m_count; }

protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == m_type) ++m_count;
    return false;
  }

private:
  QEvent::Type m_type;
  int m_count = 0;
};

// Lets pending repaints happen.
inline void settle() {
  QCoreApplication::sendPostedEvents();
  QCoreApplication::processEvents();
}
