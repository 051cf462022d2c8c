#pragma once

#include <QColor>
#include <QPalette>

#include <cstdint>

// A colour as the windows store it: a literal colour is $00BBGGRR (red in the lowest byte);
// $FF0000nn names the window system's colour number nn and is looked up only when drawing, so it
// follows the palette in use at that moment.
using TColor = std::uint32_t;

// System colours, by the window system's colour numbers.
inline constexpr TColor clWindowFrame = 0xFF000006;
inline constexpr TColor clWindowText = 0xFF000008;
inline constexpr TColor clBtnFace = 0xFF00000F;
inline constexpr TColor clBtnShadow = 0xFF000010;
inline constexpr TColor clGrayText = 0xFF000011;
inline constexpr TColor clBtnText = 0xFF000012;
inline constexpr TColor clBtnHighlight = 0xFF000014;
inline constexpr TColor cl3DDkShadow = 0xFF000015;
inline constexpr TColor cl3DLight = 0xFF000016;

// Literal colours.
inline constexpr TColor clMaroon = 0x000080;
inline constexpr TColor clGreen = 0x008000;
inline constexpr TColor clLime = 0x00FF00;
inline constexpr TColor clYellow = 0x00FFFF;
inline constexpr TColor clNavy = 0x800000;
inline constexpr TColor clTeal = 0x808000;
inline constexpr TColor clBlue = 0xFF0000;
inline constexpr TColor clSkyBlue = 0xF0CAA6;

// The real colour of c: a literal as it is, a system colour from the application's palette as it
// is now, in the given colour group (the inactive form of a frame, say, takes the disabled group).
QColor colorToRgb(TColor c, QPalette::ColorGroup group);
QColor colorToRgb(TColor c);
