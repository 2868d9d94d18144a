#pragma once
// A name the system's notifications of file changes reach a file by, whatever bytes the
// file's own name is made of.

#include <QString>
#include <filesystem>

namespace tirview::platform {

/// The name Qt's file watcher (QFileSystemWatcher) is to watch the file `path` by: the file's
/// own name where Qt spells it back to the same bytes; else (a name that is not UTF-8, on
/// Linux) the entry in /proc/self/fd of a descriptor of the file held while this lives.
class WatchedName {
 public:
  /// The name for the file `path` leads to now.
  explicit WatchedName(const std::filesystem::path& path);
  ~WatchedName();
  WatchedName(const WatchedName&) = delete;
  WatchedName& operator=(const WatchedName&) = delete;

  /// The name to watch; empty when the file could not be reached by any.
  const QString& Name() const { return name_; }

 private:
  QString name_;
  int descriptor_ = -1;
};

}  // namespace tirview::platform
