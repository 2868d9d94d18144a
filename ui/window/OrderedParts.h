#pragma once
// Parts of a long output made on several threads and taken strictly in order.

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "tirview/platform/byte_buffer.h"

namespace tirview::ui {

/// A fixed ring of buffers, so memory does not grow with the output and buffers are reused:
/// worker threads make parts 0, 1, 2 … ahead, one thread takes them back in order.
class OrderedParts {
 public:
  /// Makes part `part` into `out`, which comes empty (keeping its capacity); may throw.
  using Make = std::function<void(std::int64_t part, platform::ByteBuffer& out)>;

  /// Starts `threads` workers making `parts` parts with `make`, at most `ring` ahead.
  OrderedParts(std::int64_t parts, std::size_t threads, std::size_t ring, Make make);
  /// Stops the workers once their current part is made.
  ~OrderedParts();
  OrderedParts(const OrderedParts&) = delete;
  OrderedParts& operator=(const OrderedParts&) = delete;

  /// Waits for the next part in order and returns it, valid until Release; rethrows what
  /// making it threw.
  const platform::ByteBuffer& Next();
  /// Gives the part Next returned back for reuse.
  void Release();

 private:
  struct Slot {
    platform::ByteBuffer bytes;
    bool made = false;  // guarded by mutex_
    std::exception_ptr error;
  };

  void Work();

  const std::int64_t parts_;
  const Make make_;
  std::vector<Slot> ring_;
  std::mutex mutex_;
  std::condition_variable room_;  // a slot was released, or the workers are to stop
  std::condition_variable made_;  // a part was made
  std::int64_t taken_ = 0;        // parts given to workers; guarded
  std::int64_t released_ = 0;     // parts taken back and released; guarded
  bool stopping_ = false;         // guarded
  std::vector<std::thread> threads_;
};

}  // namespace tirview::ui
