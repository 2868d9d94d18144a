#include "window/FileFollow.h"

#include <utility>
#include <vector>

#include "shared/ErrorDisplay.h"

namespace tirview::ui {
namespace {

// Where the system cannot say that a file changed, a look this often is still well within
// the half second a new record may take to show.
constexpr int kPollMs = 300;
// How soon a look put off while the document is read is tried again.
constexpr int kBusyRetryMs = 50;
// Records taken in one look; more wait for the next turn of the event loop, so a file that
// grew by far more stays a stream of short steps the window answers between.
constexpr std::size_t kRecordsPerLook = 1 << 16;

}  // namespace

FileFollow::FileFollow(RecordsSink records, ChangedSink changed, QObject* parent)
    : QObject(parent), records_(std::move(records)), changed_(std::move(changed)) {
  poll_.setInterval(kPollMs);
  connect(&poll_, &QTimer::timeout, this, &FileFollow::LookNow);
}

FileFollow::~FileFollow() = default;

void FileFollow::SetWanted(bool wanted) {
  wanted_ = wanted;
  if (!wanted) return Stop();
  if (!follower_ && file_) Start();
}

void FileFollow::LoadStarting() {
  Stop();
  file_.reset();
}

void FileFollow::LoadEnded(std::optional<FollowedFile> file, bool stopped) {
  file_ = std::move(file);
  if (wanted_ && file_ && !stopped) Start();
}

void FileFollow::Start() {
  // A file whose identity could not be told is never taken for the one loaded.
  follower_ = std::make_unique<FileFollower>(
      file_->start, [path = file_->start.path, id = file_->id] {
        return platform::SameFile(platform::FileIdOf(path), id);
      });
  // A watcher of its own each time: the system drops a watch on a file that was replaced.
  watcher_ = new QFileSystemWatcher(this);
  connect(watcher_, &QFileSystemWatcher::fileChanged, this, &FileFollow::LookNow);
  watched_name_ = std::make_unique<platform::WatchedName>(file_->start.path);
  if (watched_name_->Name().isEmpty() || !watcher_->addPath(watched_name_->Name())) poll_.start();
  // Records appended between the load's end and now.
  LookNow();
}

void FileFollow::Stop() {
  if (follower_) file_->start.records = follower_->Taken();
  follower_.reset();
  poll_.stop();
  delete std::exchange(watcher_, nullptr);
  watched_name_.reset();
}

// The system may say so many times for one write; one look answers them all.
void FileFollow::LookNow() {
  if (look_queued_ || !follower_) return;
  look_queued_ = true;
  QTimer::singleShot(0, this, [this] {
    look_queued_ = false;
    RunGuarded([this] { Look(); });
  });
}

void FileFollow::Look() {
  if (!follower_) return;
  if (busy_ && busy_()) {
    // The reader would be overtaken by the text growing under it and start again.
    QTimer::singleShot(kBusyRetryMs, this, &FileFollow::LookNow);
    return;
  }
  std::vector<RawRecord> got;
  FollowState state = FollowState::kFollowing;
  try {
    state = follower_->Look(kRecordsPerLook, [&got](const RawRecord& raw) { got.push_back(raw); });
  } catch (...) {
    Stop();
    file_.reset();
    throw;
  }
  if (!got.empty()) records_(got);
  if (state == FollowState::kChanged) {
    Stop();
    file_.reset();
    changed_();
    return;
  }
  if (follower_->MoreWaiting()) LookNow();
}

}  // namespace tirview::ui
