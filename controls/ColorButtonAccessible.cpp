/*
 * Answers assistive technologies from the button's live state, keeping none of its own, and turns
 * their actions into clicks. What is not particular to the button falls to QAccessibleWidget.
 */
#include "ColorButtonAccessible.h"

#include "ColorButton.h"

ColorButtonAccessible::ColorButtonAccessible(TColorButton* button)
    : QAccessibleWidget(button, QAccessible::Button) {}

// The cast holds because the constructor accepts nothing but a TColorButton.
TColorButton* ColorButtonAccessible::button() const { return static_cast<TColorButton*>(widget()); }

QAccessible::Role ColorButtonAccessible::role() const {
  return button()->isCheckable() ? QAccessible::CheckBox : QAccessible::Button;
}

QString ColorButtonAccessible::text(QAccessible::Text t) const {
  // An accessible name set on the widget wins over the caption.
  if (t == QAccessible::Name && button()->accessibleName().isEmpty()) return button()->text();
  return QAccessibleWidget::text(t);
}

QAccessible::State ColorButtonAccessible::state() const {
  QAccessible::State state = QAccessibleWidget::state();
  state.checkable = button()->isCheckable();
  state.checked = button()->isChecked();
  // Either source is enough: a button held by the program reads as pressed even while isDown() is
  // false.
  state.pressed = button()->isDown() || button()->held();
  return state;
}

QStringList ColorButtonAccessible::actionNames() const {
  QStringList names;
  if (widget()->isEnabled()) names << (button()->isCheckable() ? toggleAction() : pressAction());
  return names + QAccessibleWidget::actionNames();
}

void ColorButtonAccessible::doAction(const QString& action) {
  // Matches actionNames(), which offers no press or toggle while disabled.
  if (!widget()->isEnabled()) return;
  if (action == pressAction() || action == toggleAction())
    button()->click();
  else
    QAccessibleWidget::doAction(action);
}
