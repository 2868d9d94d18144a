#pragma once
// Following a buffer file that another program goes on appending records to.

#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>

#include "tirview/core/file/buffer_file.h"
#include "tirview/core/record/record.h"

namespace tirview {

/// Where following a file begins: its name and how many whole records were taken from it.
struct FollowStart {
  std::filesystem::path path;
  RecordCount records;
};

/// Whether the name followed still leads to the file that was loaded, not to another one put
/// in its place (the system's own identity of files tells).
using SameFileTest = std::function<bool()>;

/// What a look at a followed file found.
enum class FollowState {
  kFollowing,  ///< the file is there as it was; the records appended were handed out
  kChanged,    ///< it shrank below what was taken, was replaced or deleted: following ends
};

/// Reads the whole records appended to a file after the ones already taken, never an
/// incomplete tail (it is taken once it is whole). The file is open only while it looks.
/// Once the file has changed under it, it reads nothing more.
class FileFollower {
 public:
  /// Follows `start.path` while `same_file` says it is the file loaded.
  FileFollower(FollowStart start, SameFileTest same_file);
  ~FileFollower();
  FileFollower(const FileFollower&) = delete;
  FileFollower& operator=(const FileFollower&) = delete;

  /// Hands `sink` up to `most` of the records appended since the last look, in order.
  /// Throws IoError when reading fails for another reason than a change of the file.
  FollowState Look(std::size_t most, const std::function<void(const RawRecord&)>& sink);
  /// Whether the last look stopped at `most` with more records waiting.
  bool MoreWaiting() const { return more_waiting_; }
  /// The number of whole records taken so far, those of the load included.
  RecordCount Taken() const { return start_.records; }

 private:
  std::unique_ptr<BufferFile> OpenIfTheSame();

  FollowStart start_;
  SameFileTest same_file_;
  bool changed_ = false;
  bool more_waiting_ = false;
};

}  // namespace tirview
