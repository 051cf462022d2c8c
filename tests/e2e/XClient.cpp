/*
 * Opens a connection to an X server, logs the maps and unmaps of the root window's children, and
 * reads titles, positions, frames and pixels. takeEvents() fills the log that firstMap() and
 * isMapped() search, so those two know only what it has taken; the other queries ask the server.
 * Errors reach the one global g_lastError asynchronously, so a call that reports through it clears
 * it first and runs XSync before its last look.
 */
#include "XClient.h"

#include "CloseRequest.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <bit>
#include <memory>
#include <vector>

namespace {
// Xlib's default handler ends the process on any error; a window that goes away between an event
// and the request about it is normal here. The last error is noted so that calls can report it.
int g_lastError = 0;
int noteError(Display*, XErrorEvent* error) {
  g_lastError = error->error_code;
  return 0;
}

// Nor may a server that goes away (a test may stop its own) end it.
int quietIoError(Display*) { return 0; }
// Stands in for Xlib's own last step after an I/O error, which would exit the process even though
// the handler above returns.
void keepGoing(Display*, void*) {}

struct XFreeDeleter {
  void operator()(void* data) const {
    if (data) XFree(data);
  }
};
// XDestroyImage frees the pixel data along with the structure; XFree would release only the
// structure.
struct XImageDeleter {
  void operator()(XImage* image) const {
    if (image) XDestroyImage(image);
  }
};

// A property of 32-bit items (which Xlib hands over as longs); empty when the window has none of
// that type.
std::vector<long> itemsOf(Display* display, Window window, const char* name, Atom type,
                          long count) {
  Atom got = 0;
  int format = 0;
  unsigned long items = 0;
  unsigned long after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(display, window, XInternAtom(display, name, False), 0, count, False, type,
                         &got, &format, &items, &after, &data) != Success ||
      !data)
    return {};
  const std::unique_ptr<unsigned char, XFreeDeleter> owned(data);
  // A missing property or one of another type still counts as Success, so the type and format that
  // came back decide.
  if (got != type || format != 32) return {};
  const auto* first = reinterpret_cast<const long*>(data);
  return {first, first + items};
}

// Scales one colour channel to 0..255, whatever its width. With mask 0xF800 the shift is 11 and
// max is 31, so a channel value of 16 becomes 16 * 255 / 31 = 131; an 8-bit channel keeps its
// value.
int channel(unsigned long pixel, unsigned long mask) {
  if (mask == 0) return 0;
  const int shift = std::countr_zero(mask);
  const unsigned long max = mask >> shift;
  return static_cast<int>(((pixel & mask) >> shift) * 255 / max);
}
}  // namespace

XClient::XClient(const QString& display) {
  XSetErrorHandler(noteError);
  XSetIOErrorHandler(quietIoError);
  m_display = XOpenDisplay(display.toLocal8Bit().constData());
  if (!m_display) return;
  XSetIOErrorExitHandler(m_display, keepGoing, nullptr);
  XSelectInput(m_display, DefaultRootWindow(m_display), SubstructureNotifyMask);
  // The server has handled the selection once this returns, so windows mapped from here on are
  // reported.
  XSync(m_display, False);
}

XClient::~XClient() {
  if (m_display) XCloseDisplay(m_display);
}

int XClient::descriptor() const { return m_display ? ConnectionNumber(m_display) : -1; }

// Events that Xlib has already read no longer make the descriptor readable, so a caller that
// sleeps on the descriptor must ask here first.
bool XClient::hasQueuedEvents() const {
  return m_display && XEventsQueued(m_display, QueuedAlready) > 0;
}

void XClient::takeEvents(Clock::time_point now, std::size_t lineBytes) {
  if (!m_display) return;
  while (XEventsQueued(m_display, QueuedAfterReading) > 0) {
    XEvent event;
    XNextEvent(m_display, &event);
    if (event.type == MapNotify && event.xmap.event == DefaultRootWindow(m_display)) {
      // The title is fetched now, not carried by the event: a window already gone gets an empty
      // one. Events that arrive during that round trip join the queue and are taken by this same
      // loop.
      m_changes.push_back(
          {WindowChange::Mapped, event.xmap.window, titleOf(event.xmap.window), now, lineBytes});
    } else if (event.type == UnmapNotify && event.xunmap.event == DefaultRootWindow(m_display)) {
      m_changes.push_back({WindowChange::Unmapped, event.xunmap.window, {}, now, lineBytes});
    }
  }
}

QString XClient::titleOf(XWindowId window) {
  const Atom netName = XInternAtom(m_display, "_NET_WM_NAME", False);
  const Atom utf8 = XInternAtom(m_display, "UTF8_STRING", False);
  Atom type = 0;
  int format = 0;
  unsigned long count = 0;
  unsigned long after = 0;
  unsigned char* data = nullptr;
  // The length counts 32-bit units, so at most 4096 bytes of the title are read. Without a UTF-8
  // name the older WM_NAME below is used.
  if (XGetWindowProperty(m_display, window, netName, 0, 1024, False, utf8, &type, &format, &count,
                         &after, &data) == Success &&
      data) {
    std::unique_ptr<unsigned char, XFreeDeleter> owned(data);
    if (type == utf8 && format == 8)
      return QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(count));
  }
  char* name = nullptr;
  if (XFetchName(m_display, window, &name) && name) {
    std::unique_ptr<char, XFreeDeleter> owned(name);
    return QString::fromLocal8Bit(name);
  }
  return {};
}

