#include "FrameExtents.h"

#include <QGuiApplication>
#include <QWidget>

#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>

namespace {

struct FreeDeleter {
  void operator()(void* reply) const { std::free(reply); }
};
template <typename T>
using Reply = std::unique_ptr<T, FreeDeleter>;

// The atom of an existing name: a window manager that knows the name has made it.
xcb_atom_t existingAtom(xcb_connection_t* connection, const char* name) {
  const Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
      connection,
      xcb_intern_atom(connection, 1, static_cast<std::uint16_t>(std::strlen(name)), name),
      nullptr));
  return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

Reply<xcb_get_property_reply_t> property(xcb_connection_t* connection, xcb_window_t window,
                                         xcb_atom_t property, xcb_atom_t type,
                                         std::uint32_t length) {
  return Reply<xcb_get_property_reply_t>(xcb_get_property_reply(
      connection, xcb_get_property(connection, 0, window, property, type, 0, length), nullptr));
}

// The running window manager lists what it supports on the root window.
bool supported(xcb_connection_t* connection, xcb_window_t root, xcb_atom_t feature) {
  const xcb_atom_t list = existingAtom(connection, "_NET_SUPPORTED");
  if (list == XCB_ATOM_NONE) return false;
  const auto reply = property(connection, root, list, XCB_ATOM_ATOM, 4096);
  if (!reply || reply->type != XCB_ATOM_ATOM || reply->format != 32) return false;
  const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply.get()));
  const auto* end = atoms + xcb_get_property_value_length(reply.get()) / 4;
  return std::find(atoms, end, feature) != end;
}

std::optional<QMargins> extentsOf(xcb_connection_t* connection, xcb_window_t window,
                                  xcb_atom_t extents) {
  const auto reply = property(connection, window, extents, XCB_ATOM_CARDINAL, 4);
  if (!reply || reply->type != XCB_ATOM_CARDINAL || reply->format != 32 ||
      xcb_get_property_value_length(reply.get()) != 16)
    return std::nullopt;
  // Left, right, top, bottom.
  const auto* value = static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
  return QMargins(static_cast<int>(value[0]), static_cast<int>(value[2]),
                  static_cast<int>(value[1]), static_cast<int>(value[3]));
}

// The screen's pixels in the window's own, which Qt's scaling (QT_SCALE_FACTOR) makes larger.
QMargins inWindowPixels(QMargins margins, qreal ratio) {
  const auto scaled = [ratio](int side) { return static_cast<int>(std::lround(side / ratio)); };
  return {scaled(margins.left()), scaled(margins.top()), scaled(margins.right()),
          scaled(margins.bottom())};
}

}  // namespace

std::optional<QMargins> askFrameExtents(QWidget& window) {
  const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  // The offscreen platform answers as X11 too, without a connection.
  xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
  if (!connection) return std::nullopt;
  const auto id = static_cast<xcb_window_t>(window.winId());
  const xcb_atom_t request = existingAtom(connection, "_NET_REQUEST_FRAME_EXTENTS");
  const xcb_atom_t extents = existingAtom(connection, "_NET_FRAME_EXTENTS");
  const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
  if (request == XCB_ATOM_NONE || extents == XCB_ATOM_NONE || !supported(connection, root, request))
    return std::nullopt;

  // What an earlier mapping left is not the answer.
  xcb_delete_property(connection, id, extents);
  xcb_client_message_event_t message{};
  message.response_type = XCB_CLIENT_MESSAGE;
  message.format = 32;
  message.window = id;
  message.type = request;
  xcb_send_event(connection, 0, root,
                 XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                 reinterpret_cast<const char*>(&message));
  xcb_flush(connection);
  // The window manager answers by setting the property; its events belong to Qt's reader, so
  // the property itself is looked at, briefly, before the window is mapped.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(200);
  for (;;) {
    if (const auto margins = extentsOf(connection, id, extents))
      return inWindowPixels(*margins, window.devicePixelRatioF());
    if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}
