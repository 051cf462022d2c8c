#pragma once

#include <QAccessibleWidget>

class TColorButton;

// What assistive technologies read of a colour button: a push button (a check box when it is
// checkable) named by its caption, with its hint as the description, checked when it is, and
// pressed while the mouse holds it or the program takes it as held.
class ColorButtonAccessible : public QAccessibleWidget {
public:
  explicit ColorButtonAccessible(TColorButton* button);

  QAccessible::Role role() const override;
  QString text(QAccessible::Text t) const override;
  QAccessible::State state() const override;
  QStringList actionNames() const override;
  void doAction(const QString& action) override;

private:
  TColorButton* button() const;
};
