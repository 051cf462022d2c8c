#include "DesignFonts.h"

#include "Bevel.h"

#include <QAbstractButton>
#include <QFontMetrics>
#include <QLabel>
#include <QVariant>
#include <QWidget>

#include <algorithm>
#include <climits>
#include <cmath>
#include <optional>

int designPixelSize(qreal points) { return static_cast<int>(std::lround(points * 96.0 / 72.0)); }

QFont designFont(QFont font) {
  if (font.family() == QLatin1String(DesignFamily))
    font.setFamily(QString::fromLatin1(SubstituteFamily));
  if (font.pointSizeF() > 0) font.setPixelSize(designPixelSize(font.pointSizeF()));
  return font;
}

int pixelSizeForCellHeight(QFont font, int cellHeight) {
  for (int size = qMax(cellHeight, 1); size > 1; --size) {
    font.setPixelSize(size);
    if (QFontMetrics(font).height() <= cellHeight) return size;
  }
  return 1;
}

namespace {

QSize neededSize(QFont font, int pixelSize, const QString& text, QSize box, TextLayout layout) {
  font.setPixelSize(pixelSize);
  const QFontMetrics metrics(font);
  if (layout == TextLayout::Wrapped)
    return metrics
        .boundingRect(QRect(0, 0, box.width(), INT_MAX),
                      Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, text)
        .size();
  return metrics.size(Qt::TextSingleLine | Qt::TextShowMnemonic, text);
}

bool fitsAt(const QFont& font, int pixelSize, const QString& text, QSize box, TextLayout layout) {
  const QSize needed = neededSize(font, pixelSize, text, box, layout);
  return needed.width() <= box.width() && needed.height() <= box.height();
}

// A control's text and the box it has for it, for the controls that show one.
struct Caption {
  QString text;
  QSize box;
  TextLayout layout = TextLayout::OneLine;
};

std::optional<Caption> captionOf(const QWidget* widget) {
  if (const auto* label = qobject_cast<const QLabel*>(widget)) {
    // Rich text is laid out by other rules than these metrics.
    if (label->textFormat() != Qt::PlainText || label->text().isEmpty()) return std::nullopt;
    const int margins = 2 * label->margin();
    return Caption{label->text(), label->contentsRect().size() - QSize(margins, margins),
                   label->wordWrap() ? TextLayout::Wrapped : TextLayout::OneLine};
  }
  if (const auto* button = qobject_cast<const QAbstractButton*>(widget)) {
    if (button->text().isEmpty()) return std::nullopt;
    // The face inside the bevel, less one pixel each side for an outline or the pressed shift.
    const int frame = 2 * (BevelWidth + 1);
    return Caption{button->text(), button->size() - QSize(frame, frame)};
  }
  return std::nullopt;
}

void applyDesignFont(QWidget* widget, bool always) {
  const QVariant cell = widget->property(CellHeightProperty);
  const std::optional<Caption> caption = captionOf(widget);
  if (!always && !cell.isValid() && !caption && !widget->testAttribute(Qt::WA_SetFont))
    return;  // inherits from its parent, which is done already
  QFont font = designFont(widget->font());
  if (cell.isValid()) font.setPixelSize(pixelSizeForCellHeight(font, cell.toInt()));
  if (caption) {
    const bool grow = widget->property(AutoSizeProperty).toBool();
    font.setPixelSize(fittedPixelSize(font, caption->text, caption->box, caption->layout, grow));
  }
  widget->setFont(font);
}

}  // namespace

// Every size tried loads the font at that size, which takes a while, so the search starts where
// the designed size's extent says the box is filled: one line of text grows about in proportion
// to its font (a wrapped one does not, so that starts from the designed size).
int fittedPixelSize(QFont font, const QString& text, QSize box, TextLayout layout, bool grow) {
  const int designed = qMax(font.pixelSize(), 1);
  const QSize needed = neededSize(font, designed, text, box, layout);
  const bool fits = needed.width() <= box.width() && needed.height() <= box.height();
  if (fits && !grow) return designed;
  int size = designed;
  if (layout == TextLayout::OneLine && needed.width() > 0 && needed.height() > 0) {
    const double scale =
        std::min(double(box.width()) / needed.width(), double(box.height()) / needed.height());
    size = std::max(1, static_cast<int>(designed * scale));
  }
  const int largest = grow ? INT_MAX : designed - 1;
  size = std::min(size, largest);
  while (size > 1 && !fitsAt(font, size, text, box, layout)) --size;
  while (size < largest && fitsAt(font, size + 1, text, box, layout)) ++size;
  return size;
}

void applyDesignFonts(QWidget* root) {
  applyDesignFont(root, true);
  // Parents come before their children, so inherited families and sizes are converted first.
  for (QWidget* widget : root->findChildren<QWidget*>()) applyDesignFont(widget, false);
}
