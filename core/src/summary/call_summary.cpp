/*
 * Sums up the calls of a document, or of the lines a request names: totals, calls per day, hour
 * and file, and the leading codes and numbers. The lines are read in one or more passes; in each,
 * threads take chunks of lines and add into a Partial of their own, so the adding needs no lock.
 * The first pass gathers every figure, while later ones gather only the number pairs of their own
 * share of the parts. After each pass the pairs are counted part by part and cut to the best keys.
 * Merge then joins the first pass's partials with those ranked lists.
 */
#include "tirview/core/summary/call_summary.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <exception>
#include <map>
#include <thread>

#include "document/document_access.h"
#include "document/text_walk.h"
#include "store/record_block.h"
#include "store/record_store.h"
#include "record/shown_record.h"
#include "tirview/core/record/record_line_reader.h"
#include "tirview/core/system/system_resources.h"

namespace tirview {
namespace {

using detail::kCodeNibbles;
using detail::kLongCodes;

constexpr std::int64_t kSecondsPerDay = 86400;
// Every start a record shows lies within 32-bit seconds of 1970: days -24856 to 24855.
constexpr std::int64_t kFirstSlotDay = -24856;
// One slot for each day of that range, both ends included: 24856 + 24855 + 1.
constexpr std::size_t kDaySlots = 49712;
// Lines between two calls of the progress callback, and what a thread takes at a time.
constexpr std::int64_t kLinesPerBatch = std::int64_t{1} << 20;
// A full batch is 64 chunks, so a thread that meets slow lines holds up the end of a batch by
// little.
constexpr std::int64_t kLinesPerChunk = std::int64_t{1} << 14;
// Numbers are counted in parts by their hash, a part by one thread in a table that stays in
// the processor's cache; a pass over the lines keeps the pairs of a few parts only, so that
// the pairs of a pass take at most ~256 MB.
constexpr std::size_t kParts = 256;
// A pair takes 16 bytes and a line gives at most one, so 16 Mi lines give the 256 MB named above.
constexpr std::int64_t kLinesPerPass = std::int64_t{16} << 20;

// A decimal number as one key: its value and how many digits it shows (leading zeros count).
std::uint64_t NumberKey(std::uint64_t value, unsigned digits) { return value * 17 + digits + 1; }

// Undoes NumberKey, which works for up to 16 digits, as the remainder by 17 has to hold their
// count. "0042" has the key 42 * 17 + 4 + 1 = 719; here 718 % 17 gives 4 digits and 718 / 17 gives
// 42, written from the right over zeros. The + 1 keeps every key above 0, the value that marks a
// free slot in CountPart.
std::string NumberText(std::uint64_t key) {
  const unsigned digits = static_cast<unsigned>((key - 1) % 17);
  std::uint64_t value = (key - 1) / 17;
  std::string text(digits, '0');
  for (unsigned i = digits; i > 0 && value > 0; --i, value /= 10)
    text[i - 1] = static_cast<char>('0' + value % 10);
  return text;
}

// Undoes PassWalk::CodeSlot: slot 42 gives "00042" and slot kLongCodes + 42 gives "8000042". For a
// long code the loop stops before index 0, so that the leading 8 stays.
std::string CodeText(std::uint32_t slot) {
  const bool long_code = slot >= kLongCodes;
  std::uint32_t value = long_code ? slot - kLongCodes : slot;
  std::string text(long_code ? 7 : 5, '0');
  if (long_code) text[0] = '8';
  for (std::size_t i = text.size(); i > (long_code ? 1u : 0u) && value > 0; --i, value /= 10)
    text[i - 1] = static_cast<char>('0' + value % 10);
  return text;
}

// Spreads a key over all 64 bits, because its two ends are used apart: PartOf takes the top 8 bits
// and CountPart the low ones. Keys of one part agree in the top bits, so a table indexed by those
// would pile them up.
std::uint64_t Mix(std::uint64_t key) {
  key ^= key >> 33;
  key *= 0xff51afd7ed558ccdull;
  key ^= key >> 33;
  return key;
}

// The top 8 bits give 0 to 255, which must match kParts.
std::size_t PartOf(std::uint64_t key) { return static_cast<std::size_t>(Mix(key) >> 56); }

struct Tally {
  std::int64_t calls = 0;
  std::int64_t seconds = 0;
};

// One call of a decimal number. Pairs are not joined while lines are read, so a number called a
// thousand times takes a thousand pairs until CountPart adds them up.
struct Pair {
  std::uint64_t key;
  std::int64_t seconds;
};

// What one thread adds up over the lines it took.
struct Partial {
  // Passes after the first leave `days` and `codes` empty, so nothing may index them unless
  // `everything` was set.
  explicit Partial(bool everything, std::size_t file_count)
      : days(everything ? kDaySlots : 0), codes(everything ? kCodeNibbles : 0), files(file_count) {}

