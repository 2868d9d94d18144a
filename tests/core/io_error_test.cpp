/*
 * Checks how system errors become codes and Russian messages: an errno value is mapped to a code,
 * the path involved can refine it, and the code selects either a text of its own or a general one
 * ending in the number. ThrowErrno is tested last because it joins the mapping and the text in one
 * exception.
 */
#include "tirview/core/file/io_error.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <locale>
#include <string>
#include <vector>

namespace tirview {
namespace {

struct TextCase {
  int code;
  std::string text;
};

TEST(IoErrorTest, EachCodeHasItsText) {
  // Seven codes have their own text; the rest, zero and negative numbers included, must fall back
  // to the general text with the number in it.
  const std::vector<TextCase> cases = {
      {2, "Файл не найден"},
      {3, "Неверное имя файла"},
      {4, "Слишком много открытых файлов"},
      {5, "В доступе к файлу отказано"},
      {100, "Чтение за окончанием файла"},
      {101, "Диск полон"},
      {106, "Неверный ввод числа"},
      {0, "Ошибка ввода/вывода 0"},
      {1, "Ошибка ввода/вывода 1"},
      {32, "Ошибка ввода/вывода 32"},
      {103, "Ошибка ввода/вывода 103"},
      {1117, "Ошибка ввода/вывода 1117"},
      {123456, "Ошибка ввода/вывода 123456"},
      {-7, "Ошибка ввода/вывода -7"},
  };
  for (const TextCase& c : cases) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(IoErrorText(c.code), c.text);
    const IoError error(c.code);
    EXPECT_EQ(error.code(), c.code);
    EXPECT_EQ(std::string(error.what()), c.text);
  }
}

// A numpunct that groups every three digits with an apostrophe.
class ApostropheGrouping : public std::numpunct<char> {
 protected:
  char do_thousands_sep() const override { return '\''; }
  // The string is one char of value 3, not the digit '3'. The last group size repeats, so a stream
  // with this locale would write 1234567 as 1'234'567.
  std::string do_grouping() const override { return "\3"; }
};

TEST(IoErrorTest, CodeIsWrittenWithoutGroupingWhateverTheGlobalLocale) {
  const std::locale previous =
      std::locale::global(std::locale(std::locale::classic(), new ApostropheGrouping));
  const std::string text = IoErrorText(1234567);
  // The global locale is shared by the whole process, so it is put back before the expectation,
  // which may itself print.
  std::locale::global(previous);
  EXPECT_EQ(text, "Ошибка ввода/вывода 1234567");
}

struct ErrnoCase {
  const char* name;
  int err;
  int code;
};

TEST(IoErrorTest, ErrnoMapsToWindowsNumbering) {
  // EROFS, EAGAIN and EBADF expect themselves: an errno without a mapping passes through
  // unchanged. EDQUOT is guarded because not every platform defines it.
  const std::vector<ErrnoCase> cases = {
      {"ENOENT", ENOENT, 2},      {"ENOTDIR", ENOTDIR, 3}, {"ENAMETOOLONG", ENAMETOOLONG, 3},
      {"EINVAL", EINVAL, 3},      {"ELOOP", ELOOP, 3},     {"EMFILE", EMFILE, 4},
      {"ENFILE", ENFILE, 4},      {"EACCES", EACCES, 5},   {"EPERM", EPERM, 5},
      {"EISDIR", EISDIR, 5},      {"ENXIO", ENXIO, 5},     {"ENOSPC", ENOSPC, 101},
      {"EFBIG", EFBIG, 101},      {"ETXTBSY", ETXTBSY, 32}, {"EBUSY", EBUSY, 32},
      {"EIO", EIO, 1117},         {"EROFS", EROFS, EROFS}, {"EAGAIN", EAGAIN, EAGAIN},
      {"EBADF", EBADF, EBADF},
#ifdef EDQUOT
      {"EDQUOT", EDQUOT, 101},
#endif
  };
  for (const ErrnoCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(IoCodeFromErrno(c.err), c.code);
  }
}

TEST(IoErrorTest, AMissingEntryIsAMissingPathWhenItsFolderIsMissingToo) {
  const std::filesystem::path folder = std::filesystem::temp_directory_path();
  EXPECT_EQ(IoCodeForPath(ENOENT, folder / "no-such-file"), 2);
  // A bare name has an empty parent path, which must not be taken for a missing folder.
  EXPECT_EQ(IoCodeForPath(ENOENT, "no-such-file-here"), 2);
  EXPECT_EQ(IoCodeForPath(ENOENT, folder / "no-such-folder" / "file"), 3);
  EXPECT_EQ(IoCodeForPath(ENOENT, folder / "no-such-folder" / "deeper" / "file"), 3);
  // The folder is missing here as well, but only ENOENT is refined by the path: EACCES stays 5.
  EXPECT_EQ(IoCodeForPath(EACCES, folder / "no-such-folder" / "file"), 5);
  EXPECT_EQ(IoCodeForPath(EFBIG, folder / "file"), 101);
}

TEST(IoErrorTest, ThrowErrnoRaisesTheMappedError) {
  try {
    ThrowErrno(ENOENT);
    // FAIL returns from the test, so if nothing is thrown here the EIO half does not run.
    FAIL() << "nothing thrown";
  } catch (const IoError& error) {
    EXPECT_EQ(error.code(), 2);
    EXPECT_STREQ(error.what(), "Файл не найден");
  }
  try {
    ThrowErrno(EIO);
    FAIL() << "nothing thrown";
  } catch (const IoError& error) {
    EXPECT_EQ(error.code(), 1117);
    EXPECT_STREQ(error.what(), "Ошибка ввода/вывода 1117");
  }
}

}  // namespace
}  // namespace tirview
