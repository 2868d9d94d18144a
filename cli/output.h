#pragma once
// Where tirdump's bytes go: standard output, or a file replaced only when all went well.

#include <QSaveFile>
#include <memory>
#include <string>

namespace tirview::cli {

/// A byte sink; every failure throws IoError and is remembered, so it can be told apart
/// from a failure of the input.
class Output {
 public:
  /// Standard output when `path` is empty, else a temporary file beside `path`.
  explicit Output(const std::string& path);
  ~Output();
  Output(const Output&) = delete;
  Output& operator=(const Output&) = delete;

  /// Writes all `size` bytes.
  void Write(const char* data, std::size_t size);
  /// Puts the file in place (nothing to do for standard output).
  void Commit();
  /// Drops the temporary file, leaving any existing file untouched.
  void Cancel();
  /// Whether a failure came from here.
  bool Failed() const { return failed_; }
  /// The name errors are reported under.
  const std::string& Name() const { return name_; }

 private:
  [[noreturn]] void Fail(int code);

  std::string name_;
  std::unique_ptr<QSaveFile> file_;
  int fd_ = 1;
  bool failed_ = false;
};

}  // namespace tirview::cli
