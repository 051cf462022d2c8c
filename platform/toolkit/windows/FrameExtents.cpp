#include "FrameExtents.h"

// Windows gives a window its frame from its style as the window is created, and Qt knows it from
// then on: there is nobody to ask.
std::optional<QMargins> askFrameExtents(QWidget&) { return std::nullopt; }
