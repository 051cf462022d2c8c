#pragma once

#include <QLabel>

// Static text: plain text, left- and top-aligned, no border, no keyboard focus. Without autoSize
// it wraps the text at word boundaries inside its box. With autoSize the text is one line and the
// box is the one the layout gives: the size the text took in the design's font, which the design
// fonts fit the stand-in's text into (applyDesignFonts), so that its background shows as designed.
class TStaticText : public QLabel {
  Q_OBJECT
  Q_PROPERTY(bool autoSize READ autoSize WRITE setAutoSize)

public:
  explicit TStaticText(QWidget* parent = nullptr);

  bool autoSize() const { return m_autoSize; }
  void setAutoSize(bool autoSize);

private:
  bool m_autoSize = false;
};
