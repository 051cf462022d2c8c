#pragma once

#include <QMargins>

#include <optional>

class QWidget;

// The frame that the window manager puts around the top-level window, left, top, right and
// bottom, asked of it before the window is mapped (Extended Window Manager Hints'
// _NET_REQUEST_FRAME_EXTENTS, on X11): until a window is mapped, Qt knows no frame around it.
// Empty on other platforms, where no window manager runs that answers the question, or when it
// does not answer within a fraction of a second. The window must have been created.
std::optional<QMargins> askFrameExtents(QWidget& window);
