#pragma once

#include <QFont>

class QWidget;

// The stored layouts give fonts as "MS Sans Serif" in points at 96 pixels per inch, with
// positions and sizes in pixels. Linux has no "MS Sans Serif", so the metric-compatible
// Liberation Sans (which has every Polish letter) stands in, and point sizes become pixel sizes
// at 96 dpi (8 pt -> 11 px), so that text fits the pixel geometry whatever the screen's DPI.
// High-DPI screens are left to Qt's device-pixel-ratio scaling, which scales everything alike.

inline constexpr char DesignFamily[] = "MS Sans Serif";
inline constexpr char SubstituteFamily[] = "Liberation Sans";
// Dynamic property: the font is given by the height of the whole character cell, internal
// leading included, in pixels (an int).
inline constexpr char CellHeightProperty[] = "cellHeight";

// Pixels at 96 dpi for a size in points, rounded: 8 -> 11, 10 -> 13, 12 -> 16.
int DesignPixelSize(qreal points);

// The design font as used here: family substituted, point size turned into pixels.
QFont DesignFont(QFont font);

// The largest pixel size of the font whose character cell (QFontMetrics::height) is at most the
// given height; at least 1.
int PixelSizeForCellHeight(QFont font, int cellHeight);

// Applies the above to the root and to every descendant that sets a font of its own, and gives
// widgets with the cell-height property their pixel size. Call after the layout is set up.
void ApplyDesignFonts(QWidget* root);
