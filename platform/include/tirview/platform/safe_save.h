#pragma once
// Writing a file so that nothing is lost or replaced that should not be: the one way both the
// viewer's Save As and tirdump's -o write.

#include <QString>
#include <atomic>
#include <filesystem>
#include <functional>
#include <vector>
#include <string_view>

#include "tirview/core/file/io_error.h"

namespace tirview::platform {

/// Takes the next block of the bytes being saved, all of it, or throws SaveError.
using ByteWriter = std::function<void(std::string_view bytes)>;

/// What a save is to guard against, beyond the bytes themselves.
struct SafeSaveOptions {
  /// Files the target must not be (the inputs being read), by whatever name or link; empty
  /// names are skipped.
  std::vector<std::filesystem::path> inputs;
  /// Whether a FIFO with no reader yet is waited for rather than refused; a signal whose
  /// handler does not restart calls ends the wait with a kCannotCreate error of EINTR.
  bool wait_for_reader = false;
  /// When given, turning it true ends the save with a kCancelled error: at the next block,
  /// and within a tenth of a second from a write that waits (a FIFO whose reader stopped
  /// reading); a file being replaced stays as it was.
  const std::atomic<bool>* cancel = nullptr;
};

/// Why a save failed.
enum class SaveErrorKind {
  kCannotCreate,  // the file could not be made, opened or put in its place
  kWriteFailed,   // bytes could not be written
  kSameAsInput,   // the target is the input file
  kCancelled,     // the save was cancelled before it ended
  kNoTemporary,   // the folder takes no temporary file, so an old file is not replaced
  kUnsafeLink,    // a link another user left in a shared folder is not followed
};

/// A failed save: an I/O error whose code is that of the system's error (access denied where
/// the system reported none, a device error for writing), what() the system's text in UTF-8.
class SaveError : public IoError {
 public:
  /// A failure of `kind` for the system's error `system_error` (0 when there is none), told by
  /// `text`.
  SaveError(SaveErrorKind kind, int system_error, const QString& text);
  /// What failed.
  SaveErrorKind kind() const noexcept { return kind_; }
  /// The system's error behind it (errno; on Windows its own error code); 0 when there is none.
  int system_error() const noexcept { return system_error_; }
  /// The system's text for the failure; for kSameAsInput, kNoTemporary and kUnsafeLink, the
  /// whole text the user is told, naming the file or folder.
  const QString& Text() const noexcept { return text_; }

 private:
  SaveErrorKind kind_;
  int system_error_;
  QString text_;
};

/// `text` without the trailing spaces, line breaks and full stops that would clash with a
/// sentence it is put into.
QString TrimmedSystemText(QString text);

/// The error of a save whose target is the input file.
SaveError SameAsInputError();

/// The input/output error code (the numbering of IoErrorText) of a failed save of `path`.
int SaveErrorIoCode(const SaveError& error, const std::filesystem::path& path);

/// Writes into `path` the bytes `produce` hands, block after block, to the writer it is given.
/// A regular file (the one a symbolic link leads to, the link kept) is written under a
/// temporary name beside it ("NAME.tirview-RANDOM.tmp") and put in place only when all went
/// well, keeping an old file's permissions and, where allowed, its owner; an old file stays
/// whole on any failure or cancel, and whatever `produce` throws comes out after the temporary
/// file is gone. The folder is held open meanwhile: renamed, it takes the file with it. When
/// the folder refuses the temporary file, an old file is left as it was (kNoTemporary). A link
/// is followed as the kernel's protected-symlinks rule would follow it: in a sticky folder
/// anyone may write in, only the user's own or the folder owner's (else kUnsafeLink).
/// Anything else that exists (a device, a FIFO, a name of an open descriptor such as
/// /dev/stdout) is written directly, never replaced. The target being one of `options.inputs`
/// is refused before anything is written. Failures throw SaveError.
void SafeSave(const std::filesystem::path& path,
              const std::function<void(const ByteWriter&)>& produce,
              const SafeSaveOptions& options = {});

/// Has a stop signal (SIGTERM, SIGINT, SIGHUP) remove the temporary files of saves under way
/// before it ends the program as it would have; a signal ignored stays ignored. For programs
/// that do not stop on these signals by themselves. Nothing on Windows.
void RemoveSaveTemporariesOnSignals();

}  // namespace tirview::platform
