#include "StaticText.h"

#include <QEvent>

TStaticText::TStaticText(QWidget* parent) : QLabel(parent) {
  setTextFormat(Qt::PlainText);
  setAlignment(Qt::AlignLeft | Qt::AlignTop);
  setWordWrap(true);
  setFocusPolicy(Qt::NoFocus);
  // Window text even on a button-face background, where Qt would pick the button-text colour.
  setForegroundRole(QPalette::WindowText);
}

void TStaticText::setAutoSize(bool autoSize) {
  if (m_autoSize == autoSize) return;
  m_autoSize = autoSize;
  setWordWrap(!autoSize);
  fitToText();
}

void TStaticText::setText(const QString& text) {
  QLabel::setText(text);
  fitToText();
}

void TStaticText::changeEvent(QEvent* event) {
  QLabel::changeEvent(event);
  if (event->type() == QEvent::FontChange) fitToText();
}

void TStaticText::showEvent(QShowEvent* event) {
  if (m_fitPending) fitToText();
  QLabel::showEvent(event);
}

// Measuring loads the fonts, which takes long the first time: a window that is still being made
// measures when it is shown, so that nothing it does first has to wait for that.
void TStaticText::fitToText() {
  m_fitPending = m_autoSize && !isVisible();
  if (m_autoSize && !m_fitPending) resize(sizeHint());
}
