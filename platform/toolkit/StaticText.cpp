#include "StaticText.h"

TStaticText::TStaticText(QWidget* parent) : QLabel(parent) {
  setTextFormat(Qt::PlainText);
  setAlignment(Qt::AlignLeft | Qt::AlignTop);
  setWordWrap(true);
  setFocusPolicy(Qt::NoFocus);
  // Window text even on a button-face background, where Qt would pick the button-text colour.
  setForegroundRole(QPalette::WindowText);
}

void TStaticText::setAutoSize(bool autoSize) {
  m_autoSize = autoSize;
  setWordWrap(!autoSize);
}