  std::int64_t calls = 0;
  std::int64_t total = 0;
  // The limits here and in `first` and `last` lose to any real call, so a thread that took no
  // lines changes nothing when Merge takes the minimum and maximum.
  std::int32_t longest = INT32_MIN;
  std::int64_t first = INT64_MAX;
  std::int64_t last = INT64_MIN;
  std::vector<std::int64_t> days;
  std::map<std::int64_t, std::int64_t> far_days;  // typed dates beyond any record's
  std::array<std::int64_t, 24> hours{};
  // Decimal codes by their key: calls and seconds side by side, one cache line a record.
  std::vector<Tally> codes;
  std::map<std::string, Tally> other_codes, other_numbers;  // with other nibbles
  // Pairs sorted by part as they are read, so that CountPart can visit one part without looking at
  // the others.
  std::array<std::vector<Pair>, kParts> numbers;
  std::vector<std::int64_t> files;
  std::int64_t typed = 0;
};

// One pass over the lines: the figures of every call (the first pass alone), and the pairs
// of the numbers whose part lies in [first_part, last_part).
class PassWalk {
 public:
  // The table, the request and the reader are held by reference and must outlive the walk, which
  // all threads of a pass share.
  PassWalk(const detail::PieceTable& table, const SummaryRequest& request,
           const RecordLineReader& reader, bool everything, std::size_t first_part,
           std::size_t last_part)
      : table_(table),
        request_(request),
        reader_(reader),
        everything_(everything),
        first_part_(first_part),
        last_part_(last_part) {}

  // Makes a RecordReader for each call, since its buffers are overwritten by the next read and
  // could not be shared by threads. Apart from that it writes only to `out`, which must belong to
  // the calling thread.
  void Lines(std::int64_t first, std::int64_t last, Partial& out) const {
    detail::RecordReader records(table_.Store());
    detail::WalkLineKinds(
        table_, first, last,
        [&](std::uint64_t index, std::int64_t count) { Records(records, index, count, out); },
        [&](std::int64_t, std::u16string_view text) { Typed(text, out); });
  }

 private:
  void Records(detail::RecordReader& reader, std::uint64_t index, std::int64_t count,
               Partial& out) const {
    const std::uint64_t end = index + static_cast<std::uint64_t>(count);
    // Files are counted from the record indexes alone, so typed lines belong to no file.
    if (everything_) CountFiles(index, end, out);
    DecodedRecord decoded;
    for (std::uint64_t i = index; i < end;) {
      // RecordReader::Shown takes records of one block only, so a run is cut at block borders.
      // With B records a block, a run from B + 5 to 3B is read as [B + 5, 2B) and [2B, 3B).
      const std::uint64_t stop = std::min(end, (i / detail::kBlockRecords + 1) * detail::kBlockRecords);
      const detail::ShownRecord* shown = reader.Shown(i, stop);
      for (std::uint64_t k = 0; k < stop - i; ++k) {
        const detail::ShownRecord& s = shown[k];
        const auto seconds = static_cast<std::int32_t>(s.duration);
        if (s.decimal) {
          Number(NumberKey(s.number, s.digits), seconds, out);
        } else {
          // The packed number has nibbles other than decimal digits and so no numeric key; its
          // text is decoded to serve as the key instead.
          detail::DecodeShown(s, decoded);
          OtherNumber(decoded.Number, seconds, out);
        }
        if (!everything_) continue;
        Call(ShownSeconds(s.start), seconds, out);
        // A code below kCodeNibbles is itself the index of its tally; the others are counted by
        // their text.
        if (s.code < kCodeNibbles) {
          Add(out.codes[s.code], seconds);
        } else {
          detail::DecodeShown(s, decoded);
          Add(out.other_codes[decoded.Code], seconds);
        }
      }
      i = stop;
    }
  }

