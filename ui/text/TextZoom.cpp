#include "text/TextZoom.h"

#include <algorithm>
#include <array>
#include <cstdlib>

namespace tirview::ui {
namespace {

// Close steps near the normal size, where one pixel shows; wider ones further away, so that a
// few presses reach a size for a projector.
constexpr std::array kSteps = {6,  7,  8,  9,  10, 11, 12, 13, 14, 16, 18,
                               20, 22, 24, 28, 32, 36, 42, 48, 56, 64, 72};

}  // namespace

int ZoomedIn(int pixels) {
  const auto next = std::upper_bound(kSteps.begin(), kSteps.end(), pixels);
  return next == kSteps.end() ? kSteps.back() : *next;
}

int ZoomedOut(int pixels) {
  const auto at = std::lower_bound(kSteps.begin(), kSteps.end(), pixels);
  return at == kSteps.begin() ? kSteps.front() : *(at - 1);
}

int NearestZoomStep(int pixels) {
  // Any int may come from the settings: taken into the steps' range first, the differences
  // below cannot overflow.
  pixels = std::clamp(pixels, kSteps.front(), kSteps.back());
  return *std::min_element(kSteps.begin(), kSteps.end(), [pixels](int a, int b) {
    return std::abs(a - pixels) < std::abs(b - pixels);
  });
}

}  // namespace tirview::ui
