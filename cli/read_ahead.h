#pragma once
// Small files of a dump of several read and formatted ahead of their turn, on threads of their
// own, each whole into memory.

#include <exception>
#include <filesystem>
#include <string>

#include "line_style.h"
#include "tirview/core/record/format_settings.h"

namespace tirview::cli {

/// The dump of one file made ahead of its turn.
struct ReadAhead {
  std::string bytes;         // its lines, a CSV header first when it opened
  bool opened = false;       // whether a CSV input opened (and so has the header first)
  std::exception_ptr error;  // what stopped it, if anything: the lines read before are there
};

/// Dumps `input` in `style` under `settings` whole into memory, as the loader makes its lines;
/// meant for files small enough for one thread. Stops soon after an interrupt.
ReadAhead DumpAhead(const std::filesystem::path& input, const FormatSettings& settings,
                    LineStyle style) noexcept;

}  // namespace tirview::cli
