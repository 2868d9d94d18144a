#include "tirview/platform/byte_buffer.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace tirview::platform {

char* ByteBuffer::Room(std::size_t count) {
  // Doubling keeps the copies of a growing buffer to a few in all.
  if (capacity_ - size_ < count) Reserve(std::max(size_ + count, 2 * capacity_));
  return data_.get() + size_;
}

void ByteBuffer::Append(std::string_view text) {
  if (text.empty()) return;  // an empty buffer has no block to copy to
  std::memcpy(Room(text.size()), text.data(), text.size());
  size_ += text.size();
}

void ByteBuffer::Reserve(std::size_t capacity) {
  if (capacity <= capacity_) return;
  auto data = std::make_unique_for_overwrite<char[]>(capacity);
  if (size_ > 0) std::memcpy(data.get(), data_.get(), size_);
  data_ = std::move(data);
  capacity_ = capacity;
}

}  // namespace tirview::platform