  // Counts a line held as text if it reads as a record, and passes over it otherwise. The keys are
  // built as for stored records, so a typed call and a stored one of the same number and code fall
  // into the same tally.
  void Typed(std::u16string_view text, Partial& out) const {
    const std::optional<DecodedRecord> record = reader_.Read(text);
    if (!record) return;
    const std::string& number = record->Number;
    // An empty number passes this test too: it gets value 0 and 0 digits, hence key 1, which
    // NumberText turns back into an empty text.
    if (std::all_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; })) {
      std::uint64_t value = 0;
      for (const char c : number) value = value * 10 + static_cast<std::uint64_t>(c - '0');
      Number(NumberKey(value, static_cast<unsigned>(number.size())), record->Duration, out);
    } else {
      OtherNumber(number, record->Duration, out);
    }
    if (!everything_) return;
    ++out.typed;
    // The start is a count of days with a fraction, which seldom holds a second exactly. Rounding
    // finds the second meant, where cutting off could give the one before.
    const auto start = static_cast<std::int64_t>(
        std::llround((record->StartTime - kUnixEpochDay) * kSecondsPerDay));
    Call(start, record->Duration, out);
    const std::optional<std::uint32_t> slot = CodeSlot(record->Code);
    if (slot) {
      Add(out.codes[*slot], record->Duration);
    } else {
      Add(out.other_codes[record->Code], record->Duration);
    }
  }

  // Finds the index into Partial::codes for a decimal code: five digits are the index, and seven
  // digits led by an 8 give kLongCodes plus the last six. "8000042" skips its first digit and
  // gives kLongCodes + 42. A code of another length may wrap `value`, but that is then thrown
  // away.
  static std::optional<std::uint32_t> CodeSlot(const std::string& code) {
    if (!std::all_of(code.begin(), code.end(), [](char c) { return c >= '0' && c <= '9'; }))
      return std::nullopt;
    std::uint32_t value = 0;
    for (std::size_t i = code.size() == 7 ? 1 : 0; i < code.size(); ++i)
      value = value * 10 + static_cast<std::uint32_t>(code[i] - '0');
    if (code.size() == 5) return value;
    if (code.size() == 7 && code[0] == '8') return kLongCodes + value;
    return std::nullopt;
  }

  static void Add(Tally& tally, std::int32_t seconds) {
    ++tally.calls;
    tally.seconds += seconds;
  }

  // Drops numbers of parts that belong to other passes. The part depends on the key alone, so
  // every call of a number is kept in the same pass and its tally there is complete.
  void Number(std::uint64_t key, std::int32_t seconds, Partial& out) const {
    const std::size_t part = PartOf(key);
    if (part >= first_part_ && part < last_part_) out.numbers[part].push_back({key, seconds});
  }

  // These numbers have no part, so they are counted in the first pass alone; otherwise each pass
  // would add them again.
  void OtherNumber(const std::string& number, std::int32_t seconds, Partial& out) const {
    if (everything_) Add(out.other_numbers[number], seconds);
  }

  static void Call(std::int64_t start, std::int32_t seconds, Partial& out) {
    ++out.calls;
    out.total += seconds;
    out.longest = std::max(out.longest, seconds);
    out.first = std::min(out.first, start);
    out.last = std::max(out.last, start);
    // Rounds down for starts before 1970 as well, where plain division would round towards zero. A
    // start of -1 gives day -1, and -1 + 86400 = 86399 seconds into it, hour 23; a start of -86400
    // gives day -1, hour 0.
    const std::int64_t day = start >= 0 ? start / kSecondsPerDay : -((-start + kSecondsPerDay - 1) / kSecondsPerDay);
    ++out.hours[static_cast<std::size_t>((start - day * kSecondsPerDay) / 3600)];
    // Day -24856 is slot 0 and day 0 is slot 24856. Days outside the slots go to the map, which
    // costs memory only for the days that occur.
    const std::int64_t slot = day - kFirstSlotDay;
    if (slot >= 0 && slot < static_cast<std::int64_t>(kDaySlots))
      ++out.days[static_cast<std::size_t>(slot)];
    else
      ++out.far_days[day];
  }

