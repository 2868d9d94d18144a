#include "tirview/core/search/document_filter.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <exception>
#include <iterator>
#include <string>
#include <memory>
#include <thread>

#include "document/document_access.h"
#include "search/find_needle.h"
#include "search/find_scan.h"
#include "tirview/core/record/record.h"
#include "tirview/core/system/work_threads.h"

namespace tirview {
namespace {

using detail::FindNeedle;
using detail::LineScanner;
using detail::PieceTable;

// Lines between two calls of the progress callback: a few milliseconds of work on a few
// threads, so the window answers throughout while the threads cost little to start.
constexpr std::int64_t kLinesPerBatch = 1 << 18;
// A batch share smaller than this is not worth a thread of its own.
constexpr std::int64_t kMinLinesPerThread = 1 << 14;
// What a thread takes at a time: far more work than taking it costs.
constexpr std::int64_t kLinesPerChunk = 1 << 12;

// The threads that filter, the calling one included. Asked once: the answer costs a look at
// the system.
std::size_t MaxThreads() {
  static const unsigned threads = WorkThreads(LongWork::kFilter);
  return threads;
}

// The duration of line `line`: read off a record's bytes, or off a typed line's text.
std::optional<std::int64_t> DurationOf(const PieceTable& table, std::int64_t line) {
  const PieceTable::Spot spot = table.Locate(line);
  const detail::Piece& piece = table.PieceAt(spot.piece);
  if (piece.IsRecords())
    return RecordDuration(table.Store().Raw(static_cast<std::uint64_t>(piece.first + spot.line)));
  return LineDuration(piece.block->Line(piece.first + spot.line));
}

// How the record lines of one load are matched without the scanner, where their dates can
// hold no part of a match. A record line is ASCII but for its dates: a needle with any other
// character is in no line of a load whose dates are ASCII (folding keeps ASCII within ASCII).
// A needle of digits alone, longer than any run of digits the dates can show, lies within the
// code, the number or the duration: those are matched on the decoded record. Either way the
// dates, most of the cost of a line, are never rendered.
class RecordShortcut {
 public:
  enum class Way { kScan, kFields, kNoMatch };

  // Worked out on the calling thread, which owns the formatters of the loads.
  RecordShortcut(const detail::RecordStore& store, std::u16string_view needle) {
    const bool digits = !needle.empty() && std::all_of(needle.begin(), needle.end(), [](char16_t c) {
      return c >= u'0' && c <= u'9';
    });
    const bool ascii =
        std::all_of(needle.begin(), needle.end(), [](char16_t c) { return c < 0x80; });
    if (digits) needle_.assign(needle.begin(), needle.end());
    for (std::uint64_t i = 0; i < store.Size();) {
      const detail::RecordStore::Run run = store.RunOf(i);
      if (!ascii && run.formatter->AsciiDateTimes()) {
        ways_.emplace_back(run.formatter, Way::kNoMatch);
      } else if (digits && LongestDigitRun(*run.formatter) < needle_.size()) {
        ways_.emplace_back(run.formatter, Way::kFields);
      }
      i = run.last;
    }
  }

  // How records of `formatter` are matched.
  Way For(const RecordLineFormatter* formatter) const {
    for (const auto& [of, way] : ways_)
      if (of == formatter) return way;
    return Way::kScan;
  }

  // Whether the line of `record` holds the needle of digits.
  bool Matches(const DecodedRecord& record) const {
    if (record.Code.find(needle_) != std::string::npos) return true;
    if (record.Number.find(needle_) != std::string::npos) return true;
    char digits[16];
    const auto end = std::to_chars(std::begin(digits), std::end(digits), record.Duration).ptr;
    return std::string_view(digits, static_cast<std::size_t>(end - digits)).find(needle_) !=
           std::string_view::npos;
  }

 private:
  static std::size_t LongestDigitRun(const RecordLineFormatter& formatter) {
    // 28.12.2026 23:59:59.999 shown: two-digit day, month, hours, minutes and seconds.
    constexpr DateTime kWidest = 46384 + (86399.999 / 86400);
    const DecodedRecord probe{"", "", kWidest, kWidest, 0};
    std::size_t longest = 0;
    std::size_t run = 0;
    for (const char c : formatter.Line(probe)) {
      run = c >= '0' && c <= '9' ? run + 1 : 0;
      longest = std::max(longest, run);
    }
    return longest;
  }