QRect XClient::geometry(XWindowId window) {
  if (!m_display) return {};
  g_lastError = 0;
  XWindowAttributes attributes{};
  if (!XGetWindowAttributes(m_display, window, &attributes) || g_lastError) return {};
  int x = 0;
  int y = 0;
  Window child = 0;
  // The attributes give a position relative to the parent, which may be a window manager's frame;
  // translating the window's own corner gives root coordinates.
  if (!XTranslateCoordinates(m_display, window, DefaultRootWindow(m_display), 0, 0, &x, &y, &child))
    return {};
  XSync(m_display, False);
  if (g_lastError) return {};
  return {x, y, attributes.width, attributes.height};
}

XWindowId XClient::findViewable(const QString& title) {
  if (!m_display) return 0;
  g_lastError = 0;
  const XWindowId found = findViewableBelow(DefaultRootWindow(m_display), title);
  XSync(m_display, False);
  // An error anywhere in the walk, even about another window, makes the answer 0.
  return g_lastError ? 0 : found;
}

// Searches depth first, a window before its children. Subtrees of windows that are not viewable
// are skipped, since nothing inside them can be viewable either.
XWindowId XClient::findViewableBelow(XWindowId parent, const QString& title) {
  Window root = 0;
  Window parentOfParent = 0;
  Window* children = nullptr;
  unsigned int count = 0;
  if (!XQueryTree(m_display, parent, &root, &parentOfParent, &children, &count)) return 0;
  const std::unique_ptr<Window, XFreeDeleter> owned(children);
  for (unsigned int i = 0; i < count; ++i) {
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(m_display, children[i], &attributes) ||
        attributes.map_state != IsViewable)
      continue;
    if (titleOf(children[i]) == title) return children[i];
    if (const XWindowId below = findViewableBelow(children[i], title)) return below;
  }
  return 0;
}

QRect XClient::frame(XWindowId window) {
  const QRect area = geometry(window);
  if (area.isEmpty()) return {};
  // Left, right, top, bottom.
  const std::vector<long> side = itemsOf(m_display, window, "_NET_FRAME_EXTENTS", XA_CARDINAL, 4);
  if (side.size() != 4) return {};
  // Extents of 1, 1, 20, 5 around a 200x150 area at (100, 100) give a 202x175 frame at (99, 80).
  return area.adjusted(-int(side[0]), -int(side[2]), int(side[1]), int(side[3]));
}

bool XClient::windowManagerRuns() {
  return m_display &&
         itemsOf(m_display, DefaultRootWindow(m_display), "_NET_SUPPORTING_WM_CHECK", XA_WINDOW, 1)
                 .size() == 1;
}

QImage XClient::grabScreen(const QRect& area) {
  if (!m_display) return {};
  return grab(DefaultRootWindow(m_display), area);
}

QImage XClient::grabWindow(XWindowId window) {
  const QRect area = geometry(window);
  if (area.isEmpty()) return {};
  return grab(window, QRect(QPoint(0, 0), area.size()));
}

QImage XClient::grab(XWindowId drawable, const QRect& area) {
  g_lastError = 0;
  // The server refuses an area that reaches beyond the screen, or a window that is not viewable;
  // the result is then null.
  std::unique_ptr<XImage, XImageDeleter> image(
      XGetImage(m_display, drawable, area.x(), area.y(), static_cast<unsigned>(area.width()),
                static_cast<unsigned>(area.height()), AllPlanes, ZPixmap));
  XSync(m_display, False);
  if (!image || g_lastError) return {};
  QImage result(area.size(), QImage::Format_RGB32);
  for (int y = 0; y < area.height(); ++y) {
    auto* row = reinterpret_cast<QRgb*>(result.scanLine(y));
    for (int x = 0; x < area.width(); ++x) {
      const unsigned long pixel = XGetPixel(image.get(), x, y);
      // The masks come from the image itself, so the conversion doesn't depend on the server's
      // pixel layout.
      row[x] = qRgb(channel(pixel, image->red_mask), channel(pixel, image->green_mask),
                    channel(pixel, image->blue_mask));
    }
  }
  return result;
}

bool XClient::requestClose(XWindowId window) {
  if (!m_display) return false;
  g_lastError = 0;
  sendCloseRequest(m_display, window);
  XSync(m_display, False);
  // True means that no error came back, not that the window has closed; the unmap shows up later
  // through takeEvents().
  return g_lastError == 0;
}

void XClient::sync() {
  if (m_display) XSync(m_display, False);
}

std::optional<WindowChange> XClient::firstMap(const QString& title) const {
  for (const WindowChange& change : m_changes)
    if (change.kind == WindowChange::Mapped && change.title == title) return change;
  return std::nullopt;
}

// The last logged change of the window decides; one that never appeared in the log counts as not
// mapped.
bool XClient::isMapped(XWindowId window) const {
  bool mapped = false;
  for (const WindowChange& change : m_changes)
    if (change.window == window) mapped = change.kind == WindowChange::Mapped;
  return mapped;
}

// A null or empty picture also gives true, as there is no pixel to differ.
bool oneColour(const QImage& picture) {
  for (int y = 0; y < picture.height(); ++y)
    for (int x = 0; x < picture.width(); ++x)
      if (picture.pixel(x, y) != picture.pixel(0, 0)) return false;
  return true;
}