  // The records [index, end) of each file.
  void CountFiles(std::uint64_t index, std::uint64_t end, Partial& out) const {
    const std::vector<std::uint64_t>& starts = request_.file_starts;
    // File `f` runs from its start to the next one, the last without end. With starts 0, 100 and
    // 250, the records [90, 260) add 10, 150 and 10. A file without records has the same start as
    // the next and gets nothing.
    for (std::size_t f = 0; f < starts.size(); ++f) {
      const std::uint64_t from = std::max(index, starts[f]);
      const std::uint64_t to = std::min(end, f + 1 < starts.size() ? starts[f + 1] : UINT64_MAX);
      if (from < to) out.files[f] += static_cast<std::int64_t>(to - from);
    }
  }

  const detail::PieceTable& table_;
  const SummaryRequest& request_;
  const RecordLineReader& reader_;
  const bool everything_;
  const std::size_t first_part_;
  const std::size_t last_part_;
};

// The best kTopKeys of candidates offered one by one: the most first, ties to the smaller key.
template <class Key>
class TopKeys {
 public:
  // Each key must be offered once, with its final tally: a key offered again would be listed
  // twice, as nothing looks for it among those kept.
  explicit TopKeys(bool by_seconds) : by_seconds_(by_seconds) {}

  // Inline, as nearly every key offered falls short of the last kept: only that is compared.
  void Offer(const Key& key, const Tally& tally) {
    const std::int64_t value = by_seconds_ ? tally.seconds : tally.calls;
    // Only a full list may turn a key away by its last entry. On a tie the key must be smaller
    // than the last one to get in, so the result does not depend on the order of offers.
    if (full_ && (value < last_value_ || (value == last_value_ && !(key < last_key_)))) return;
    Insert(key, tally, value);
  }

  template <class Name>
  void AppendTo(std::vector<RankedKey>& out, Name name) const {
    for (const Entry& e : best_) out.push_back({name(e.key), e.tally.calls, e.tally.seconds});
  }

 private:
  struct Entry {
    Key key;
    Tally tally;
    std::int64_t value;
  };
  static bool Before(std::int64_t value, const Key& key, const Entry& e) {
    return value > e.value || (value == e.value && key < e.key);
  }
  // Keeps `best_` sorted by putting the entry before the first one it beats, or at the end. The
  // copies of the last value and key that Offer compares with must be renewed after each change.
  void Insert(const Key& key, const Tally& tally, std::int64_t value) {
    const auto at = std::find_if(best_.begin(), best_.end(),
                                 [&](const Entry& e) { return Before(value, key, e); });
    best_.insert(at, Entry{key, tally, value});
    if (best_.size() > kTopKeys) best_.pop_back();
    full_ = best_.size() == kTopKeys;
    last_value_ = best_.back().value;
    last_key_ = best_.back().key;
  }

  bool by_seconds_;
  std::vector<Entry> best_;
  bool full_ = false;
  std::int64_t last_value_ = 0;
  Key last_key_{};
};

