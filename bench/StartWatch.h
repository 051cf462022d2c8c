#pragma once

#include <X11/Xlib.h>

#include <chrono>
#include <memory>
#include <string>

class ChildProcess;

// Watches a program come up under an X server: the first frame's eight bytes at the far end of
// its pseudo-terminal, and the mapping of its first top-level window, reported by the server as
// an event on the root window rather than found by polling.
class StartWatch {
public:
  using Clock = std::chrono::steady_clock;
  struct Started {
    Clock::time_point frameAt;
    Clock::time_point mappedAt;
    Window window = 0;
  };

  explicit StartWatch(const std::string& display);

  Display* connection() const { return m_display.get(); }
  // Throws away the events seen so far; call before starting the program.
  void forget();
  // Reads the frame from farEnd, the far end of the program's pseudo-terminal. Throws when the
  // program ends first, the frame is not all off, or nothing comes in time.
  Started waitForStart(const ChildProcess& child, int farEnd);
  // Asks a window to close, as a window manager does for the title bar's close box.
  void requestClose(Window window);

private:
  struct Closer {
    void operator()(Display* d) const { XCloseDisplay(d); }
  };
  std::unique_ptr<Display, Closer> m_display;
};
