#pragma once
// Where tirdump's bytes go: standard output, or a file written through the one safe way.

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tirview/platform/safe_save.h"

namespace tirview::cli {

/// Writes all of the bytes to standard output; a failure throws platform::SaveError.
void WriteStandardOutput(std::string_view bytes);

/// Runs `produce` with a writer onto `output` (standard output when empty), never onto any of
/// `inputs` (at least one): a file is replaced only when `produce` returns, a device or a FIFO
/// written as the bytes come. Failures of the output throw platform::SaveError, whatever
/// `produce` throws comes out as it is.
void WriteOutput(const std::filesystem::path& output,
                 const std::vector<std::filesystem::path>& inputs,
                 const std::function<void(const platform::ByteWriter&)>& produce);

/// The text tirdump tells for a failure of the output named `name`.
std::string OutputErrorText(const platform::SaveError& error, const std::filesystem::path& name);

}  // namespace tirview::cli
