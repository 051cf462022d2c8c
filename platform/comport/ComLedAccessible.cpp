/*
 * Works out the lamp's accessible name from its current state at each request, keeping no copy;
 * other texts come from QAccessibleWidget.
 */
#include "ComLedAccessible.h"

#include "ComLed.h"

ComLedAccessible::ComLedAccessible(TComLed* led) : QAccessibleWidget(led, QAccessible::Graphic) {}

QString ComLedAccessible::text(QAccessible::Text t) const {
  if (t != QAccessible::Name) return QAccessibleWidget::text(t);
  return static_cast<const TComLed*>(widget())->State() == TComLed::lsOn
             ? QStringLiteral("włączone")
             : QStringLiteral("wyłączone");
}
