#include "tirview/core/file/file_follow.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "tirview/core/file/io_error.h"

namespace tirview {
namespace {

// Records read with one system call: 64 KiB.
constexpr std::size_t kRecordsPerRead = 65536 / kRecordSize;

}  // namespace

FileFollower::FileFollower(FollowStart start, SameFileTest same_file)
    : start_(std::move(start)), same_file_(std::move(same_file)) {}

FileFollower::~FileFollower() = default;

// The name must still lead to the file that was loaded, and that file must still hold what
// was taken from it; anything else is another file now, whose records do not continue the
// lines shown. Returns the file opened, or nothing when it changed.
std::unique_ptr<BufferFile> FileFollower::OpenIfTheSame() {
  if (!same_file_()) return nullptr;
  std::unique_ptr<BufferFile> file;
  try {
    file = std::make_unique<BufferFile>(start_.path);
  } catch (const IoError&) {
    return nullptr;  // gone since
  }
  // Asked again once open: a file put in place meanwhile is not followed.
  if (!same_file_() || file->SizeInRecords() < start_.records) return nullptr;
  return file;
}

// The file is open only during a look: between two, the program that writes it may rename,
// replace or delete it (on Windows an open file could be none of these).
FollowState FileFollower::Look(std::size_t most,
                               const std::function<void(const RawRecord&)>& sink) {
  more_waiting_ = false;
  const std::unique_ptr<BufferFile> file = changed_ ? nullptr : OpenIfTheSame();
  if (!file) {
    changed_ = true;
    return FollowState::kChanged;
  }
  std::vector<RawRecord> records(std::min(most, kRecordsPerRead));
  std::size_t left = most;
  while (left > 0) {
    const std::span<RawRecord> room(records.data(), std::min(left, records.size()));
    const std::size_t got = file->ReadRecordsAt(start_.records, room);
    for (std::size_t i = 0; i < got; ++i) sink(records[i]);
    start_.records.value += got;
    left -= got;
    if (got < room.size()) return FollowState::kFollowing;
  }
  more_waiting_ = file->SizeInRecords() > start_.records;
  return FollowState::kFollowing;
}

}  // namespace tirview
