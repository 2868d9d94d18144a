#include "tirview/core/search/document_filter.h"

#include <algorithm>
#include <atomic>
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

// Lines one thread filters between two calls of the progress callback: a few milliseconds of
// work, so the window answers throughout while the threads cost little to start.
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

// The matches of one thread's share of a batch. The scanner rules out, from their fields,
// the record lines that cannot hold the needle, so a few of them are written at most.
class ShareFilter {
 public:
  ShareFilter(const PieceTable& table, LineScanner& scanner) : table_(table), scanner_(scanner) {}

  void Run(std::int64_t first, std::int64_t last, FilterResult& out) {
    for (std::int64_t line = first; line < last;) {
      const std::optional<TextRange> found = scanner_.Scan(line, last, true);
      if (!found) break;
      line = found->begin.line;
      out.lines.push_back(line);
      if (const auto duration = DurationOf(table_, line)) out.duration += *duration;
      ++line;
    }
  }

 private:
  const PieceTable& table_;
  LineScanner& scanner_;
};

// The calling thread's scanner renders with each load's own formatter; the others make
// their own, as a formatter belongs to one thread.
class ShareRunner {
 public:
  ShareRunner(const PieceTable& table, const FindNeedle& needle) : table_(table) {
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
        ShareFilter filter(table_, *scanners_[t]);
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
  ShareRunner runner(table, pattern);
  const std::uint64_t revision = document.Revision();
  // The first batch is one thread's, so the caller hears soon; each one after it is as long
  // on every thread: threads started for a batch of one thread's share cost more than it.
  const auto threads = static_cast<std::int64_t>(MaxThreads());
  std::int64_t batch = kLinesPerBatch;
  for (std::int64_t a = first; a < last; a += batch, batch = kLinesPerBatch * threads) {
    const std::int64_t b = std::min(a + batch, last);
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
