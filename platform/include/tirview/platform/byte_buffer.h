#pragma once
// A growing block of bytes written straight into place.

#include <cstddef>
#include <memory>
#include <string_view>

namespace tirview::platform {

/// Bytes written in place after room is made for them; room is never filled beforehand, so
/// pages the bytes never reach are never touched.
class ByteBuffer {
 public:
  /// Makes room for `count` bytes after the end and returns where they go.
  char* Room(std::size_t count);
  /// Ends the bytes at `end`, which lies within the room last made.
  void SetEnd(const char* end) { size_ = static_cast<std::size_t>(end - data_.get()); }
  /// Appends `text`.
  void Append(std::string_view text);
  /// Makes the capacity at least `capacity` bytes.
  void Reserve(std::size_t capacity);
  /// Empties the buffer, keeping its capacity.
  void Clear() { size_ = 0; }

  /// The bytes so far.
  const char* Data() const { return data_.get(); }
  /// How many bytes there are.
  std::size_t Size() const { return size_; }

 private:
  std::unique_ptr<char[]> data_;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
};

}  // namespace tirview::platform
