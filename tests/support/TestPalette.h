/*
 * Gives tests that compare pixels a fixed palette. testPalette() assigns the named constants to
 * roles, and a test can expect the same constants in what was drawn, so that a wrong pixel points
 * to the role that painted it.
 */
#pragma once

#include <QColor>
#include <QPalette>

// The palette the tests draw with: every role its own colour, none of them one of the literal
// colours the tests give the buttons.
namespace TestColors {
inline const QColor WindowText(0x11, 0x12, 0x13);
inline const QColor Button(0xC1, 0xC2, 0xC3);
inline const QColor ButtonText(0x31, 0x32, 0x33);
inline const QColor Light(0xF1, 0xF2, 0xF3);
inline const QColor Midlight(0xE1, 0xE2, 0xE3);
inline const QColor Dark(0x81, 0x82, 0x83);
inline const QColor Shadow(0x01, 0x02, 0x03);
inline const QColor DisabledLight(0xF5, 0xE5, 0xE6);
inline const QColor DisabledMidlight(0xE5, 0xD5, 0xD6);
inline const QColor DisabledDark(0x85, 0x75, 0x76);
inline const QColor DisabledShadow(0x45, 0x35, 0x36);
}  // namespace TestColors

inline QPalette testPalette() {
  using namespace TestColors;
  // The roles not set below are derived from these two, the button and the window colour.
  QPalette palette(Button, QColor(0xD1, 0xD2, 0xD3));
  palette.setColor(QPalette::WindowText, WindowText);
  palette.setColor(QPalette::ButtonText, ButtonText);
  palette.setColor(QPalette::Light, Light);
  palette.setColor(QPalette::Midlight, Midlight);
  palette.setColor(QPalette::Dark, Dark);
  palette.setColor(QPalette::Mid, QColor(0xA1, 0xA2, 0xA3));
  palette.setColor(QPalette::Shadow, Shadow);
  // The calls above set all colour groups, Disabled included, so these must come after them.
  palette.setColor(QPalette::Disabled, QPalette::Light, DisabledLight);
  palette.setColor(QPalette::Disabled, QPalette::Midlight, DisabledMidlight);
  palette.setColor(QPalette::Disabled, QPalette::Dark, DisabledDark);
  palette.setColor(QPalette::Disabled, QPalette::Shadow, DisabledShadow);
  return palette;
}
