#include "DesignFonts.h"

#include "Bevel.h"

#include <QAbstractButton>
#include <QFontMetrics>
#include <QLabel>
#include <QVariant>
#include <QWidget>

#include <climits>
#include <cmath>
#include <optional>

int DesignPixelSize(qreal points) { return static_cast<int>(std::lround(points * 96.0 / 72.0)); }

QFont DesignFont(QFont font) {
  if (font.family() == QLatin1String(DesignFamily))
    font.setFamily(QString::fromLatin1(SubstituteFamily));
  if (font.pointSizeF() > 0) font.setPixelSize(DesignPixelSize(font.pointSizeF()));
  return font;
}

int PixelSizeForCellHeight(QFont font, int cellHeight) {
  for (int size = qMax(cellHeight, 1); size > 1; --size) {
    font.setPixelSize(size);
    if (QFontMetrics(font).height() <= cellHeight) return size;
  }
  return 1;
}

namespace {

bool Fits(QFont font, int pixelSize, const QString& text, QSize box, TTextLayout layout) {
  font.setPixelSize(pixelSize);
  const QFontMetrics metrics(font);
  if (layout == TTextLayout::Wrapped) {
    const QRect needed = metrics.boundingRect(
        QRect(0, 0, box.width(), INT_MAX), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, text);
    return needed.width() <= box.width() && needed.height() <= box.height();
  }
  const QSize needed = metrics.size(Qt::TextSingleLine | Qt::TextShowMnemonic, text);
  return needed.width() <= box.width() && needed.height() <= box.height();
}

// A control's text and the box it has for it, for the controls that show one.
struct Caption {
  QString text;
  QSize box;
  TTextLayout layout = TTextLayout::OneLine;
};

std::optional<Caption> CaptionOf(const QWidget* widget) {
  if (const auto* label = qobject_cast<const QLabel*>(widget)) {
    // Rich text is laid out by other rules than these metrics.
    if (label->textFormat() != Qt::PlainText || label->text().isEmpty()) return std::nullopt;
    const int margins = 2 * label->margin();
    return Caption{label->text(), label->contentsRect().size() - QSize(margins, margins),
                   label->wordWrap() ? TTextLayout::Wrapped : TTextLayout::OneLine};
  }
  if (const auto* button = qobject_cast<const QAbstractButton*>(widget)) {
    if (button->text().isEmpty()) return std::nullopt;
    // The face inside the bevel, less one pixel each side for an outline or the pressed shift.
    const int frame = 2 * (BevelWidth + 1);
    return Caption{button->text(), button->size() - QSize(frame, frame)};
  }
  return std::nullopt;
}

void ApplyDesignFont(QWidget* widget, bool always) {
  const QVariant cell = widget->property(CellHeightProperty);
  const std::optional<Caption> caption = CaptionOf(widget);
  if (!always && !cell.isValid() && !caption && !widget->testAttribute(Qt::WA_SetFont))
    return;  // inherits from its parent, which is done already
  QFont font = DesignFont(widget->font());
  if (cell.isValid()) font.setPixelSize(PixelSizeForCellHeight(font, cell.toInt()));
  if (caption) {
    const bool grow = widget->property(AutoSizeProperty).toBool();
    font.setPixelSize(FittedPixelSize(font, caption->text, caption->box, caption->layout, grow));
  }
  widget->setFont(font);
}

}  // namespace

int FittedPixelSize(QFont font, const QString& text, QSize box, TTextLayout layout, bool grow) {
  int size = qMax(font.pixelSize(), 1);
  while (size > 1 && !Fits(font, size, text, box, layout)) --size;
  if (grow && Fits(font, size, text, box, layout)) {
    while (Fits(font, size + 1, text, box, layout)) ++size;
  }
  return size;
}

void ApplyDesignFonts(QWidget* root) {
  ApplyDesignFont(root, true);
  // Parents come before their children, so inherited families and sizes are converted first.
  for (QWidget* widget : root->findChildren<QWidget*>()) ApplyDesignFont(widget, false);
}
