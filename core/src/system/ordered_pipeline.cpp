#include "tirview/core/system/ordered_pipeline.h"

namespace tirview::detail {

OrderedRing::OrderedRing(std::size_t slots, std::size_t workers, Make make)
    : make_(std::move(make)), slots_(slots) {
  try {
    for (std::size_t i = 0; i < workers; ++i) threads_.emplace_back(&OrderedRing::Work, this, i);
  } catch (...) {
    // The threads there are will do, unless there are none.
    if (threads_.empty()) throw;
  }
}

OrderedRing::~OrderedRing() { Stop(); }

void OrderedRing::Stop() noexcept {
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  work_.notify_all();
  for (std::thread& thread : threads_) thread.join();
  threads_.clear();
}

void OrderedRing::Submit(std::size_t slot) {
  {
    const std::lock_guard lock(mutex_);
    slots_[slot].made = false;
    queue_.push_back(slot);
  }
  work_.notify_one();
}

void OrderedRing::Wait(std::size_t slot) {
  Slot& awaited = slots_[slot];
  {
    std::unique_lock lock(mutex_);
    awaited_ = slot;
    made_.wait(lock, [&awaited] { return awaited.made; });
    awaited_ = static_cast<std::size_t>(-1);
  }
  if (awaited.error) std::rethrow_exception(std::exchange(awaited.error, nullptr));
}

// The mutex hands each part over, so its plan is seen complete by the worker and what the
// worker made by the thread that takes it back.
void OrderedRing::Work(std::size_t worker) {
  for (;;) {
    std::size_t slot = 0;
    {
      std::unique_lock lock(mutex_);
      work_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
      if (stopping_) return;
      slot = queue_.front();
      queue_.pop_front();
    }
    // The slot is this worker's alone until it is marked made.
    try {
      make_(worker, slot);
    } catch (...) {
      slots_[slot].error = std::current_exception();
    }
    bool awaited = false;
    {
      const std::lock_guard lock(mutex_);
      slots_[slot].made = true;
      awaited = slot == awaited_;
    }
    // Only the thread taking parts back ever waits, and only for the oldest: waking it for
    // another part would have it wait again, and under Windows each wake-up is a round trip
    // through the system.
    if (awaited) made_.notify_one();
  }
}

}  // namespace tirview::detail
