#pragma once
// The temporary files of saves under way, known to a signal handler so that an ending by
// SIGTERM, SIGINT or SIGHUP leaves none behind.

#include <string>

namespace tirview::platform::detail {

/// A temporary file of a save in the folder open as `folder` (a descriptor kept open while
/// this lives): removed through that descriptor when a stop signal ends the program meanwhile.
/// Its name is made known before the file is made, so that no moment leaves it unknown.
class KnownTemporary {
 public:
  /// Takes a place for a temporary file in `folder`; when every place is taken it stays unknown.
  explicit KnownTemporary(int folder);
  /// Forgets the file.
  ~KnownTemporary();
  KnownTemporary(const KnownTemporary&) = delete;
  KnownTemporary& operator=(const KnownTemporary&) = delete;

  /// The name the file is about to be made with (each try of a new name tells it again).
  void Name(const std::string& name);

 private:
  int slot_;
};

}  // namespace tirview::platform::detail