bool IsDecimal(const std::string& key) {
  return std::all_of(key.begin(), key.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The order ties are broken in, the one of the keys within a table: decimal keys by their
// value, then by how many digits they show; keys of other nibbles after them, as text.
bool KeyBefore(const std::string& a, const std::string& b) {
  // Compares as text without turning keys into integers, so that length sets no limit. An empty
  // key counts as decimal.
  const bool da = IsDecimal(a);
  const bool db = IsDecimal(b);
  if (da != db) return da;
  if (!da) return a < b;
  // Without leading zeros, the longer number is the larger, and numbers of equal length compare as
  // text. For a key of zeros only, the search finds nothing and the minimum makes the view empty.
  // "42" and "042" have equal views, so the shorter key comes first.
  const std::string_view va = std::string_view(a).substr(std::min(a.find_first_not_of('0'), a.size()));
  const std::string_view vb = std::string_view(b).substr(std::min(b.find_first_not_of('0'), b.size()));
  if (va.size() != vb.size()) return va.size() < vb.size();
  if (va != vb) return va < vb;
  return a.size() < b.size();
}

// Merges ranked lists of disjoint keys into the best kTopKeys.
std::vector<RankedKey> Best(std::vector<RankedKey> all, bool by_seconds) {
  // Cutting each list to kTopKeys beforehand loses nothing: a key that is beaten by that many
  // others in its own list cannot be among the best of all.
  std::sort(all.begin(), all.end(), [by_seconds](const RankedKey& a, const RankedKey& b) {
    const std::int64_t x = by_seconds ? a.seconds : a.calls;
    const std::int64_t y = by_seconds ? b.seconds : b.calls;
    return x > y || (x == y && KeyBefore(a.key, b.key));
  });
  if (all.size() > kTopKeys) all.resize(kTopKeys);
  return all;
}

// The numbers of one part, counted in a table of its own: open addressing over the keys.
void CountPart(const std::vector<Partial>& partials, std::size_t part,
               std::vector<RankedKey>& by_calls, std::vector<RankedKey>& by_seconds) {
  std::size_t pairs = 0;
  for (const Partial& p : partials) pairs += p.numbers[part].size();
  if (pairs == 0) return;
  // The table has at least two slots a pair, so it is never more than half full and each probe
  // ends at its key or at a free slot. A power of two lets `size - 1` serve as the mask: 3 pairs
  // give 8 slots.
  const std::size_t size = std::bit_ceil(2 * pairs);
  struct Slot {
    std::uint64_t key = 0;
    Tally tally;
  };
  std::vector<Slot> table(size);
  for (const Partial& p : partials) {
    for (const Pair& pair : p.numbers[part]) {
      std::size_t at = static_cast<std::size_t>(Mix(pair.key)) & (size - 1);
      while (table[at].key != 0 && table[at].key != pair.key) at = (at + 1) & (size - 1);
      table[at].key = pair.key;
      ++table[at].tally.calls;
      table[at].tally.seconds += pair.seconds;
    }
  }
  // Two rankings are kept, as the numbers called most often need not be those with the most
  // seconds.
  TopKeys<std::uint64_t> calls(false), seconds(true);
  for (const Slot& slot : table) {
    if (slot.key == 0) continue;
    calls.Offer(slot.key, slot.tally);
    seconds.Offer(slot.key, slot.tally);
  }
  calls.AppendTo(by_calls, NumberText);
  seconds.AppendTo(by_seconds, NumberText);
}

// Runs `work(slot)` on `threads` threads at once; the first failure comes out after all end.
void OnThreads(std::size_t threads, const std::function<void(std::size_t)>& work) {
  std::vector<std::exception_ptr> errors(threads);
  std::vector<std::thread> running;
  // The calling thread does slot 0 itself, so with `threads` 1 no thread is started.
  for (std::size_t t = 1; t < threads; ++t)
    running.emplace_back([&, t] {
      // An exception that left a thread's function would end the program, so it is kept in the
      // thread's own entry and thrown again by the caller.
      try {
        work(t);
      } catch (...) {
        errors[t] = std::current_exception();
      }
    });
  try {
    work(0);
  } catch (...) {
    errors[0] = std::current_exception();
  }
  // Threads are joined before anything is thrown, since they use `work` and `errors` by reference.
  // If several failed, the failure of the lowest slot comes out.
  for (std::thread& thread : running) thread.join();
  for (const std::exception_ptr& error : errors)
    if (error) std::rethrow_exception(error);
}

std::size_t Threads() {
  // Each thread keeps a tally of every decimal code (18 MB): eight are plenty.
  static const unsigned cores = UsableCpuCount();
  return std::clamp<unsigned>(cores, 1, 8);
}

class Summarizer {
 public:
  // `lines_` is computed from `table_` and `threads_` from `lines_`, so these members must stay
  // declared in this order. One thread is used for every 65536 lines, within the limits: 200000
  // lines give 3.
  Summarizer(const TextDocument& document, const SummaryRequest& request)
      : table_(detail::DocumentAccess::Table(document)),
        request_(request),
        reader_(request.settings),
        lines_(request.lines ? static_cast<std::int64_t>(request.lines->size()) : table_.LineCount()),
        // A thread's tallies cost more to set up than a few chunks of lines to read.
        threads_(std::clamp<std::size_t>(static_cast<std::size_t>(lines_ / (4 * kLinesPerChunk)), 1,
                                         Threads())) {}

  std::optional<CallSummary> Run(const SummaryProgress& progress) {
    // 40 million lines make 1 + 2 = 3 passes, which take the parts [0, 85), [85, 170) and [170,
    // 256). Each pass ends where the next begins, so no part is missed or counted twice.
    const std::size_t passes = static_cast<std::size_t>(1 + lines_ / kLinesPerPass);
    std::vector<RankedKey> by_calls, by_seconds;
    std::optional<std::vector<Partial>> first;
    for (std::size_t pass = 0; pass < passes; ++pass) {
      const std::size_t from = pass * kParts / passes;
      const std::size_t to = (pass + 1) * kParts / passes;
      std::vector<Partial> partials;
      for (std::size_t t = 0; t < threads_; ++t) partials.emplace_back(pass == 0, request_.file_starts.size());
      // Room for the pairs each thread is likely to keep, so that they are seldom moved.
      const auto likely = static_cast<std::size_t>(
          std::min(lines_, kLinesPerPass) / static_cast<std::int64_t>(threads_ * kParts) * 9 / 8);
      for (Partial& p : partials)
        for (std::size_t part = from; part < to; ++part) p.numbers[part].reserve(likely);
      const PassWalk walk(table_, request_, reader_, pass == 0, from, to);
      if (!Walk(walk, partials, progress, pass)) return std::nullopt;
      // Each part has its own pair of result lists, so threads that take parts from `next` write
      // without a lock.
      std::vector<std::vector<RankedKey>> part_calls(to - from), part_seconds(to - from);
      std::atomic<std::size_t> next{from};
      OnThreads(threads_, [&](std::size_t) {
        for (std::size_t part = next++; part < to; part = next++)
          CountPart(partials, part, part_calls[part - from], part_seconds[part - from]);
      });
      for (std::size_t k = 0; k < to - from; ++k) {
        by_calls.insert(by_calls.end(), part_calls[k].begin(), part_calls[k].end());
        by_seconds.insert(by_seconds.end(), part_seconds[k].begin(), part_seconds[k].end());
      }
      // Lets the pairs go before the next pass gathers its own; the memory limit of a pass rests
      // on this. The other figures of the first pass are kept for Merge.
      for (Partial& p : partials) p.numbers = {};
      if (pass == 0) first = std::move(partials);
    }
    return Merge(*first, std::move(by_calls), std::move(by_seconds));
  }

 private:
  // Every line once, a batch at a time, each batch in chunks taken by the threads.
  bool Walk(const PassWalk& walk, std::vector<Partial>& partials, const SummaryProgress& progress,
            std::size_t pass) {
    // `progress` is called on the calling thread, once the threads of a batch have ended, so a
    // stop takes effect between batches. Without lines it is not called at all.
    for (std::int64_t batch = 0; batch < lines_; batch += kLinesPerBatch) {
      const std::int64_t end = std::min(lines_, batch + kLinesPerBatch);
      std::atomic<std::int64_t> next{batch};
      OnThreads(partials.size(), [&](std::size_t t) {
        // The counter may run past `end`, as each thread adds to it once more before it stops.
        // That does no harm, because every batch has a counter of its own.
        for (std::int64_t from = next.fetch_add(kLinesPerChunk); from < end;
             from = next.fetch_add(kLinesPerChunk))
          Chunk(walk, from, std::min(end, from + kLinesPerChunk), partials[t]);
      });
      // Counts the lines of earlier passes too, so the figure grows up to the number of passes
      // times `lines_`, not just to `lines_`.
      const std::int64_t done = static_cast<std::int64_t>(pass) * lines_ + end;
      if (progress && !progress(done)) return false;
    }
    return true;
  }

  // Lines [from, to) of the whole text, or the named lines at [from, to) of the list, taken
  // in runs of consecutive lines.
  void Chunk(const PassWalk& walk, std::int64_t from, std::int64_t to, Partial& out) const {
    if (!request_.lines) return walk.Lines(from, to, out);
    const std::vector<std::int64_t>& lines = *request_.lines;
    for (std::int64_t i = from; i < to;) {
      std::int64_t j = i + 1;
      while (j < to && lines[static_cast<std::size_t>(j)] == lines[static_cast<std::size_t>(j - 1)] + 1) ++j;
      // Clamping both ends turns a run outside the document into an empty range and cuts one that
      // reaches over its end.
      const std::int64_t first = std::clamp<std::int64_t>(lines[static_cast<std::size_t>(i)], 0, table_.LineCount());
      const std::int64_t last = std::clamp<std::int64_t>(lines[static_cast<std::size_t>(j - 1)] + 1, 0, table_.LineCount());
      walk.Lines(first, last, out);
      i = j;
    }
  }

  CallSummary Merge(std::vector<Partial>& partials, std::vector<RankedKey> numbers_by_calls,
                    std::vector<RankedKey> numbers_by_seconds) const {
    CallSummary s;
    s.file_calls.assign(request_.file_starts.size(), 0);
    // The first thread's partial takes in the others. All must come from the first pass, as only
    // there do `days` and `codes` have their full size.
    Partial& all = partials.front();
    for (std::size_t t = 1; t < partials.size(); ++t) {
      const Partial& p = partials[t];
      all.calls += p.calls;
      all.total += p.total;
      all.longest = std::max(all.longest, p.longest);
      all.first = std::min(all.first, p.first);
      all.last = std::max(all.last, p.last);
      for (std::size_t d = 0; d < kDaySlots; ++d) all.days[d] += p.days[d];
      for (const auto& [day, calls] : p.far_days) all.far_days[day] += calls;
      for (std::size_t h = 0; h < 24; ++h) all.hours[h] += p.hours[h];
      for (std::size_t c = 0; c < kCodeNibbles; ++c) {
        all.codes[c].calls += p.codes[c].calls;
        all.codes[c].seconds += p.codes[c].seconds;
      }
      for (const auto& [code, tally] : p.other_codes) {
        all.other_codes[code].calls += tally.calls;
        all.other_codes[code].seconds += tally.seconds;
      }
      for (const auto& [number, tally] : p.other_numbers) {
        all.other_numbers[number].calls += tally.calls;
        all.other_numbers[number].seconds += tally.seconds;
      }
      for (std::size_t f = 0; f < p.files.size(); ++f) all.files[f] += p.files[f];
      all.typed += p.typed;
    }
    s.calls = all.calls;
    s.total_seconds = all.total;
    s.typed_calls = all.typed;
    s.file_calls = all.files;
    // Without calls, `longest`, `first` and `last` still hold their starting limits, which must
    // not reach the result.
    if (all.calls == 0) return s;
    s.longest = all.longest;
    s.first_start = all.first;
    s.last_start = all.last;
    s.hours = all.hours;
    // The map puts the days in order, with the far ones before and after the slots. Adding
    // kUnixEpochDay below turns days since 1970 back into the day count that StartTime uses.
    std::map<std::int64_t, std::int64_t> days = all.far_days;
    for (std::size_t d = 0; d < kDaySlots; ++d)
      if (all.days[d] > 0) days[static_cast<std::int64_t>(d) + kFirstSlotDay] += all.days[d];
    for (const auto& [day, calls] : days) s.days.push_back({day + kUnixEpochDay, calls});

    // Slots are offered in rising order and compare as KeyBefore would order their texts, so ties
    // cut off here agree with those in Best.
    TopKeys<std::uint32_t> code_calls(false), code_seconds(true);
    for (std::uint32_t c = 0; c < kCodeNibbles; ++c) {
      if (all.codes[c].calls == 0) continue;
      code_calls.Offer(c, all.codes[c]);
      code_seconds.Offer(c, all.codes[c]);
    }
    code_calls.AppendTo(s.codes_by_calls, CodeText);
    code_seconds.AppendTo(s.codes_by_seconds, CodeText);
    // Codes with other nibbles join the decimal ones unranked; Best then sorts both kinds together
    // and cuts the list.
    for (const auto& [code, tally] : all.other_codes) {
      s.codes_by_calls.push_back({code, tally.calls, tally.seconds});
      s.codes_by_seconds.push_back({code, tally.calls, tally.seconds});
    }
    for (const auto& [number, tally] : all.other_numbers) {
      numbers_by_calls.push_back({number, tally.calls, tally.seconds});
      numbers_by_seconds.push_back({number, tally.calls, tally.seconds});
    }
    s.codes_by_calls = Best(std::move(s.codes_by_calls), false);
    s.codes_by_seconds = Best(std::move(s.codes_by_seconds), true);
    s.numbers_by_calls = Best(std::move(numbers_by_calls), false);
    s.numbers_by_seconds = Best(std::move(numbers_by_seconds), true);
    return s;
  }

  const detail::PieceTable& table_;
  const SummaryRequest& request_;
  const RecordLineReader reader_;
  const std::int64_t lines_;
  const std::size_t threads_;
};

}  // namespace

// Gives no value when `progress` returns false, even if some passes were complete; an empty
// `progress` lets the work run to its end. What a working thread throws comes out of this call.
std::optional<CallSummary> SummarizeCalls(const TextDocument& document,
                                          const SummaryRequest& request,
                                          const SummaryProgress& progress) {
  return Summarizer(document, request).Run(progress);
}

}  // namespace tirview
