#include "tirview/core/file/loader.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <memory>
#include <new>
#include <span>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "tirview/core/file/io_error.h"
#include "tirview/core/record/record.h"
#include "tirview/core/record/record_line.h"

namespace tirview {
namespace {

// The idle look of the window: Stop disabled, progress hidden, text area shown.
void ShowIdle(LoadWindow& window) {
  window.SetStopEnabled(false);
  window.SetProgressVisible(false);
  window.SetLinesVisible(true);
}

// The end test: records appended by another program meanwhile are still found, and a file
// cut short by one is simply at its end.
bool HasNextRecord(BufferFile& file) {
  const RecordCount position = file.PositionInRecords();
  return position < file.LengthFrom(position);
}

// A read past the end after another program cut the file short ends the load as the end
// test would have; any other failure stands. False when the file was cut.
template <class Read>
bool ReadUnlessCut(BufferFile& file, const Read& read) {
  try {
    read();
    return true;
  } catch (const IoError& error) {
    if (error.code() != io_code::kReadPastEnd) throw;
    if (file.PositionInRecords() < file.SizeInRecords()) throw;
    return false;
  }
}

// LoadProgressPercent for each record of a load. The percentage changes a hundred times in a
// load, so the positions where it holds are worked out once for each percent instead of a
// 64-bit division for every record.
class LoadProgress {
 public:
  int Percent(RecordCount position, RecordCount size) {
    if (size != size_ || position < from_ || position >= to_) Recount(position, size);
    return percent_;
  }

 private:
  // A size this large would make the bounds overflow; it is never cached.
  static constexpr std::uint64_t kLargestCachedSize = UINT64_MAX / 128;

  void Recount(RecordCount position, RecordCount size) {
    percent_ = LoadProgressPercent(position, size);
    size_ = size;
    if (size.value == 0 || size.value > kLargestCachedSize || percent_ == 100) {
      from_ = to_ = position;  // asked anew next time
      return;
    }
    // Percent p holds from the first position x with 100x >= p·size up to the first with
    // 100x >= (p + 1)·size.
    const auto p = static_cast<std::uint64_t>(percent_);
    from_ = RecordCount{(p * size.value + 99) / 100};
    to_ = RecordCount{((p + 1) * size.value + 99) / 100};
  }

  int percent_ = 0;
  RecordCount size_, from_, to_;
};

void StartLoading(LoadWindow& window) {
  window.ClearLines();
  window.SetStopRequested(false);
  window.SetProgress(0);
  window.SetProgressVisible(true);
  window.SetLinesVisible(false);
}

// Where one file's records stand in the one progress of a load of several: the records read
// from the files before it, and those of the files after it as long as they were at the start.
struct Share {
  std::uint64_t before = 0;
  std::uint64_t after = 0;
};

// Runs on a window's thread: the file's records from `position` on, a room at a time.
BatchFill ReadBatchAt(const BufferFile& file, std::uint64_t position) {
  return [&file, position](std::span<RawRecord> room) mutable {
    const std::size_t got = file.ReadRecordsAt(RecordCount{position}, room);
    position += got;
    return got;
  };
}

// Lets go of the batches under way however the reading ends: they read the file, which
// closes after.
class BatchesDropped {
 public:
  explicit BatchesDropped(RecordBatches& batches) : batches_(batches) {}
  ~BatchesDropped() { batches_.DropBatches(); }
  BatchesDropped(const BatchesDropped&) = delete;
  BatchesDropped& operator=(const BatchesDropped&) = delete;

