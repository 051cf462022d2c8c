#include "DesignFonts.h"

#include <QFontMetrics>
#include <QVariant>
#include <QWidget>

#include <cmath>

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

void ApplyDesignFont(QWidget* widget, bool always) {
  const QVariant cell = widget->property(CellHeightProperty);
  if (!always && !cell.isValid() && !widget->testAttribute(Qt::WA_SetFont))
    return;  // inherits from its parent, which is done already
  QFont font = DesignFont(widget->font());
  if (cell.isValid()) font.setPixelSize(PixelSizeForCellHeight(font, cell.toInt()));
  widget->setFont(font);
}

}  // namespace

void ApplyDesignFonts(QWidget* root) {
  ApplyDesignFont(root, true);
  // Parents come before their children, so inherited families and sizes are converted first.
  for (QWidget* widget : root->findChildren<QWidget*>()) ApplyDesignFont(widget, false);
}
