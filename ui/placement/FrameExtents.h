#pragma once
// The window manager's decoration around a top-level window, known ahead of its first mapping
// where the window manager will tell.

#include <QMargins>

class QWidget;

namespace tirview::ui {

/// The frame around `window`'s client area (left, top, right, bottom), in the window's own
/// pixels: what Qt knows once the window is framed; before that, on X11, what the window
/// manager answers to _NET_REQUEST_FRAME_EXTENTS; empty when nobody can tell yet.
QMargins FrameMarginsOf(QWidget& window);

}  // namespace tirview::ui
