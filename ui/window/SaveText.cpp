#include "window/SaveText.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "tirview/core/record/record_csv.h"
#include "tirview/core/record/record_line_reader.h"
#include "tirview/core/record/text.h"
#include "tirview/core/system/ordered_pipeline.h"
#include "tirview/core/system/work_threads.h"
#include "tirview/platform/byte_buffer.h"
#include "tirview/platform/file_path.h"
#include "tirview/platform/safe_save.h"
#include "tirview/platform/saved_text.h"

namespace tirview::ui {
namespace {

// Lines a part of the work takes: large enough that a part costs far more than handing it
// over, small enough that the parts in flight take little memory.
constexpr std::int64_t kLinesPerPart = 16 * 1024;
// The filter's lines go out in blocks of about this size.
constexpr std::size_t kBlockBytes = 64 * 1024;

// The texts the user knows for a failed save of `path`.
QString SaveErrorText(const platform::SaveError& error, const QString& path) {
  if (error.kind() == platform::SaveErrorKind::kWriteFailed)
    return QStringLiteral("Ошибка записи потока");
  if (error.kind() != platform::SaveErrorKind::kCannotCreate) return error.Text();
  const QString full = QFileInfo(path).absoluteFilePath();
  // The backslashes before the quotation marks are part of the message as users know it.
  return QStringLiteral("Не могу создать файл \\\"%1\\\". %2")
      .arg(QDir::toNativeSeparators(full), platform::TrimmedSystemText(error.Text()));
}

// Appends the saved bytes of lines [first, last) of `text` to `out`.
void EncodeLines(const TextSnapshot& text, std::int64_t first, std::int64_t last,
                 platform::ByteBuffer& out) {
  platform::SavedTextEncoder encoder;
  text.ForEachUtf8Chunk(first, last,
                        [&](std::string_view chunk) { encoder.AppendText(chunk, out); });
}

// A part of the text: lines [first, first + kLinesPerPart), once made their saved bytes.
struct TextPart {
  std::int64_t first = 0;
  platform::ByteBuffer bytes;
};

// Appends the CSV rows of lines [first, last) of `text` to `out`; the lines left out are
// counted into `left_out`. Rows are ASCII, the same bytes in any code page.
void EncodeCsvRows(const TextSnapshot& text, std::int64_t first, std::int64_t last,
                   const RecordLineReader& typed, std::atomic<std::int64_t>& left_out,
                   platform::ByteBuffer& out) {
  std::string rows;
  left_out += text.AppendCsvRows(first, last, typed, rows);
  out.Append(rows);
}

// Parts are formatted ahead on threads of their own, a few per thread so none waits, and
// handed to `write` strictly in order.
void WriteInParts(const TextSnapshot& text, const platform::ByteWriter& write,
                  const SaveControl& control) {
  const std::int64_t lines = text.LineCount();
  const unsigned threads = WorkThreads(LongWork::kSaving);
  const bool csv = control.format == SaveFormat::kCsv;
  const RecordLineReader typed(control.settings);
  std::atomic<std::int64_t> left_out{0};
  std::vector<OrderedPipeline<TextPart>::Maker> makers(threads, [&](TextPart& part) {
    part.bytes.Clear();  // it keeps its capacity from part to part
    const std::int64_t last = std::min(lines, part.first + kLinesPerPart);
    if (csv)
      EncodeCsvRows(text, part.first, last, typed, left_out, part.bytes);
    else
      EncodeLines(text, part.first, last, part.bytes);
  });
  OrderedPipeline<TextPart> pipeline(2 * threads, std::move(makers));
  if (csv) write(kCsvHeader);
  std::int64_t planned = 0;
  for (;;) {
    for (TextPart* part; planned < lines && (part = pipeline.Free()) != nullptr;
         planned += kLinesPerPart) {
      part->first = planned;
      pipeline.Submit();
    }
    const TextPart* part = pipeline.Oldest();
    if (part == nullptr) break;
    if (control.cancel != nullptr && control.cancel->load()) throw SaveCancelled();
    if (part->bytes.Size() > 0) write(std::string_view(part->bytes.Data(), part->bytes.Size()));
    const std::int64_t written = std::min(lines, part->first + kLinesPerPart);
    pipeline.ReleaseOldest();
    if (control.lines_written != nullptr) control.lines_written->store(written);
  }
  if (control.left_out != nullptr) *control.left_out = left_out.load();
}

// The lines `lines` of `doc`, each with its line break, a block at a time.
void WriteLines(const TextDocument& doc, const std::vector<std::int64_t>& lines,
                const platform::ByteWriter& write) {
  platform::SavedTextEncoder encoder;
  platform::ByteBuffer block;
  std::string utf8;
  for (const std::int64_t line : lines) {
    utf8.clear();
    doc.ForEachLine(line, line + 1,
                    [&utf8](std::int64_t, std::u16string_view text) { AppendUtf8(text, utf8); });
    encoder.AppendLine(utf8, block);
    if (block.Size() < kBlockBytes) continue;
    write(std::string_view(block.Data(), block.Size()));
    block.Clear();
  }
  if (block.Size() > 0) write(std::string_view(block.Data(), block.Size()));
}

// The safe save's failures keep their code and take the texts the user knows.
void SafeSaveText(const QString& path, const std::function<void(const platform::ByteWriter&)>& produce,
                  const platform::SafeSaveOptions& options) {
  try {
    platform::SafeSave(platform::FilePath(path), produce, options);
  } catch (const platform::SaveError& error) {
    if (error.kind() == platform::SaveErrorKind::kCancelled) throw SaveCancelled();
    throw IoError(error.code(), SaveErrorText(error, path).toStdString());
  }
}

}  // namespace

void SaveTextFile(const QString& path, const TextDocument& doc) {
  SaveSnapshot(path, doc.Snapshot({{0, 0}, doc.End()}), {});
}

void SaveSnapshot(const QString& path, const TextSnapshot& text, const SaveControl& control) {
  platform::SafeSaveOptions options;
  options.inputs = control.inputs;
  options.cancel = control.cancel;
  SafeSaveText(
      path, [&](const platform::ByteWriter& write) { WriteInParts(text, write, control); },
      options);
}

void SaveTextLines(const QString& path, const TextDocument& doc,
                   const std::vector<std::int64_t>& lines,
                   const std::vector<std::filesystem::path>& inputs) {
  platform::SafeSaveOptions options;
  options.inputs = inputs;
  SafeSaveText(
      path, [&](const platform::ByteWriter& write) { WriteLines(doc, lines, write); }, options);
}

}  // namespace tirview::ui
