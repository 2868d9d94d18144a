#include "placement/FrameExtents.h"

#include <QGuiApplication>
#include <QWidget>
#include <QWindow>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>

#ifdef TIRVIEW_HAS_XCB
#include <xcb/xcb.h>
#endif

namespace tirview::ui {
namespace {

#ifdef TIRVIEW_HAS_XCB

// Window managers answer within a few milliseconds; one that claims the request and stays silent
// must not hold the window back for long.
constexpr auto kAnswerWait = std::chrono::milliseconds(250);
constexpr auto kPollStep = std::chrono::milliseconds(2);

template <typename T>
using Reply = std::unique_ptr<T, decltype(&std::free)>;

xcb_atom_t Atom(xcb_connection_t* c, const char* name) {
  const Reply<xcb_intern_atom_reply_t> reply(
      xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<uint16_t>(strlen(name)), name),
                            nullptr),
      &std::free);
  return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

xcb_window_t RootOf(xcb_connection_t* c, xcb_window_t window) {
  const Reply<xcb_query_tree_reply_t> reply(
      xcb_query_tree_reply(c, xcb_query_tree(c, window), nullptr), &std::free);
  return reply ? reply->root : xcb_window_t{XCB_WINDOW_NONE};
}

// Whether the window manager lists `atom` among the hints it supports.
bool Supported(xcb_connection_t* c, xcb_window_t root, xcb_atom_t atom) {
  const Reply<xcb_get_property_reply_t> reply(
      xcb_get_property_reply(
          c, xcb_get_property(c, 0, root, Atom(c, "_NET_SUPPORTED"), XCB_ATOM_ATOM, 0, 4096),
          nullptr),
      &std::free);
  if (!reply || reply->format != 32) return false;
  const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply.get()));
  const int count = xcb_get_property_value_length(reply.get()) / 4;
  for (int i = 0; i < count; ++i)
    if (atoms[i] == atom) return true;
  return false;
}

// _NET_FRAME_EXTENTS holds left, right, top, bottom.
bool ReadExtents(xcb_connection_t* c, xcb_window_t window, xcb_atom_t extents, QMargins& out) {
  const Reply<xcb_get_property_reply_t> reply(
      xcb_get_property_reply(c, xcb_get_property(c, 0, window, extents, XCB_ATOM_CARDINAL, 0, 4),
                             nullptr),
      &std::free);
  if (!reply || reply->format != 32 || xcb_get_property_value_length(reply.get()) != 16)
    return false;
  const auto* v = static_cast<const uint32_t*>(xcb_get_property_value(reply.get()));
  out = QMargins(static_cast<int>(v[0]), static_cast<int>(v[2]), static_cast<int>(v[1]),
                 static_cast<int>(v[3]));
  return true;
}

// Asks the window manager how it will frame the not yet mapped `window`; it answers by setting
// the window's _NET_FRAME_EXTENTS, which is waited for here.
QMargins RequestedExtents(xcb_connection_t* c, xcb_window_t window) {
  const xcb_window_t root = RootOf(c, window);
  const xcb_atom_t request = Atom(c, "_NET_REQUEST_FRAME_EXTENTS");
  const xcb_atom_t extents = Atom(c, "_NET_FRAME_EXTENTS");
  if (root == XCB_WINDOW_NONE || request == XCB_ATOM_NONE || extents == XCB_ATOM_NONE ||
      !Supported(c, root, request))
    return QMargins();
  QMargins margins;
  if (ReadExtents(c, window, extents, margins)) return margins;
  xcb_client_message_event_t message{};
  message.response_type = XCB_CLIENT_MESSAGE;
  message.format = 32;
  message.window = window;
  message.type = request;
  xcb_send_event(c, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                 reinterpret_cast<const char*>(&message));
  xcb_flush(c);
  const auto deadline = std::chrono::steady_clock::now() + kAnswerWait;
  while (std::chrono::steady_clock::now() < deadline) {
    if (ReadExtents(c, window, extents, margins)) return margins;
    std::this_thread::sleep_for(kPollStep);
  }
  return QMargins();
}

QMargins AskedOfWindowManager(QWindow& handle) {
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  if (!x11 || !x11->connection()) return QMargins();
  const QMargins native = RequestedExtents(x11->connection(), static_cast<xcb_window_t>(handle.winId()));
  // The window manager counts device pixels; the widgets count logical ones.
  const qreal ratio = handle.devicePixelRatio();
  if (ratio == 1.0 || native.isNull()) return native;
  return QMargins(qRound(native.left() / ratio), qRound(native.top() / ratio),
                  qRound(native.right() / ratio), qRound(native.bottom() / ratio));
}

#else

QMargins AskedOfWindowManager(QWindow&) { return QMargins(); }

#endif

}  // namespace

QMargins FrameMarginsOf(QWidget& window) {
  QWindow* handle = window.windowHandle();
  if (!handle || !handle->handle()) return QMargins();
  // Windows and an already framed X11 window know their frame; an X11 window that has never been
  // mapped has none yet, and only the window manager can say what it will be.
  const QMargins known = handle->frameMargins();
  if (!known.isNull() || handle->isExposed()) return known;
  return AskedOfWindowManager(*handle);
}

}  // namespace tirview::ui
