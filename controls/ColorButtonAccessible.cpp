#include "ColorButtonAccessible.h"

#include "ColorButton.h"

ColorButtonAccessible::ColorButtonAccessible(TColorButton* button)
    : QAccessibleWidget(button, QAccessible::Button) {}

TColorButton* ColorButtonAccessible::Button() const { return static_cast<TColorButton*>(widget()); }

QAccessible::Role ColorButtonAccessible::role() const {
  return Button()->isCheckable() ? QAccessible::CheckBox : QAccessible::Button;
}

QString ColorButtonAccessible::text(QAccessible::Text t) const {
  if (t == QAccessible::Name && Button()->accessibleName().isEmpty()) return Button()->text();
  return QAccessibleWidget::text(t);
}

QAccessible::State ColorButtonAccessible::state() const {
  QAccessible::State state = QAccessibleWidget::state();
  state.checkable = Button()->isCheckable();
  state.checked = Button()->isChecked();
  state.pressed = Button()->isDown() || Button()->Held();
  return state;
}

QStringList ColorButtonAccessible::actionNames() const {
  QStringList names;
  if (widget()->isEnabled()) names << (Button()->isCheckable() ? toggleAction() : pressAction());
  return names + QAccessibleWidget::actionNames();
}

void ColorButtonAccessible::doAction(const QString& action) {
  if (!widget()->isEnabled()) return;
  if (action == pressAction() || action == toggleAction())
    Button()->click();
  else
    QAccessibleWidget::doAction(action);
}