 private:
  RecordBatches& batches_;
};

// The records the file holds now, in whole batches read, measured and packed on the window's
// threads, several at once, and taken in order; the window answers while it waits for one.
// Reading goes on record by record from the end of the last whole batch taken: after the last
// one there is room for, and after one that came short or failed, whose failure that reading
// meets again and handles as ever. True when Stop ended it.
template <class Percent>
bool ReadBatches(LoadWindow& window, RecordBatches& batches, BufferFile& file,
                 const SharedLineFormatter& formatter, const Percent& percent) {
  const BatchesDropped dropped(batches);
  const std::uint64_t size = batches.BatchRecords();
  const std::uint64_t end = file.SizeInRecords().value;
  std::uint64_t next = file.PositionInRecords().value;
  std::size_t under_way = 0;
  // The hand-over's clock is read at each call, as after a batch of records.
  const auto process_events = [&window] {
    window.RecordsBeforeEvents();
    window.ProcessEvents();
    return window.StopRequested();
  };
  for (;;) {
    // Only whole batches of what the file held at the start: one past its end would come short.
    const auto room_for_one = [&] { return size > 0 && next <= end && end - next >= size; };
    for (; under_way < batches.BatchesAtOnce() && room_for_one(); next += size) {
      batches.StartBatch(ReadBatchAt(file, next), formatter);
      ++under_way;
    }
    if (under_way == 0) return false;
    while (!batches.WaitBatch(std::chrono::milliseconds(10))) {
      if (process_events()) return true;
    }
    const RecordCount position = file.PositionInRecords();
    std::size_t got = 0;
    try {
      got = batches.TakeBatch();
    } catch (const IoError&) {
      // Met again by the reading record by record, and raised there.
    }
    --under_way;
    file.Seek(RecordCount{position.value + got});
    if (got > 0) window.SetProgress(percent(RecordCount{position.value + got - 1}));
    if (process_events()) return true;
    if (got < size) return false;
  }
}

// The records go to the window as they stand: a window that shows them later (the text
// area) needs only their lengths now, and rendering every line to learn it would cost more
// than the rest of the load together. True when Stop ended it.
bool ReadLines(LoadWindow& window, BufferFile& file, const SharedLineFormatter& formatter,
               LoadProgress& progress, Share share) {
  RawRecord raw;
  const auto percent = [&](RecordCount position) {
    return progress.Percent(RecordCount{share.before + position.value},
                            RecordCount{share.before + file.KnownSizeInRecords().value + share.after});
  };
  // Whole batches once the records taken in reach where one fits, once in a file: after
  // them only the rest of the file is left, or a failure that the reading here meets again.
  // Never before the load's first records: its first hand-over shows some.
  RecordBatches* batches = window.Batches();
  while (HasNextRecord(file)) {
    const bool some_taken = share.before + file.PositionInRecords().value > 0;
    if (batches != nullptr && some_taken && batches->RecordsBeforeBatches() == 0) {
      if (ReadBatches(window, *batches, file, formatter, percent)) return true;
      batches = nullptr;
      continue;
    }
    const RecordCount position = file.PositionInRecords();
    const std::uint64_t left = file.LengthFrom(position).value - position.value;
    std::uint64_t most =
        std::min<std::uint64_t>(std::max<std::size_t>(window.RecordsBeforeEvents(), 1), left);
    if (batches != nullptr && some_taken)
      most = std::min<std::uint64_t>(most, batches->RecordsBeforeBatches());
    if (most == 1) {
      window.SetProgress(percent(position));
      if (!ReadUnlessCut(file, [&] { file.ReadRecord(raw); })) break;
      window.AppendRecord(raw, formatter);
    } else {
      // Nothing is shown between the records of a batch: the progress of its last record
      // is what the window would show at the hand-over after it.
      std::span<const RawRecord> records;
      const auto read = [&] { records = file.ReadRecords(static_cast<std::size_t>(most)); };
      if (!ReadUnlessCut(file, read)) break;
      window.SetProgress(percent(RecordCount{position.value + records.size() - 1}));
      window.AppendRecords(records, formatter);
    }
    window.ProcessEvents();
    if (window.StopRequested()) return true;
  }
  return false;
}

// The records of each file as the system tells its length now; a file it cannot tell of
// counts none (its load fails in its turn).
std::vector<std::uint64_t> SizesInRecords(const std::vector<std::filesystem::path>& names) {
  std::vector<std::uint64_t> sizes;
  for (const std::filesystem::path& name : names) {
    std::error_code error;
    const std::uintmax_t bytes = std::filesystem::file_size(name, error);
    sizes.push_back(error ? 0 : bytes / kRecordSize);
  }
  return sizes;
}

std::string NameOf(const std::filesystem::path& path) {
  const std::u8string name = path.u8string();
  return std::string(name.begin(), name.end());
}

// One text of all files: the first that opens empties it, each adds its lines, Stop ends
// them all. Of several files, a failed one is told by name at the end.
void LoadFiles(LoadWindow& window) {
  const std::vector<std::filesystem::path> names = window.OpenFileNames();
  const bool several = names.size() > 1;
  const std::vector<std::uint64_t> sizes =
      several ? SizesInRecords(names) : std::vector<std::uint64_t>(names.size(), 0);
  // Shared, so a window may render its records again with the settings of this load.
  const auto formatter = std::make_shared<const RecordLineFormatter>(window.Settings());
  LoadProgress progress;
  Share share;
  bool started = false;
  int failed_code = 0;
  std::string failures;
  for (std::size_t i = 0; i < names.size(); ++i) {
    try {
      BufferFile file(names[i]);
      if (!std::exchange(started, true)) StartLoading(window);
      window.FileStarting(i, names[i]);
      share.after = 0;
      for (std::size_t later = i + 1; later < names.size(); ++later) share.after += sizes[later];
      const bool stopped = ReadLines(window, file, formatter, progress, share);
      share.before += file.PositionInRecords().value;
      // Following goes on from the last file alone, and only when it was reached.
      if (i + 1 == names.size()) window.LoadEnded(file);
      file.Close();
      if (stopped) break;
    } catch (const IoError& error) {
      if (!several || error.code() == io_code::kOutOfMemory) throw;
      if (failures.empty()) failed_code = error.code();
      failures += (failures.empty() ? "" : "\n") + NameOf(names[i]) + ": " + error.what();
    }
  }
  if (!failures.empty()) throw IoError(failed_code, failures);
  ShowIdle(window);
}

}  // namespace

int LoadProgressPercent(RecordCount position, RecordCount size) {
  if (size.value == 0) return 0;
  if (position >= size) return 100;
  return static_cast<int>(100 * position.value / size.value);
}

// Whatever fails, the window is left idle with the lines read so far and the file closed
// (silently, by the destructor) before the error goes on to the caller.
void LoadBufferFile(LoadWindow& window) {
  window.SetStopEnabled(true);
  try {
    LoadFiles(window);
  } catch (const std::bad_alloc&) {
    // Memory ran out: the lines read so far stay, and the error says so in the user's words.
    ShowIdle(window);
    throw IoError(io_code::kOutOfMemory);
  } catch (...) {
    ShowIdle(window);
    throw;
  }
}

}  // namespace tirview
