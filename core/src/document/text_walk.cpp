#include "document/text_walk.h"

#include <algorithm>
#include <utility>

#include "tirview/core/record/text.h"

namespace tirview::detail {
namespace {

// Where a walk over a range puts the text.
class TextSink {
 public:
  virtual ~TextSink() = default;
  // Takes the next part of the text.
  virtual void Append(std::u16string_view text) = 0;
  // Takes a whole line in UTF-8, followed by a line break.
  virtual void AppendLineUtf8(std::string_view utf8) = 0;
};

// Collects the text in a buffer of kChunkUnits and hands it on whenever it is full.
class ChunkSink : public TextSink {
 public:
  explicit ChunkSink(const std::function<void(std::u16string_view)>& sink) : sink_(sink) {
    buffer_.reserve(kChunkUnits);
  }

  void Append(std::u16string_view text) override {
    while (!text.empty()) {
      std::size_t take = std::min(text.size(), kChunkUnits - buffer_.size());
      // A pair stays whole: its high half waits for the next chunk.
      if (take < text.size() && IsHighSurrogate(text[take - 1]) && IsLowSurrogate(text[take])) {
        --take;
      }
      buffer_.append(text.substr(0, take));
      text.remove_prefix(take);
      if (!text.empty() || buffer_.size() == kChunkUnits) Flush();
    }
  }

  // A record line is converted straight into the buffer when it fits (UTF-16 never takes
  // more units than UTF-8 takes bytes).
  void AppendLineUtf8(std::string_view utf8) override {
    if (buffer_.size() + utf8.size() + 1 > kChunkUnits) {
      line_.clear();
      AppendUtf16(utf8, line_);
      line_.push_back(u'\n');
      return Append(line_);
    }
    AppendUtf16(utf8, buffer_);
    buffer_.push_back(u'\n');
    if (buffer_.size() == kChunkUnits) Flush();
  }

  void Flush() {
    if (buffer_.empty()) return;
    sink_(buffer_);
    buffer_.clear();
  }

 private:
  static bool IsHighSurrogate(char16_t unit) { return unit >= 0xD800 && unit < 0xDC00; }
  static bool IsLowSurrogate(char16_t unit) { return unit >= 0xDC00 && unit < 0xE000; }

  const std::function<void(std::u16string_view)>& sink_;
  std::u16string buffer_;
  std::u16string line_;
};

// Builds one string whose size is known beforehand, so it is allocated once.
class StringSink : public TextSink {
 public:
  explicit StringSink(std::int64_t units) { text_.reserve(static_cast<std::size_t>(units)); }
  void Append(std::u16string_view text) override { text_.append(text); }
  void AppendLineUtf8(std::string_view utf8) override {
    AppendUtf16(utf8, text_);
    text_.push_back(u'\n');
  }
  std::u16string Take() { return std::move(text_); }

 private:
  std::u16string text_;
};

// The lines of one piece within `range`: only the range's first and last lines are cut at
// a column, and only its last line goes without a break.
struct PieceWalk {
  TextRange range;
  TextSink& sink;

  void Text(const Piece& piece, std::int64_t first_line, std::int64_t from, std::int64_t to) {
    const auto& starts = piece.block->starts;
    std::int64_t begin = starts[piece.first + from];
    if (first_line + from == range.begin.line) begin += range.begin.column;
    std::int64_t end = starts[piece.first + to];
    if (first_line + to - 1 == range.end.line)
      end = starts[piece.first + to - 1] + range.end.column;
    if (end > begin) {
      sink.Append(
          std::u16string_view(piece.block->text)
              .substr(static_cast<std::size_t>(begin), static_cast<std::size_t>(end - begin)));
    }
  }

