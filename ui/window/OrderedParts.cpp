/*
 * Workers claim part numbers under the mutex and make the parts outside it, each in slot part %
 * ring size. The consumer calls Next and Release in turn; Release frees the slot for the part one
 * ring length later. made_ wakes the consumer, room_ the workers.
 */
#include "window/OrderedParts.h"

#include <utility>

namespace tirview::ui {

OrderedParts::OrderedParts(std::int64_t parts, std::size_t threads, std::size_t ring, Make make)
    : parts_(parts), make_(std::move(make)), ring_(ring) {
  try {
    for (std::size_t i = 0; i < threads; ++i) threads_.emplace_back(&OrderedParts::Work, this);
  } catch (...) {
    // The threads there are will do, unless there are none.
    if (threads_.empty()) throw;
  }
}

OrderedParts::~OrderedParts() {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  room_.notify_all();
  for (std::thread& thread : threads_) thread.join();
}

void OrderedParts::Work() {
  for (;;) {
    std::int64_t part = 0;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      // With a ring of 4 and 2 parts released, parts 2 to 5 may be taken; part 6 must wait, as it
      // shares slot 2 with part 2.
      room_.wait(lock, [this] {
        return stopping_ ||
               (taken_ < parts_ && taken_ - released_ < static_cast<std::int64_t>(ring_.size()));
      });
      if (stopping_) return;
      part = taken_++;
    }
    // The slot is this worker's alone until it is marked made.
    Slot& slot = ring_[static_cast<std::size_t>(part) % ring_.size()];
    slot.bytes.Clear();
    try {
      make_(part, slot.bytes);
    } catch (...) {
      // An exception leaving the thread would end the program; it is kept for Next to rethrow at
      // this part's turn.
      slot.error = std::current_exception();
    }
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      slot.made = true;
    }
    made_.notify_all();
  }
}

const platform::ByteBuffer& OrderedParts::Next() {
  std::unique_lock<std::mutex> lock(mutex_);
  Slot& slot = ring_[static_cast<std::size_t>(released_) % ring_.size()];
  made_.wait(lock, [&slot] { return slot.made; });
  if (slot.error) std::rethrow_exception(std::exchange(slot.error, nullptr));
  return slot.bytes;
}

void OrderedParts::Release() {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    // Left true, it would make Next return this slot before its next part is made.
    ring_[static_cast<std::size_t>(released_) % ring_.size()].made = false;
    ++released_;
  }
  room_.notify_one();
}

}  // namespace tirview::ui
