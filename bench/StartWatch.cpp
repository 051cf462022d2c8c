/*
 * Times a program's start from outside, over one X connection that serves run after run.
 * waitForStart() polls the pseudo-terminal, the X connection and the child's exit together, and
 * stamps frame and mapping in whichever order they come. A MapNotify left from an earlier run
 * would pass for the new window's, so forget() has to come first.
 */
#include "StartWatch.h"

#include "ChildProcess.h"
#include "CloseRequest.h"

#include <poll.h>
#include <unistd.h>

#include <optional>
#include <stdexcept>

StartWatch::StartWatch(const std::string& display) : m_display(XOpenDisplay(display.c_str())) {
  if (!m_display) throw std::runtime_error("cannot connect to the X server " + display);
  XSelectInput(m_display.get(), DefaultRootWindow(m_display.get()), SubstructureNotifyMask);
  XSync(m_display.get(), False);
}

void StartWatch::forget() {
  Display* x = m_display.get();
  // The round trip brings events the server has already sent into the queue, where the loop can
  // drop them.
  XSync(x, False);
  while (XPending(x)) {
    XEvent stale;
    XNextEvent(x, &stale);
  }
}

StartWatch::Started StartWatch::waitForStart(const ChildProcess& child, int farEnd) {
  Display* x = m_display.get();
  const Window root = DefaultRootWindow(x);
  std::optional<Clock::time_point> frameAt, mappedAt;
  Window mapped = 0;
  char frame[8];
  std::size_t got = 0;
  const Clock::time_point deadline = Clock::now() + std::chrono::seconds(30);
  while (!frameAt || !mappedAt) {
    if (Clock::now() > deadline) throw std::runtime_error("start-up timed out");
    pollfd fds[3] = {
        {farEnd, POLLIN, 0}, {ConnectionNumber(x), POLLIN, 0}, {child.exitDescriptor(), POLLIN, 0}};
    ::poll(fds, 3, 1000);
    if (fds[0].revents & POLLIN) {
      const ssize_t r = ::read(farEnd, frame + got, sizeof frame - got);
      if (r > 0) got += static_cast<std::size_t>(r);
      if (got == sizeof frame && !frameAt) {
        frameAt = Clock::now();
        for (const char c : frame)
          if (c != 0) throw std::runtime_error("the first frame is not all off");
      }
    }
    // Checked whatever poll() said, since Xlib may already have queued events that the descriptor
    // no longer shows.
    while (XPending(x)) {
      XEvent event;
      XNextEvent(x, &event);
      if (event.type == MapNotify && event.xmap.event == root && !mappedAt) {
        mappedAt = Clock::now();
        mapped = event.xmap.window;
      }
    }
    // Comes last, so that a wrong frame from a program that has just ended is reported as such.
    if (fds[2].revents & POLLIN) throw std::runtime_error("the program ended during start-up");
  }
  return {*frameAt, *mappedAt, mapped};
}

void StartWatch::requestClose(Window window) {
  sendCloseRequest(m_display.get(), window);
  // Without the flush the request could stay in Xlib's buffer while the caller waits for the child
  // to end.
  XFlush(m_display.get());
}
