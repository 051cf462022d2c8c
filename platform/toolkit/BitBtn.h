#pragma once

#include <QPushButton>

// The OK button of a dialog: caption "OK" with a green check-mark glyph, the dialog's default
// button (Enter presses it), not a cancel button; a click accepts the dialog it is in. It is drawn
// in the classic look of the program's other buttons: the window frame's outline of the default
// button, the raised bevel, sunken while held, and the dotted focus rectangle while it has the
// focus.
class TBitBtn : public QPushButton {
  Q_OBJECT

public:
  explicit TBitBtn(QWidget* parent = nullptr);

  // The check-mark glyph, drawn at the given size.
  static QPixmap checkGlyph(int size);

protected:
  void paintEvent(QPaintEvent* event) override;
};
