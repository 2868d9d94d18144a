#pragma once
// Parts of a long output made on worker threads and taken back strictly in the order they
// were handed out.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace tirview {
namespace detail {

/// The hand-over behind OrderedPipeline: which slots of the ring are queued, made or awaited.
class OrderedRing {
 public:
  /// Makes the part in slot `slot` on worker thread `worker`.
  using Make = std::function<void(std::size_t worker, std::size_t slot)>;

  /// Starts `workers` threads over `slots` slots; the threads there are will do when not all
  /// start, unless none does (then it throws std::system_error).
  OrderedRing(std::size_t slots, std::size_t workers, Make make);
  /// Stops the workers once their current part is made.
  ~OrderedRing();
  OrderedRing(const OrderedRing&) = delete;
  OrderedRing& operator=(const OrderedRing&) = delete;

  /// The number of slots.
  std::size_t Size() const { return slots_.size(); }
  /// Queues slot `slot` to be made.
  void Submit(std::size_t slot);
  /// Waits until slot `slot` is made; rethrows what making it threw.
  void Wait(std::size_t slot);

 private:
  struct Slot {
    bool made = false;  // guarded by mutex_
    std::exception_ptr error;
  };

  void Work(std::size_t worker);
  void Stop() noexcept;

  const Make make_;
  std::vector<Slot> slots_;
  std::mutex mutex_;
  std::condition_variable work_;   // a slot was queued, or the workers are to stop
  std::condition_variable made_;   // the awaited slot was made
  std::deque<std::size_t> queue_;  // queued, not yet taken by a worker; guarded
  bool stopping_ = false;          // guarded
  std::size_t awaited_ = static_cast<std::size_t>(-1);  // the slot Wait waits for; guarded
  std::vector<std::thread> threads_;
};

}  // namespace detail

/// A fixed ring of parts, so the memory used does not grow with the output and the parts'
/// buffers are reused: one thread plans free parts and submits them, workers make them, the
/// same thread takes them back oldest first and writes them. All calls come from that thread.
template <class Part>
class OrderedPipeline {
 public:
  /// Makes a submitted part on a worker thread; each worker has a maker of its own, so what
  /// a maker keeps is its thread's alone. What it throws is raised in its part's turn.
  using Maker = std::function<void(Part&)>;

  /// Starts a worker thread for each of `makers` (fewer when not all can start, none of them
  /// throws) over a ring of `ring` parts.
  OrderedPipeline(std::size_t ring, std::vector<Maker> makers)
      : makers_(std::move(makers)),
        parts_(ring),
        ring_(ring, makers_.size(),
              [this](std::size_t worker, std::size_t slot) { makers_[worker](parts_[slot]); }) {}

  /// The next part to plan, as the last use left it; nullptr while all are in flight.
  Part* Free() { return in_flight_ == parts_.size() ? nullptr : &parts_[SlotAt(in_flight_)]; }
  /// Sends the part Free() gave to be made.
  void Submit() {
    ring_.Submit(SlotAt(in_flight_));
    ++in_flight_;
  }
  /// Waits for the oldest part submitted to be made; nullptr when none is in flight. Rethrows
  /// what its maker threw, the part then released.
  Part* Oldest() {
    if (in_flight_ == 0) return nullptr;
    try {
      ring_.Wait(oldest_);
    } catch (...) {
      ReleaseOldest();
      throw;
    }
    return &parts_[oldest_];
  }
  /// Gives the part Oldest() gave back for reuse.
  void ReleaseOldest() {
    oldest_ = (oldest_ + 1) % parts_.size();
    --in_flight_;
  }

 private:
  std::size_t SlotAt(std::size_t offset) const { return (oldest_ + offset) % parts_.size(); }

  std::vector<Maker> makers_;
  std::vector<Part> parts_;
  std::size_t oldest_ = 0;     // the slot of the oldest part in flight
  std::size_t in_flight_ = 0;  // parts submitted and not yet released
  detail::OrderedRing ring_;   // last: its workers stop before the parts and makers go
};

}  // namespace tirview
