#pragma once

#include <QAccessibleWidget>

class TComLed;

// Screen readers get the lamp as the picture it is, named by its state in words, in the panel's
// language, so that the name changes (with its event) as the lamp switches; the description
// stays the program's (the accessible description, else the hint). A picture, since Qt's bridge
// gives an indicator no role that screen readers know.
class ComLedAccessible : public QAccessibleWidget {
public:
  explicit ComLedAccessible(TComLed* led);

  QString text(QAccessible::Text t) const override;
};
