#include "tirview/core/file/io_error.h"

#include <cerrno>

namespace tirview {

std::string IoErrorText(int code) {
  switch (code) {
    case io_code::kFileNotFound:
      return "Файл не найден";
    case io_code::kPathNotFound:
      return "Неверное имя файла";
    case io_code::kTooManyOpenFiles:
      return "Слишком много открытых файлов";
    case io_code::kAccessDenied:
      return "В доступе к файлу отказано";
    case io_code::kOutOfMemory:
      return "Недостаточно памяти";
    case io_code::kReadPastEnd:
      return "Чтение за окончанием файла";
    case io_code::kDiskFull:
      return "Диск полон";
    case io_code::kInvalidNumber:
      return "Неверный ввод числа";
    default:
      // std::to_string of an int ignores the locale, so the number never gains separators.
      return "Ошибка ввода/вывода " + std::to_string(code);
  }
}

// The texts are keyed by the DOS/Windows error numbers, so POSIX errno values are translated
// to the number Windows would report for the same situation:
// - a missing file is 2; a malformed or unusable path (a non-directory in the middle, a name
//   too long, an invalid name, a symbolic-link loop) is 3, the closest "bad name" text;
// - running out of descriptors, per process or system-wide, is 4;
// - a permission refusal is 5, and so is a directory given as the file, because Windows
//   reports "access denied" when a directory is opened as a file; so is ENXIO, what opening a
//   socket, a FIFO with no reader or a device with nothing behind it reports, being no more
//   a file than a directory is;
// - a full disk or an exhausted quota is 101, and so is a file grown past the size the system
//   allows it (EFBIG): the data does not fit where it is written, the nearest of the texts;
// - a file busy in another program is 32, the sharing violation;
// - EIO becomes 1117 (ERROR_IO_DEVICE): its raw value 5 would read as "access denied";
// - any other errno keeps its own number and shows as "Ошибка ввода/вывода N".
int IoCodeFromErrno(int err) {
  switch (err) {
    case ENOENT:
      return io_code::kFileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case EINVAL:
#ifdef ELOOP
    case ELOOP:
#endif
      return io_code::kPathNotFound;
    case EMFILE:
    case ENFILE:
      return io_code::kTooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EISDIR:
    case ENXIO:
      return io_code::kAccessDenied;
    case ENOSPC:
    case EFBIG:
#ifdef EDQUOT
    case EDQUOT:
#endif
      return io_code::kDiskFull;
#ifdef ETXTBSY
    case ETXTBSY:
#endif
    case EBUSY:
      return io_code::kSharingViolation;
    case EIO:
      return io_code::kDeviceError;
    default:
      return err;
  }
}

// Only the folder right above is looked at: when it is missing, so is the path to the file,
// whichever folder further up is the first one missing.
int IoCodeForPath(int err, const std::filesystem::path& path) {
  if (err != ENOENT) return IoCodeFromErrno(err);
  const std::filesystem::path folder = path.parent_path();
  std::error_code error;
  if (!folder.empty() &&
      std::filesystem::status(folder, error).type() == std::filesystem::file_type::not_found)
    return io_code::kPathNotFound;
  return io_code::kFileNotFound;
}

IoError::IoError(int code) : IoError(code, IoErrorText(code)) {}

IoError::IoError(int code, const std::string& text) : std::runtime_error(text), code_(code) {}

void ThrowErrno(int err) { throw IoError(IoCodeFromErrno(err)); }

}  // namespace tirview
