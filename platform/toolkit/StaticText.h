#pragma once

#include <QLabel>
#include <QString>

// Static text: plain text, left- and top-aligned, no border, no keyboard focus. With AutoSize it
// takes the size of its text (one line) and keeps its top-left corner; without it it keeps its
// size and wraps the text at word boundaries.
class TStaticText : public QLabel {
  Q_OBJECT
  Q_PROPERTY(bool autoSize READ autoSize WRITE setAutoSize)

public:
  explicit TStaticText(QWidget* parent = nullptr);

  bool autoSize() const { return m_autoSize; }
  void setAutoSize(bool autoSize);

  // Hides QLabel::setText so that an automatically sized text follows every new caption.
  void setText(const QString& text);

protected:
  void changeEvent(QEvent* event) override;
  void showEvent(QShowEvent* event) override;

private:
  void fitToText();

  bool m_autoSize = false;
  bool m_fitPending = false;
};
