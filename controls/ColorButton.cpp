#include "ColorButton.h"

#include "Bevel.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPolygon>

namespace {

QRect Shrunk(QRect rect, int n) { return rect.adjusted(n, n, -n, -n); }

// Restores the painter's pen, brush, font, clip and composition mode when the drawing step ends.
class PainterState {
public:
  explicit PainterState(QPainter& painter) : m_painter(painter) { m_painter.save(); }
  ~PainterState() { m_painter.restore(); }
  PainterState(const PainterState&) = delete;
  PainterState& operator=(const PainterState&) = delete;

private:
  QPainter& m_painter;
};

bool NoShiftCtrlAlt(const QKeyEvent* key) {
  return !(key->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier));
}

bool IsEnterKey(const QKeyEvent* key) {
  return key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
}

}  // namespace

// The button's drawing surface, made once with the button: it is attached to the painter of a paint
// request only while that request is drawn, and draws in TColor, resolving system colours at that
// moment. Rectangles exclude their right column and bottom row, as QRect's width and height count.
class TColorButton::Canvas {
public:
  // While it lives the canvas draws on the painter with a copy of the given font; its end puts the
  // painter back as it was, also when a drawing step throws.
  class Attachment {
  public:
    Attachment(Canvas& canvas, QPainter& painter, const QFont& font)
        : m_canvas(canvas), m_state(painter) {
      painter.setFont(font);
      m_canvas.m_painter = &painter;
    }
    ~Attachment() { m_canvas.m_painter = nullptr; }
    Attachment(const Attachment&) = delete;
    Attachment& operator=(const Attachment&) = delete;

  private:
    Canvas& m_canvas;
    PainterState m_state;
  };

  [[nodiscard]] Attachment Attach(QPainter& painter, const QFont& font) {
    return {*this, painter, font};
  }

  void FillRect(QRect rect, TColor color) { Fill(rect, ColorToRGB(color)); }

  // A 1-pixel edge along the inside of the rectangle, the inside left as it is.
  void FrameRect(QRect rect, TColor color) {
    const QColor rgb = ColorToRGB(color);
    const int right = rect.left() + rect.width();
    const int bottom = rect.top() + rect.height();
    HLine(rect.left(), right, rect.top(), rgb);
    HLine(rect.left(), right, bottom - 1, rgb);
    VLine(rect.left(), rect.top(), bottom, rgb);
    VLine(right - 1, rect.top(), bottom, rgb);
  }

  void Rectangle(QRect rect, TColor pen, TColor brush) {
    FillRect(rect, brush);
    FrameRect(rect, pen);
  }

  // The standard raised push-button frame, 2 pixels on every side; the inactive form takes the
  // disabled colours. Returns the rectangle inside it.
  QRect PushButtonFrame(QRect rect, bool inactive) {
    return DrawBevel(Painter(), rect, TBevel::Raised, inactive);
  }

  // Width and height of the text as it stands, an "&" counted as a character.
  QSize TextExtent(const QString& text) const {
    const QFontMetrics metrics(Painter().font());
    return {metrics.horizontalAdvance(text), metrics.height()};
  }

  // One line centred in the rectangle and cut off at its edges (drawText clips to the rectangle
  // unless told not to); "&" underlines the next character.
  void CaptionText(QRect rect, const QString& text, TColor color) {
    QPainter& painter = Painter();
    const PainterState state(painter);
    painter.setPen(ColorToRGB(color));
    painter.drawText(rect, Qt::AlignCenter | Qt::TextSingleLine | Qt::TextShowMnemonic, text);
  }

  // The text embossed as the window system shows disabled text, drawn as it stands, not cut off.
  void EmbossedText(QPoint topLeft, const QString& text) {
    DrawEmbossedText(Painter(), QRect(topLeft, TextExtent(text)),
                     Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine | Qt::TextDontClip, text);
  }

