#pragma once

#include <QAccessible>
#include <QLatin1String>
#include <QObject>
#include <QString>

// Gives assistive technologies Make(widget) as the accessible interface of every widget of class
// Widget, by a factory that Qt asks for each class of a widget from its own class upwards. Call it
// from Widget's constructor: the factory is installed once a process, at the first call.
template <typename Widget, QAccessibleInterface* (*Make)(Widget*)>
void installAccessibleFactory() {
  static const bool installed = [] {
    QAccessible::installFactory(
        [](const QString& className, QObject* object) -> QAccessibleInterface* {
          if (className != QLatin1String(Widget::staticMetaObject.className()) ||
              !object->isWidgetType())
            return nullptr;
          return Make(static_cast<Widget*>(object));  // QAccessible owns it
        });
    return true;
  }();
  Q_UNUSED(installed);
}
