#pragma once

#include <QImage>
#include <QRect>
#include <QString>

#include <chrono>
#include <cstddef>
#include <optional>
#include <vector>

struct _XDisplay;

using Clock = std::chrono::steady_clock;
using XWindowId = unsigned long;

// A top-level window seen to appear or go on the screen.
struct WindowChange {
  enum Kind { Mapped, Unmapped };
  Kind kind;
  XWindowId window;
  QString title;           // its title when it was mapped; empty for unmaps
  Clock::time_point when;  // when the test took the event
  std::size_t lineBytes;   // bytes read from the line by then (the line is read before the display)
};

// Whether every pixel of the picture is alike: a window that has not been drawn yet.
bool oneColour(const QImage& picture);

// A connection of the test's own to the X server: watches the root window for top-level windows
// being mapped and unmapped, and reads geometry and pixels. Requests never end the test program:
// an X error (a window gone meanwhile, say) only makes the call report failure.
class XClient {
public:
  explicit XClient(const QString& display);
  ~XClient();
  XClient(const XClient&) = delete;
  XClient& operator=(const XClient&) = delete;

  bool isConnected() const { return m_display != nullptr; }
  int descriptor() const;        // readable when events have arrived
  bool hasQueuedEvents() const;  // events already read from the connection but not yet taken

  // Takes every event that has arrived, recording the maps and unmaps of top-level windows.
  void takeEvents(Clock::time_point now, std::size_t lineBytes);
  const std::vector<WindowChange>& changes() const { return m_changes; }
  // The first map of a top-level window with exactly this title.
  std::optional<WindowChange> firstMap(const QString& title) const;
  bool isMapped(XWindowId window) const;

  // A window's area on the screen; empty when it is gone.
  QRect geometry(XWindowId window);
  // The viewable window with exactly this title, also inside a window manager's frame; 0 if none.
  XWindowId findViewable(const QString& title);
  // The frame a window manager has put around the window (_NET_FRAME_EXTENTS), around its area;
  // empty while it has told none.
  QRect frame(XWindowId window);
  // A window manager runs (_NET_SUPPORTING_WM_CHECK on the root window).
  bool windowManagerRuns();
  // What the screen shows in the area (root coordinates); null on failure.
  QImage grabScreen(const QRect& area);
  // The window's own contents (it must be on top where it matters); null on failure.
  QImage grabWindow(XWindowId window);
  // What a window manager sends when the close box is clicked: WM_DELETE_WINDOW.
  bool requestClose(XWindowId window);
  // A round trip: every event caused by requests that the server handled before it is then here.
  void sync();

private:
  QString titleOf(XWindowId window);
  XWindowId findViewableBelow(XWindowId parent, const QString& title);
  QImage grab(XWindowId drawable, const QRect& area);

  _XDisplay* m_display = nullptr;
  std::vector<WindowChange> m_changes;
};

// The window's picture once two grabs in a row agree and show more than one colour (it is drawn
// and has settled); null when waitUntil, which reads the display until its condition holds, gives
// up first.
template <typename WaitUntil>
QImage settledPicture(XClient& x, XWindowId window, WaitUntil&& waitUntil) {
  QImage last;
  QImage settled;
  waitUntil([&] {
    const QImage now = x.grabWindow(window);
    if (!now.isNull() && !oneColour(now) && now == last) settled = now;
    last = now;
    return !settled.isNull();
  });
  return settled;
}
