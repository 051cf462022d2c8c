#pragma once

#include <X11/Xlib.h>

// Asks a top-level window to close, as a window manager does when the close box of its title bar
// is clicked: a WM_PROTOCOLS message carrying WM_DELETE_WINDOW. The caller flushes or syncs.
inline void sendCloseRequest(Display* x, Window window) {
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(x, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(x, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  XSendEvent(x, window, False, NoEventMask, &event);
}
