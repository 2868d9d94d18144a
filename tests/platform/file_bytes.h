#pragma once
// A file's bytes read whole and written whole: what the saving tests put down and look at.

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace tirview::platform {

// The whole of the file at `path` (empty when it cannot be opened).
inline std::string Read(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return std::move(text).str();
}

// Replaces the file at `path` with `bytes`.
inline void Write(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

}  // namespace tirview::platform
