#pragma once

#include "SubstituteFont.h"

#include <QFont>
#include <QSize>

class QString;
class QWidget;

// The stored layouts give fonts as "MS Sans Serif" in points at 96 pixels per inch, with
// positions and sizes in pixels. Linux has no "MS Sans Serif", so the metric-compatible
// Liberation Sans (which has every Polish letter) stands in; on Windows, where it is a bitmap
// font of a few sizes, its scalable successor "Microsoft Sans Serif" does (SubstituteFont.h of
// each system). Point sizes become pixel sizes at 96 dpi (8 pt -> 11 px), so that text fits the
// pixel geometry whatever the screen's DPI.
// High-DPI screens are left to Qt's device-pixel-ratio scaling, which scales everything alike.
//
// The stand-in's letters are not as wide as the design's, so each control's size is then fitted
// to the box the layout gives it: a control whose designed size came from its text (AutoSize)
// takes the largest size at which its text fills that box; any other keeps the designed size
// unless its caption would not fit its box, and then takes the largest that fits.

inline constexpr char DesignFamily[] = "MS Sans Serif";
// Dynamic property: the font is given by the height of the whole character cell, internal
// leading included, in pixels (an int).
inline constexpr char CellHeightProperty[] = "cellHeight";
// Property (bool): the control's designed size is that of its text, in the design's font.
inline constexpr char AutoSizeProperty[] = "autoSize";

// Pixels at 96 dpi for a size in points, rounded: 8 -> 11, 10 -> 13, 12 -> 16.
int designPixelSize(qreal points);

// The design font as used here: family substituted, point size turned into pixels.
QFont designFont(QFont font);

// The largest pixel size of the font whose character cell (QFontMetrics::height) is at most the
// given height; at least 1.
int pixelSizeForCellHeight(QFont font, int cellHeight);

// How a text is laid out in its box: on one line, or wrapped at word boundaries.
enum class TextLayout { OneLine, Wrapped };

// The pixel size for a text in a box, starting from the font's own size: with grow, the largest
// at which the text fits; otherwise the font's size if the text fits, else the largest that
// does. At least 1.
int fittedPixelSize(QFont font, const QString& text, QSize box, TextLayout layout, bool grow);

// Applies the above to the root and to every descendant that sets a font of its own or shows a
// text, and gives widgets with the cell-height property their pixel size first. Call after the
// layout is set up and before anything resizes the controls: their sizes are the designed boxes.
void applyDesignFonts(QWidget* root);
