#pragma once
// Following the loaded file as another program appends records to it.

#include <QFileSystemWatcher>
#include <QObject>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>
#include <span>

#include "tirview/core/file/file_follow.h"
#include "tirview/platform/file_identity.h"
#include "tirview/platform/watched_name.h"

namespace tirview::ui {

/// The file a load ended on: where following it begins, and which file the name led to then.
struct FollowedFile {
  FollowStart start;
  std::optional<platform::FileId> id;
};

/// Watches the file a load ended on and hands on the whole records appended to it. It looks
/// only when the system says the file changed (a slow poll where it cannot say), so it
/// costs nothing while nothing is appended.
class FileFollow : public QObject {
  Q_OBJECT

 public:
  /// Called with the records of one look, in order.
  using RecordsSink = std::function<void(std::span<const RawRecord>)>;
  /// Called once when the file shrank, was replaced or deleted: following has ended.
  using ChangedSink = std::function<void()>;

  /// Follows no file yet; `records` and `changed` hear of the file once one is followed.
  FileFollow(RecordsSink records, ChangedSink changed, QObject* parent = nullptr);
  ~FileFollow() override;

  /// Whether following is wanted (the command is ticked).
  bool Wanted() const { return wanted_; }
  /// Turns following on or off; on, it goes on from where the last load or look ended.
  void SetWanted(bool wanted);
  /// A load is about to run: nothing is followed until it ends.
  void LoadStarting();
  /// A load ended on `file`; a load that was stopped is followed only once asked again.
  void LoadEnded(std::optional<FollowedFile> file, bool stopped);
  /// Whether the file is being followed now.
  bool IsFollowing() const { return follower_ != nullptr; }
  /// Whether the file is looked at every 300 ms, the system telling nothing of its changes.
  bool IsPolling() const { return poll_.isActive(); }
  /// Looks at the file now rather than when the system next says it changed.
  void LookNow();
  /// While `busy` says so (a search or a filter reads the document, handing the event loop
  /// control now and then), nothing is added: the look waits and is tried again shortly.
  void SetBusyTest(std::function<bool()> busy) { busy_ = std::move(busy); }

 private:
  void Start();
  void Stop();
  void Look();

  RecordsSink records_;
  ChangedSink changed_;
  bool wanted_ = false;
  std::optional<FollowedFile> file_;  // where following would go on from
  std::unique_ptr<FileFollower> follower_;
  QFileSystemWatcher* watcher_ = nullptr;
  std::unique_ptr<platform::WatchedName> watched_name_;  // what the watcher watches the file by
  QTimer poll_;  // only where the system cannot watch the file
  bool look_queued_ = false;
  std::function<bool()> busy_;
};

}  // namespace tirview::ui