  // The dotted focus rectangle: every other pixel of its edge inverted, so that drawing it twice
  // leaves nothing.
  void FocusRect(QRect rect) {
    if (rect.isEmpty()) return;
    const int l = rect.left();
    const int t = rect.top();
    const int r = l + rect.width();
    const int b = t + rect.height();
    QPolygon dots;
    const auto dot = [&](int x, int y) {
      if ((x - l + y - t) % 2 == 0) dots << QPoint(x, y);
    };
    for (int x = l; x < r; ++x) {
      dot(x, t);
      if (b - 1 > t) dot(x, b - 1);
    }
    for (int y = t + 1; y < b - 1; ++y) {
      dot(l, y);
      if (r - 1 > l) dot(r - 1, y);
    }
    QPainter& painter = Painter();
    const PainterState state(painter);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    painter.setPen(QPen(QColor(255, 255, 255), 0));
    painter.drawPoints(dots);
  }

private:
  QPainter& Painter() const {
    Q_ASSERT(m_painter);
    return *m_painter;
  }

  void Fill(QRect rect, const QColor& color) {
    if (!rect.isEmpty()) Painter().fillRect(rect, color);
  }
  void HLine(int left, int right, int y, const QColor& color) {
    Fill(QRect(left, y, right - left, 1), color);
  }
  void VLine(int x, int top, int bottom, const QColor& color) {
    Fill(QRect(x, top, 1, bottom - top), color);
  }

  QPainter* m_painter = nullptr;
};

namespace {

// What assistive technologies read of a colour button: a push button (a check box when it is
// checkable) named by its caption, with its hint as the description, checked when it is, and
// pressed while the mouse holds it or the program takes it as held.
class TColorButtonAccessible : public QAccessibleWidget {
public:
  explicit TColorButtonAccessible(TColorButton* button)
      : QAccessibleWidget(button, QAccessible::Button) {}

  QAccessible::Role role() const override {
    return Button()->isCheckable() ? QAccessible::CheckBox : QAccessible::Button;
  }

  QString text(QAccessible::Text t) const override {
    if (t == QAccessible::Name && Button()->accessibleName().isEmpty()) return Button()->text();
    return QAccessibleWidget::text(t);
  }

  QAccessible::State state() const override {
    QAccessible::State state = QAccessibleWidget::state();
    state.checkable = Button()->isCheckable();
    state.checked = Button()->isChecked();
    state.pressed = Button()->isDown() || Button()->Held();
    return state;
  }

  QStringList actionNames() const override {
    QStringList names;
    if (widget()->isEnabled()) names << (Button()->isCheckable() ? toggleAction() : pressAction());
    return names + QAccessibleWidget::actionNames();
  }

  void doAction(const QString& action) override {
    if (!widget()->isEnabled()) return;
    if (action == pressAction() || action == toggleAction())
      Button()->click();
    else
      QAccessibleWidget::doAction(action);
  }

private:
  TColorButton* Button() const { return static_cast<TColorButton*>(widget()); }
};

QAccessibleInterface* ColorButtonAccessibleFactory(const QString& className, QObject* object) {
  if (className == QLatin1String("TColorButton") && object->isWidgetType())
    return new TColorButtonAccessible(static_cast<TColorButton*>(object));  // QAccessible owns it
  return nullptr;
}

}  // namespace

TColorButton::TColorButton(QWidget* parent)
    : QPushButton(parent), DrawCanvas(std::make_unique<Canvas>()) {
  static const bool factoryInstalled = [] {
    QAccessible::installFactory(ColorButtonAccessibleFactory);
    return true;
  }();
  Q_UNUSED(factoryInstalled);
  resize(75, 25);
  // Tab gives the focus through the policy; a left press takes it in mousePressEvent, so that the
  // right and middle buttons leave the focus where it is, as on a native push button.
  setFocusPolicy(Qt::TabFocus);
  // Every paint covers the whole button.
  setAttribute(Qt::WA_OpaquePaintEvent);
  m_focusWatch = connect(qApp, &QApplication::focusChanged, this,
                         [this](QWidget*, QWidget* now) { FocusChanged(now); });
  connect(this, &QAbstractButton::pressed, this, &TColorButton::ResumePaint);
  connect(this, &QAbstractButton::released, this, &TColorButton::ResumePaint);
  WatchWindowKeys();
}

TColorButton::~TColorButton() { disconnect(m_focusWatch); }

