#pragma once
// A window's placement as kept between runs: the stored values and the rules for reading them.

#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <optional>

namespace tirview::ui {

class PlacementStore;

/// A rectangle as stored: right and bottom lie just past the last pixel.
struct Edges {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
  friend bool operator==(const Edges&, const Edges&) = default;
};

/// The edges of `rect` (right = left + width, bottom = top + height).
Edges EdgesOf(const QRect& rect);

/// Placement flag: a window minimised from the maximised state comes back maximised.
inline constexpr int kRestoreToMaximized = 2;

/// Stored show states: normal, minimised, maximised.
inline constexpr int kShowNormal = 1;
inline constexpr int kShowMinimized = 2;
inline constexpr int kShowMaximized = 3;

/// How a window comes back.
enum class ShowState { Normal, Minimized, Maximized };

/// The show state a stored "ShowCmd" asks for: 2, 6, 7 minimised; 3 maximised; others normal.
ShowState ShowStateOf(int show_cmd);

/// A window's placement, as saved and as read back.
struct FormPlacement {
  int flags = 0;
  int show_cmd = kShowNormal;
  int pixels_per_inch = 96;
  QPoint min_pos{-1, -1};  ///< minimised left, top; -1 where unknown
  QPoint max_pos{-1, -1};  ///< maximised left, top; -1 where unknown
  Edges normal;            ///< the frame in the normal state
};

/// `name` qualified by the primary screen's size, e.g. "NormPos(1280x800)".
QString QualifiedName(const QString& name, QSize primary);

/// Writes the values in their fixed order and commits them; throws when the store cannot.
void WritePlacement(PlacementStore& store, const FormPlacement& placement, QSize primary,
                    bool visible);

/// The stored placement to apply, or nothing when the stored values say to leave the window
/// alone; `current` (the window's frame now) fills unreadable numbers of "NormPos".
std::optional<FormPlacement> ReadPlacement(PlacementStore& store, QSize primary,
                                           int pixels_per_inch, const Edges& current);

/// One screen: its whole area and the part windows may use.
struct ScreenArea {
  QRect geometry;
  QRect available;
};

/// The frame to give a stored rectangle: nothing when it has no height or lies outside every
/// screen; when larger than the available area of the screen it mostly covers, reduced and moved
/// to fit inside that area; when less than a quarter of its width or height would show in that
/// area, centred in it.
std::optional<QRect> FitToScreens(const Edges& stored, const QList<ScreenArea>& screens);

/// The frame of a first start: `size` centred in `available`, cut to it where it is larger.
QRect CentredFrame(QSize size, const QRect& available);

}  // namespace tirview::ui
