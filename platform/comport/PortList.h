#pragma once

#include <QComboBox>

// The settings dialog's list of ports. Port names can be as long as a mapping makes them, so the
// list takes the width of its longest name only up to a bound, and a name too long for it is
// shown shortened in the middle, its start and its end kept, both in the closed list and in the
// open one.
class PortList : public QComboBox {
  Q_OBJECT

public:
  explicit PortList(QWidget* parent = nullptr);

  // The widest the list grows, in average characters of its font.
  static constexpr int MaximumCharacters = 32;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  QSize bounded(QSize size) const;
};