void TColorButton::SetHeld(bool held) {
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
void TColorButton::FocusChanged(QWidget* now) {
  if (!now || now->window() != window()) return;
  if (auto* button = qobject_cast<QPushButton*>(now)) {
    SetActiveLook(button == this);
  } else {
    SetActiveLook(isDefault());
  }
}

// The face takes the hover colour between an enter and the next leave. A leave with no enter before
// it (or a second one) restores nothing: there is no face colour saved to go back to.
void TColorButton::HoverEnter() {
  if (m_hovered) return;
  m_hovered = true;
  SavedBackColor = m_backColor;
  SetBackColor(m_hoverColor);
  update();
}

void TColorButton::HoverLeave() {
  if (!m_hovered) return;
  m_hovered = false;
  SetBackColor(SavedBackColor);
  update();
}

bool TColorButton::CanTakeFocus() const {
  return isVisible() && isEnabled() && (focusPolicy() & Qt::TabFocus);
}

// Enter for a Default button and Escape for a Cancel one reach the window when the focused widget
// leaves them unused, so the button watches the keys of the window it is on.
void TColorButton::WatchWindowKeys() {
  QWidget* now = window();
  if (now == m_watchedWindow) return;
  if (m_watchedWindow) m_watchedWindow->removeEventFilter(this);
  m_watchedWindow = now != this ? now : nullptr;
  if (m_watchedWindow) m_watchedWindow->installEventFilter(this);
}

bool TColorButton::eventFilter(QObject* watched, QEvent* event) {
  if (watched == m_watchedWindow && event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    if (NoShiftCtrlAlt(key) && CanTakeFocus()) {
      // A focused push button is the active one itself; Qt's own push buttons decide for
      // themselves.
      const bool defaultClick = IsEnterKey(key) && isDefault() &&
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
    case QEvent::Enter: HoverEnter(); break;
    case QEvent::Leave: HoverLeave(); break;
    case QEvent::ParentChange:
    case QEvent::Show: WatchWindowKeys(); break;
    default: break;
  }
  return QPushButton::event(event);
}

void TColorButton::keyPressEvent(QKeyEvent* event) {
  if (IsEnterKey(event) && NoShiftCtrlAlt(event)) {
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
void TColorButton::WithoutImmediatePaint(BaseHandler handler) {
  const QPointer<TColorButton> alive(this);
  setUpdatesEnabled(false);
  m_paintDeferred = true;
  handler();
  if (alive) ResumePaint();
}

void TColorButton::ResumePaint() {
  if (!m_paintDeferred) return;
  m_paintDeferred = false;
  setUpdatesEnabled(true);  // schedules the paint that was left out
}

void TColorButton::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) {
    setFocus(Qt::MouseFocusReason);
    WithoutImmediatePaint([&] { QPushButton::mousePressEvent(event); });
  }
  // The press is the button's whichever mouse button it is: it goes no further to the parent.
  event->accept();
  emit MouseDown(event->button(), event->modifiers(), event->position().toPoint());
}

void TColorButton::mouseReleaseEvent(QMouseEvent* event) {
  const QPointer<TColorButton> alive(this);
  if (event->button() == Qt::LeftButton)
    WithoutImmediatePaint([&] { QPushButton::mouseReleaseEvent(event); });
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
      HoverEnter();
    } else {
      HoverLeave();
    }
  }
  QPushButton::mouseMoveEvent(event);
}

void TColorButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const auto attachment = DrawCanvas->Attach(painter, font());
  RenderButton(rect(), isDown(), hasFocus(), !isEnabled());
}

void TColorButton::RenderButton(QRect rect, bool pressed, bool focused, bool disabled) {
  Canvas& canvas = *DrawCanvas;
  const QRect item = rect;

  // Outline
  if (m_activeLook || focused) {
    canvas.FrameRect(rect, clWindowFrame);
    rect = Shrunk(rect, 1);
  }

  // Frame: while pressed a shadow edge, the face moved one pixel right and down
  if (pressed) {
    canvas.Rectangle(rect, clBtnShadow, clBtnFace);
    rect = Shrunk(rect, 1).translated(1, 1);
  } else {
    rect = canvas.PushButtonFrame(rect, disabled);
  }

  // Face
  canvas.FillRect(rect, m_backColor);

  // Caption: a disabled one is embossed and placed by the face's size alone, counted from the
  // button's corner
  if (!disabled) {
    canvas.CaptionText(rect, text(), m_foreColor);
  } else {
    const QSize extent = canvas.TextExtent(text());
    canvas.EmbossedText(
        QPoint((rect.width() - extent.width()) / 2, (rect.height() - extent.height()) / 2), text());
  }

  // Focus rectangle, where the pressed shift does not reach
  if (m_activeLook && focused) canvas.FocusRect(Shrunk(item, 4));
}
