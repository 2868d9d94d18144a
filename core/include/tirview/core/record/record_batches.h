#pragma once
// Whole batches of records read and measured on threads of their own, taken in order.

#include <chrono>
#include <cstddef>
#include <functional>
#include <span>

#include "tirview/core/record/record.h"
#include "tirview/core/record/record_line.h"

namespace tirview {

/// Fills a batch a part at a time: puts the next records of its input into the room it is
/// given, the whole room unless the input ends first, and returns how many it put there. It
/// runs on another thread and may throw.
using BatchFill = std::function<std::size_t(std::span<RawRecord> room)>;

/// Batches of records filled on threads of their own, several at once, appended in the order
/// they were started. Every member is called from one thread.
class RecordBatches {
 public:
  /// The records a batch holds.
  virtual std::size_t BatchRecords() const = 0;
  /// How many records are to be appended another way before a batch may be taken: none when
  /// the records taken in end where a batch of them would.
  virtual std::size_t RecordsBeforeBatches() const = 0;
  /// How many batches are worth having under way at once.
  virtual std::size_t BatchesAtOnce() const = 0;
  /// Starts a batch filled by `fill`, whose lines are those `formatter` makes.
  virtual void StartBatch(BatchFill fill, const SharedLineFormatter& formatter) = 0;
  /// Whether the oldest batch not taken is filled, waiting for it up to `most`.
  virtual bool WaitBatch(std::chrono::milliseconds most) = 0;
  /// Appends the records of the oldest batch not taken, as AppendRecords of them would, and
  /// returns how many they are, waiting for it first: all of a batch or none (its input
  /// ended or failed within it, or it could not be kept), and then they are to be read
  /// again another way. What its fill threw is thrown here.
  virtual std::size_t TakeBatch() = 0;
  /// Waits for every batch started and not taken, and forgets them.
  virtual void DropBatches() noexcept = 0;

 protected:
  ~RecordBatches() = default;
};

}  // namespace tirview
