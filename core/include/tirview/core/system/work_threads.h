#pragma once
// How many threads long work runs on: one rule for every kind of work.

namespace tirview {

/// The kinds of long work that run on several threads.
enum class LongWork {
  kPacking,  // loaded records packed into blocks, beside the thread that reads them
  kFind,     // a search through the text, the calling thread searching too
  kFilter,   // the lines that hold a text, the calling thread filtering too
  kSaving,   // Save As: lines formatted while the calling thread writes them
  kDumping,  // tirdump: records read and formatted while the calling thread writes them
};

/// The threads busy with work of `kind` at once, the calling thread counted when it takes
/// a share: the CPUs this process may use, up to the most that work gains from on this
/// system; at least 1.
unsigned WorkThreads(LongWork kind);

}  // namespace tirview