  std::string needle_;  // the needle when it is digits alone
  std::vector<std::pair<const RecordLineFormatter*, Way>> ways_;
};

// The matches of one thread's share of a batch, piece by piece: records the shortcut serves
// are matched without rendering them, other lines by the scanner.
class ShareFilter {
 public:
  ShareFilter(const PieceTable& table, LineScanner& scanner, const RecordShortcut& shortcut)
      : table_(table), scanner_(scanner), shortcut_(shortcut), reader_(table.Store()) {}

  void Run(std::int64_t first, std::int64_t last, FilterResult& out) {
    for (std::int64_t line = first; line < last;) {
      const PieceTable::Spot spot = table_.Locate(line);
      const detail::Piece& piece = table_.PieceAt(spot.piece);
      const std::int64_t end = std::min(last, table_.FirstLineOf(spot.piece) + piece.count);
      if (piece.IsRecords()) {
        RecordLines(line, end, piece.first + spot.line, out);
      } else {
        Scanned(line, end, out);
      }
      line = end;
    }
  }

 private:
  // Lines [first, last) of records from `record` on.
  void RecordLines(std::int64_t first, std::int64_t last, std::int64_t record, FilterResult& out) {
    const detail::RecordStore& store = table_.Store();
    for (std::int64_t line = first; line < last;) {
      const auto at = static_cast<std::uint64_t>(record + (line - first));
      const detail::RecordStore::Run run = store.RunOf(at);
      const std::int64_t end =
          std::min(last, line + static_cast<std::int64_t>(run.last - at));
      const RecordShortcut::Way way = shortcut_.For(run.formatter);
      if (way != RecordShortcut::Way::kFields) {
        if (way == RecordShortcut::Way::kScan) Scanned(line, end, out);
        line = end;
        continue;
      }
      for (; line < end; ++line) {
        reader_.Decode(static_cast<std::uint64_t>(record + (line - first)), decoded_);
        if (!shortcut_.Matches(decoded_)) continue;
        out.lines.push_back(line);
        out.duration += decoded_.Duration;
      }
    }
  }

  void Scanned(std::int64_t first, std::int64_t last, FilterResult& out) {
    for (std::int64_t line = first; line < last;) {
      const std::optional<TextRange> found = scanner_.Scan(line, last, true);
      if (!found) break;
      line = found->begin.line;
      out.lines.push_back(line);
      if (const auto duration = DurationOf(table_, line)) out.duration += *duration;
      ++line;
    }
  }

  const PieceTable& table_;
  LineScanner& scanner_;
  const RecordShortcut& shortcut_;
  detail::RecordReader reader_;  // a block at a time, as the records go in order
  DecodedRecord decoded_;
};

// The calling thread's scanner renders with each load's own formatter; the others make
// their own, as a formatter belongs to one thread.
class ShareRunner {
 public:
  ShareRunner(const PieceTable& table, const FindNeedle& needle, std::u16string_view text)
      : table_(table), shortcut_(table.Store(), text) {
    scanners_.push_back(std::make_unique<LineScanner>(table, needle, false));
    for (std::size_t i = 1; i < MaxThreads(); ++i)
      scanners_.push_back(std::make_unique<LineScanner>(table, needle, true));
  }

  // Lines [a, b) taken by the threads in chunks, so a thread the system runs less takes
  // fewer; the chunks' matches are put together in order.
  void Run(std::int64_t a, std::int64_t b, FilterResult& out) {
    const std::int64_t chunks = (b - a + kLinesPerChunk - 1) / kLinesPerChunk;
    const auto threads_wanted = static_cast<std::size_t>(std::clamp<std::int64_t>(
        (b - a) / kMinLinesPerThread, 1, static_cast<std::int64_t>(scanners_.size())));
    std::vector<FilterResult> results(static_cast<std::size_t>(chunks));
    std::vector<std::exception_ptr> errors(threads_wanted);
    std::atomic<std::int64_t> next{0};
    const auto work = [&](std::size_t t) {
      try {
        ShareFilter filter(table_, *scanners_[t], shortcut_);
        for (std::int64_t k; (k = next.fetch_add(1, std::memory_order_relaxed)) < chunks;) {
          const std::int64_t from = a + k * kLinesPerChunk;
          filter.Run(from, std::min(b, from + kLinesPerChunk), results[static_cast<std::size_t>(k)]);
        }
      } catch (...) {
        errors[t] = std::current_exception();
        next.store(chunks, std::memory_order_relaxed);  // the others stop too
      }
    };
    std::vector<std::jthread> threads;
    for (std::size_t t = 1; t < threads_wanted; ++t) threads.emplace_back(work, t);
    work(0);
    threads.clear();  // joined
    for (const std::exception_ptr& error : errors)
      if (error) std::rethrow_exception(error);
    for (const FilterResult& result : results) {
      out.lines.insert(out.lines.end(), result.lines.begin(), result.lines.end());
      out.duration += result.duration;
    }
  }

