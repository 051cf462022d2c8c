#pragma once

#include <QAccessibleWidget>

class QPushButton;

// What assistive technologies read of a colour button: a push button (a check box when it is
// checkable) named by its caption, with its hint as the description, checked when it is, and
// pressed while the mouse holds it or the program takes it as held (its "held" property). It
// knows the button as a push button only, so that the button can make it.
class ColorButtonAccessible : public QAccessibleWidget {
public:
  explicit ColorButtonAccessible(QPushButton* button);

  QAccessible::Role role() const override;
  QString text(QAccessible::Text t) const override;
  QAccessible::State state() const override;
  QStringList actionNames() const override;
  void doAction(const QString& action) override;

private:
  QPushButton* button() const;
};
