#include "output.h"

#include <QtGlobal>
#include <cerrno>
#include <optional>

#include "tirview/core/file/io_error.h"
#include "tirview/platform/console.h"
#include "tirview/platform/file_identity.h"

namespace tirview::cli {
namespace {

[[noreturn]] void FailStandardOutput(platform::SaveErrorKind kind, int err) {
  throw platform::SaveError(kind, err, qt_error_string(err));
}

// Standard output opened onto an input by the shell (tirdump FILE >>FILE) would feed the
// dump its own lines as records, without end.
void RefuseStandardOutputOnto(const std::vector<std::filesystem::path>& inputs) {
  const std::optional<platform::FileId> out = platform::StandardOutputFileId();
  if (!out) return;
  for (const std::filesystem::path& input : inputs)
    if (platform::SameFile(platform::FileIdOf(input), out)) throw platform::SameAsInputError();
}

}  // namespace

// Written through the descriptor itself, so errno tells exactly why a write failed.
void WriteStandardOutput(std::string_view bytes) {
  while (!bytes.empty()) {
    const std::ptrdiff_t n = platform::WriteSomeToStandardOutput(bytes);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) FailStandardOutput(platform::SaveErrorKind::kWriteFailed, n < 0 ? errno : EIO);
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

// A FIFO named as the output is waited for until its reader comes, as the shell's own
// redirection waits; Ctrl+C ends the wait.
void WriteOutput(const std::filesystem::path& output,
                 const std::vector<std::filesystem::path>& inputs,
                 const std::function<void(const platform::ByteWriter&)>& produce) {
  if (output.empty()) {
    RefuseStandardOutputOnto(inputs);
    return produce(WriteStandardOutput);
  }
  platform::SafeSaveOptions options;
  options.inputs = inputs;
  options.wait_for_reader = true;
  platform::SafeSave(output, produce, options);
}

// A file that cannot be made because a folder on its way is missing is "path not found". The
// failures that are the save's own choice are told in its own words, naming the file or folder.
std::string OutputErrorText(const platform::SaveError& error, const std::filesystem::path& name) {
  switch (error.kind()) {
    case platform::SaveErrorKind::kSameAsInput:
    case platform::SaveErrorKind::kNoTemporary:
    case platform::SaveErrorKind::kUnsafeLink:
      return error.what();
    default:
      break;
  }
  return IoErrorText(platform::SaveErrorIoCode(error, name));
}

}  // namespace tirview::cli
