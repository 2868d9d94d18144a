#pragma once
// Input/output errors with the texts the user sees.

#include <filesystem>
#include <stdexcept>
#include <string>

namespace tirview {

/// Error codes the texts are keyed by (the classic DOS/Windows numbering).
namespace io_code {
inline constexpr int kFileNotFound = 2;
inline constexpr int kPathNotFound = 3;
inline constexpr int kTooManyOpenFiles = 4;
inline constexpr int kAccessDenied = 5;
inline constexpr int kOutOfMemory = 8;
inline constexpr int kSharingViolation = 32;
inline constexpr int kReadPastEnd = 100;
inline constexpr int kDiskFull = 101;
inline constexpr int kFileNotOpen = 103;
inline constexpr int kInvalidNumber = 106;
inline constexpr int kDeviceError = 1117;
}  // namespace io_code

/// The Russian text for an error code, e.g. "Файл не найден" for 2.
std::string IoErrorText(int code);

/// Maps a POSIX errno value to an error code.
int IoCodeFromErrno(int err);

/// Maps errno `err` of an operation on `path`: a missing entry in a folder that is missing too
/// is 3, path not found, as Windows tells the two apart; anything else as IoCodeFromErrno.
int IoCodeForPath(int err, const std::filesystem::path& path);

/// An input/output error of any layer; what() is its UTF-8 text.
class IoError : public std::runtime_error {
 public:
  /// An error with the text of `code`.
  explicit IoError(int code);
  /// An error of `code` told by `text`, a layer's own wording of it.
  IoError(int code, const std::string& text);
  /// The error code.
  int code() const noexcept { return code_; }

 private:
  int code_;
};

/// Throws the IoError matching `err` (an errno value).
[[noreturn]] void ThrowErrno(int err);

}  // namespace tirview
