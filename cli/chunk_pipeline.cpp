#include "chunk_pipeline.h"

namespace tirview::cli {

// The formatters are made here, before any thread starts, so a failure to make one is an
// ordinary exception of this thread. A thread that cannot be started stops those already
// running: the destructor does not run for a constructor that throws.
ChunkPipeline::ChunkPipeline(const BufferFile& file, const FormatSettings& settings,
                             LineStyle style, unsigned workers, std::size_t chunks,
                             std::size_t chunk_records)
    : ring_(chunks) {
  for (unsigned i = 0; i < workers; ++i)
    formatters_.push_back(std::make_unique<ChunkFormatter>(file, settings, style, chunk_records));
  try {
    for (const auto& formatter : formatters_)
      threads_.emplace_back([this, f = formatter.get()] { Work(*f); });
  } catch (...) {
    Stop();
    throw;
  }
}

ChunkPipeline::~ChunkPipeline() { Stop(); }

void ChunkPipeline::Stop() noexcept {
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  work_.notify_all();
  for (std::thread& thread : threads_) thread.join();
  threads_.clear();
}

Chunk* ChunkPipeline::Free() {
  if (in_flight_ == ring_.size()) return nullptr;
  return &SlotAt(in_flight_).chunk;
}

void ChunkPipeline::Submit() {
  Slot& slot = SlotAt(in_flight_);
  {
    const std::lock_guard lock(mutex_);
    slot.formatted = false;
    queue_.push_back(&slot);
  }
  ++in_flight_;
  work_.notify_one();
}

const Chunk* ChunkPipeline::WaitOldest() {
  if (in_flight_ == 0) return nullptr;
  Slot& slot = SlotAt(0);
  std::unique_lock lock(mutex_);
  awaited_ = &slot;
  formatted_.wait(lock, [&slot] { return slot.formatted; });
  awaited_ = nullptr;
  return &slot.chunk;
}

void ChunkPipeline::ReleaseOldest() {
  oldest_ = (oldest_ + 1) % ring_.size();
  --in_flight_;
}

// The mutex hands each chunk over, so its plan is seen complete by the worker and its bytes
// by the thread that takes it back.
void ChunkPipeline::Work(ChunkFormatter& formatter) {
  for (;;) {
    Slot* slot = nullptr;
    {
      std::unique_lock lock(mutex_);
      work_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
      if (stopping_) return;
      slot = queue_.front();
      queue_.pop_front();
    }
    formatter.Format(slot->chunk);
    bool awaited = false;
    {
      const std::lock_guard lock(mutex_);
      slot->formatted = true;
      awaited = slot == awaited_;
    }
    // Only the thread taking chunks back ever waits, and only for the oldest: waking it for
    // another chunk would have it wait again, and under Windows each wake-up is a round trip
    // through the system.
    if (awaited) formatted_.notify_one();
  }
}

}  // namespace tirview::cli