  void Records(const Piece& piece, std::int64_t first_line, std::int64_t from, std::int64_t to,
               RecordRenderer& renderer) {
    for (std::int64_t j = from; j < to; ++j) {
      const std::int64_t line = first_line + j;
      const auto record = static_cast<std::uint64_t>(piece.first + j);
      if (line != range.begin.line && line != range.end.line) {
        sink.AppendLineUtf8(renderer.Utf8(record));
        continue;
      }
      const std::u16string_view text = renderer.Utf16(record);
      const std::int64_t begin = line == range.begin.line ? range.begin.column : 0;
      const auto end =
          line == range.end.line ? range.end.column : static_cast<std::int64_t>(text.size());
      sink.Append(
          text.substr(static_cast<std::size_t>(begin), static_cast<std::size_t>(end - begin)));
      if (line != range.end.line) sink.Append(u"\n");
    }
  }
};

void WalkRange(const PieceTable& table, TextRange range, TextSink& sink) {
  PieceWalk walk{range, sink};
  RecordRenderer renderer(table.Store());
  std::int64_t line = range.begin.line;
  for (std::size_t k = table.Locate(line).piece; line <= range.end.line; ++k) {
    const Piece& piece = table.PieceAt(k);
    const std::int64_t first_line = table.FirstLineOf(k);
    const std::int64_t from = line - first_line;
    const std::int64_t to = std::min(piece.count, range.end.line - first_line + 1);
    if (piece.IsRecords()) {
      walk.Records(piece, first_line, from, to, renderer);
    } else {
      walk.Text(piece, first_line, from, to);
    }
    line = first_line + to;
  }
}

// Lines [first, last) in UTF-8 by `renderer`, in chunks of whole lines.
void Utf8Lines(const PieceTable& table, RecordRenderer& renderer, std::int64_t first,
               std::int64_t last, const std::function<void(std::string_view)>& sink) {
  std::string chunk;
  chunk.reserve(kChunkUnits + 1024);
  const std::int64_t lines = table.LineCount();
  std::int64_t line = first;
  for (std::size_t k = table.Locate(first).piece; line < last; ++k) {
    const Piece& piece = table.PieceAt(k);
    const std::int64_t first_line = table.FirstLineOf(k);
    const std::int64_t to = std::min(piece.count, last - first_line);
    for (std::int64_t j = line - first_line; j < to; ++j, ++line) {
      if (piece.IsRecords())
        chunk += renderer.Utf8(static_cast<std::uint64_t>(piece.first + j));
      else
        AppendUtf8(piece.block->Line(piece.first + j), chunk);
      if (line + 1 < lines) chunk += '\n';
      if (chunk.size() >= kChunkUnits) {
        sink(chunk);
        chunk.clear();
      }
    }
  }
  if (!chunk.empty()) sink(chunk);
}

}  // namespace

void ChunksOf(const PieceTable& table, TextRange range,
              const std::function<void(std::u16string_view)>& sink) {
  ChunkSink chunks(sink);
  WalkRange(table, range, chunks);
  chunks.Flush();
}

// Record lines go out as the formatter writes them, with no UTF-16 step in between: writing
// the whole text out is mostly rendering them.
void Utf8ChunksOf(const PieceTable& table, const std::function<void(std::string_view)>& sink) {
  RecordRenderer renderer(table.Store());
  Utf8Lines(table, renderer, 0, table.LineCount(), sink);
}

void Utf8ChunksOf(const PieceTable& table, std::int64_t first, std::int64_t last,
                  const std::function<void(std::string_view)>& sink) {
  if (first >= last) return;
  RecordRenderer renderer(table.Store(), true);
  Utf8Lines(table, renderer, first, last, sink);
}

std::u16string TextOf(const PieceTable& table, TextRange range, std::int64_t units) {
  StringSink text(units);
  WalkRange(table, range, text);
  return text.Take();
}

void WalkLines(const PieceTable& table, std::int64_t first, std::int64_t last,
               const std::function<void(std::int64_t, std::u16string_view)>& visit) {
  if (first >= last) return;
  RecordRenderer renderer(table.Store());
  std::int64_t line = first;
  for (std::size_t k = table.Locate(line).piece; line < last; ++k) {
    const Piece& piece = table.PieceAt(k);
    const std::int64_t first_line = table.FirstLineOf(k);
    const std::int64_t to = std::min(piece.count, last - first_line);
    for (std::int64_t j = line - first_line; j < to; ++j) {
      visit(first_line + j, piece.IsRecords()
                                ? renderer.Utf16(static_cast<std::uint64_t>(piece.first + j))
                                : piece.block->Line(piece.first + j));
    }
    line = first_line + to;
  }
}

void WalkLineKinds(const PieceTable& table, std::int64_t first, std::int64_t last,
                   const std::function<void(std::uint64_t index, std::int64_t count)>& records,
                   const std::function<void(std::int64_t, std::u16string_view)>& typed) {
  if (first >= last) return;
  std::int64_t line = first;
  for (std::size_t k = table.Locate(line).piece; line < last; ++k) {
    const Piece& piece = table.PieceAt(k);
    const std::int64_t first_line = table.FirstLineOf(k);
    const std::int64_t from = line - first_line;
    const std::int64_t to = std::min(piece.count, last - first_line);
    if (piece.IsRecords()) {
      records(static_cast<std::uint64_t>(piece.first + from), to - from);
    } else {
      for (std::int64_t j = from; j < to; ++j) typed(first_line + j, piece.block->Line(piece.first + j));
    }
    line = first_line + to;
  }
}

}  // namespace tirview::detail
