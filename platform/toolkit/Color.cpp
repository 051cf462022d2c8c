#include "Color.h"

#include <QGuiApplication>

#include <array>
#include <optional>

namespace {

struct systemColor {
  QPalette::ColorRole role;
  // Set where the window system's colour is a disabled one whatever group is asked for.
  std::optional<QPalette::ColorGroup> group = std::nullopt;
};

// The window system's colour numbers mapped onto the roles of Qt's palette. The button colours
// follow the roles Qt's own Windows-like bevel (qDrawWinButton) draws with: highlight = Light,
// 3D light = Midlight, shadow = Dark, 3D dark shadow = Shadow. Window frame and window text are the
// text on a window, WindowText; the window (the background of edit fields) is Base; caption colours
// take the selection colours, tooltip colours the tooltip roles.
constexpr std::array<systemColor, 31> SystemColors{{
    {QPalette::Midlight},                        // 0  scroll bar
    {QPalette::Dark},                            // 1  desktop
    {QPalette::Highlight},                       // 2  active caption
    {QPalette::Mid},                             // 3  inactive caption
    {QPalette::Window},                          // 4  menu
    {QPalette::Base},                            // 5  window
    {QPalette::WindowText},                      // 6  window frame
    {QPalette::WindowText},                      // 7  menu text
    {QPalette::WindowText},                      // 8  window text
    {QPalette::HighlightedText},                 // 9  caption text
    {QPalette::Button},                          // 10 active border
    {QPalette::Button},                          // 11 inactive border
    {QPalette::Mid},                             // 12 application workspace
    {QPalette::Highlight},                       // 13 highlight
    {QPalette::HighlightedText},                 // 14 highlighted text
    {QPalette::Button},                          // 15 button face
    {QPalette::Dark},                            // 16 button shadow
    {QPalette::Text, QPalette::Disabled},        // 17 grey text
    {QPalette::ButtonText},                      // 18 button text
    {QPalette::WindowText, QPalette::Disabled},  // 19 inactive caption text
    {QPalette::Light},                           // 20 button highlight
    {QPalette::Shadow},                          // 21 3D dark shadow
    {QPalette::Midlight},                        // 22 3D light
    {QPalette::ToolTipText},                     // 23 tooltip text
    {QPalette::ToolTipBase},                     // 24 tooltip background
    {QPalette::NoRole},                          // 25 unused by the window system
    {QPalette::Link},                            // 26 hot-tracked item
    {QPalette::Highlight},                       // 27 active caption gradient
    {QPalette::Mid},                             // 28 inactive caption gradient
    {QPalette::Highlight},                       // 29 highlighted menu item
    {QPalette::Window},                          // 30 menu bar
}};

}  // namespace

QColor colorToRgb(TColor c, QPalette::ColorGroup group) {
  // The top bit marks a system colour; its number is in the lowest byte, as the window system's
  // own lookup takes it. Numbers the window system does not know come out black, as there.
  if (c & 0x80000000u) {
    const unsigned number = c & 0xFFu;
    if (number >= SystemColors.size()) return QColor(Qt::black);
    const systemColor& system = SystemColors[number];
    if (system.role == QPalette::NoRole) return QColor(Qt::black);
    return QGuiApplication::palette().color(system.group.value_or(group), system.role);
  }
  return QColor(int(c & 0xFFu), int((c >> 8) & 0xFFu), int((c >> 16) & 0xFFu));
}

QColor colorToRgb(TColor c) { return colorToRgb(c, QPalette::Active); }
