#pragma once
// Dumping a large buffer file with the lines formatted on several threads at once.

#include <filesystem>

#include "line_style.h"
#include "progress.h"
#include "tirview/core/record/format_settings.h"
#include "tirview/platform/safe_save.h"

namespace tirview::cli {

/// How many threads tirdump may keep busy at once: the CPUs it may use, within what pays.
unsigned UsableWorkers();

/// How many worker threads should format the lines of `input`; 0 when a single thread
/// serves it as well (a small file, or a machine with one core).
unsigned ParallelWorkers(const std::filesystem::path& input);

/// Writes the lines of `input` in `style` to `output` exactly as the loader makes them, a CSV
/// header first while `header_due` (which it then clears), formatting
/// on `workers` threads, writing in file order with `progress`. Records appended meanwhile are
/// read, the incomplete tail never is. Returns at the end, or soon after an interrupt with
/// nothing more written; the first failure in file order is thrown once the workers stopped,
/// after the lines of every record read before it. The workers are gone before the file is
/// closed, however the dump ends.
void DumpInParallel(const std::filesystem::path& input, const platform::ByteWriter& output,
                    const FormatSettings& settings, LineStyle style, bool& header_due, unsigned workers,
                    TerminalProgress& progress);

}  // namespace tirview::cli
