#pragma once
// The percentage line tirdump shows on a terminal while it dumps a large file.

#include <filesystem>

namespace tirview::cli {

/// Shows each new percentage on standard error, when it is a terminal and the file is large.
class TerminalProgress {
 public:
  /// Progress for a dump of `input`; shows nothing unless it is wanted.
  explicit TerminalProgress(const std::filesystem::path& input);

  /// Whether anything is ever shown.
  bool Enabled() const { return enabled_; }
  /// The percentage on the terminal, -1 when none is.
  int ShownPercent() const { return shown_percent_; }
  /// Shows `percent` unless it is the one shown already.
  void Show(int percent);
  /// Removes the line from the terminal, if one is shown.
  void Clear();

 private:
  bool enabled_ = false;
  bool shown_ = false;
  int shown_percent_ = -1;
};

}  // namespace tirview::cli
