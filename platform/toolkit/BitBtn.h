#pragma once

#include <QPushButton>

// The OK button of a dialog: caption "OK" with a green check-mark glyph, the dialog's default
// button (Enter presses it), not a cancel button; a click accepts the dialog it is in.
class TBitBtn : public QPushButton {
  Q_OBJECT

public:
  explicit TBitBtn(QWidget* parent = nullptr);

  // The check-mark glyph, drawn at the given size.
  static QPixmap checkGlyph(int size);
};
