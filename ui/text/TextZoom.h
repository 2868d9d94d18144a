#pragma once
// The steps the text area's font is zoomed through, as pixel heights at 96 dots per inch.

namespace tirview::ui {

/// The text area's own font height ("Courier New" at 13 pixels): zoom's starting point.
inline constexpr int kNormalTextPixels = 13;

/// The next larger step after `pixels` (the largest step stays).
int ZoomedIn(int pixels);

/// The next smaller step before `pixels` (the smallest step stays).
int ZoomedOut(int pixels);

/// The step nearest to `pixels` (for a stored height, which may be anything).
int NearestZoomStep(int pixels);

}  // namespace tirview::ui
