#include "tirview/core/file/long_path.h"

#include <string>
#include <system_error>

namespace tirview {

#ifdef _WIN32
namespace {

// Past this the old functions refuse (folders at 248); a margin keeps a temporary file's
// longer name beside a target just short of it in the same form.
constexpr std::size_t kLongFrom = 240;

}  // namespace

// The extended form is taken as it is, with no "." or ".." resolved and no forward slash
// turned round: the path is made absolute and plain first.
std::filesystem::path LongPathForm(const std::filesystem::path& path) {
  const std::wstring& text = path.native();
  if (text.rfind(LR"(\\?\)", 0) == 0 || text.rfind(LR"(\\.\)", 0) == 0) return path;
  std::error_code error;
  const std::filesystem::path full = std::filesystem::absolute(path, error);
  if (error) return path;
  std::wstring plain = full.lexically_normal().make_preferred().native();
  if (plain.size() < kLongFrom) return path;
  if (plain.rfind(LR"(\\)", 0) == 0) return LR"(\\?\UNC\)" + plain.substr(2);
  return LR"(\\?\)" + plain;
}
#else
std::filesystem::path LongPathForm(const std::filesystem::path& path) { return path; }
#endif

}  // namespace tirview