 private:
  const PieceTable& table_;
  const RecordShortcut shortcut_;
  std::vector<std::unique_ptr<LineScanner>> scanners_;
};

bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

}  // namespace

std::optional<FilterResult> FilterLines(const TextDocument& document, std::u16string_view needle,
                                        bool case_sensitive, std::int64_t first,
                                        std::int64_t last, const FilterProgress& progress) {
  FilterResult result;
  first = std::max<std::int64_t>(first, 0);
  last = std::min(last, document.LineCount());
  if (needle.empty() || needle.find(u'\n') != std::u16string_view::npos || first >= last)
    return result;
  const FindNeedle pattern(needle, case_sensitive);
  const PieceTable& table = detail::DocumentAccess::Table(document);
  ShareRunner runner(table, pattern, needle);
  const std::uint64_t revision = document.Revision();
  for (std::int64_t a = first; a < last; a += kLinesPerBatch) {
    const std::int64_t b = std::min(a + kLinesPerBatch, last);
    runner.Run(a, b, result);
    if (b == last || !progress) continue;
    if (!progress(b - first) || document.Revision() != revision) return std::nullopt;
  }
  return result;
}

namespace {

std::string Grouped(std::uint64_t n) {
  std::string digits = std::to_string(n);
  for (auto at = static_cast<std::ptrdiff_t>(digits.size()) - 3; at > 0; at -= 3)
    digits.insert(static_cast<std::size_t>(at), 1, ' ');
  return digits;
}

void AppendTwoDigits(std::string& out, std::uint64_t n) {
  out.push_back(static_cast<char>('0' + n / 10));
  out.push_back(static_cast<char>('0' + n % 10));
}

}  // namespace

// Built by appending, piece after piece: GCC 12 warns of a false overlap in chains of +.
std::string FilterSummary(std::int64_t lines, std::int64_t seconds) {
  // The magnitude in unsigned arithmetic, so the smallest 64-bit sum shows too.
  const std::uint64_t total = seconds < 0 ? 0 - static_cast<std::uint64_t>(seconds)
                                          : static_cast<std::uint64_t>(seconds);
  std::string text = "Строк: ";
  text.append(Grouped(static_cast<std::uint64_t>(std::max<std::int64_t>(lines, 0))));
  text.append(", длительность: ");
  if (seconds < 0) text.push_back('-');
  text.append(Grouped(total / 86400));
  text.append(" d ");
  AppendTwoDigits(text, total % 86400 / 3600);
  text.push_back(':');
  AppendTwoDigits(text, total % 3600 / 60);
  text.push_back(':');
  AppendTwoDigits(text, total % 60);
  return text;
}

std::optional<std::int64_t> LineDuration(std::u16string_view line) {
  static constexpr std::u16string_view kSeparator = u" | ";
  int separators = 0;
  for (std::size_t at = line.find(kSeparator); at != std::u16string_view::npos && separators < 4;
       at = line.find(kSeparator, at + kSeparator.size()))
    ++separators;
  const std::size_t last = line.rfind(kSeparator);
  if (separators < 4) return std::nullopt;
  std::u16string_view number = line.substr(last + kSeparator.size());
  const bool negative = !number.empty() && number.front() == u'-';
  if (negative) number.remove_prefix(1);
  // A record's duration is a 32-bit number: at most ten digits.
  if (number.empty() || number.size() > 10 || !std::all_of(number.begin(), number.end(), IsDigit))
    return std::nullopt;
  std::int64_t value = 0;
  for (const char16_t c : number) value = value * 10 + (c - u'0');
  return negative ? -value : value;
}

}  // namespace tirview
