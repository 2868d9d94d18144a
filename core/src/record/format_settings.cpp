#include "tirview/core/record/format_settings.h"

#include "tirview/core/record/text.h"

namespace tirview {

std::string BuildLongTimePattern(bool leading_zero, bool twelve_hour, bool marker_in_front) {
  // The whole pattern is never taken from the system: it is rebuilt from three switches.
  std::string pattern = leading_zero ? "hh" : "h";
  pattern += ":mm:ss";
  if (twelve_hour) pattern = marker_in_front ? "AMPM " + pattern : pattern + " AMPM";
  return pattern;
}

std::string OneCharacterItem(const std::string& value, const std::string& fallback) {
  // A longer value is not a separator the patterns can use; empty means "write nothing".
  return TextLength(value) <= 1 ? value : fallback;
}

}  // namespace tirview
