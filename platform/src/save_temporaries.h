#pragma once
// The temporary files of saves under way, known to a signal handler so that an ending by
// SIGTERM, SIGINT or SIGHUP leaves none behind.

#include <string>

namespace tirview::platform::detail {

/// A temporary file named `name` in the folder open as `folder` (a descriptor kept open until
/// Forget): removed through that descriptor when a stop signal ends the program meanwhile.
class KnownTemporary {
 public:
  /// Makes the file `name` in `folder` known; when every place is taken it stays unknown.
  KnownTemporary(int folder, const std::string& name);
  /// Forgets the file.
  ~KnownTemporary();
  KnownTemporary(const KnownTemporary&) = delete;
  KnownTemporary& operator=(const KnownTemporary&) = delete;

 private:
  int slot_;
};

}  // namespace tirview::platform::detail
