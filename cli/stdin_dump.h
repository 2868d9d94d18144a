#pragma once
// tirdump's input read from standard input, a pipe as a rule.

#include "dump_window.h"

namespace tirview::cli {

/// Hands every whole record of standard input, up to its end, to `window`, as the loader does
/// for a file; a short tail is ignored. Stops soon after an interrupt; a
/// failed read throws IoError once the records before it were handed on.
void DumpStandardInput(DumpWindow& window);

}  // namespace tirview::cli
