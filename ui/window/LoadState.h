#pragma once
// The main window's load: whether one runs, what was asked of it meanwhile, and when it hands
// control to the event loop next.

#include "shared/EventHandover.h"

namespace tirview::ui {

/// The state of the window's load. Open and Exit chosen during a load do not run inside it:
/// they stop it and are carried out once it has returned.
class LoadState {
 public:
  /// Marks a load as running for as long as it lives.
  class Running {
   public:
    /// The load starts running; its first hand-over is due at once.
    explicit Running(LoadState& state) : state_(state) {
      state_.running_ = true;
      state_.handover_.Reset();
      state_.calls_to_clock_ = 0;
    }
    ~Running() { state_.running_ = false; }
    Running(const Running&) = delete;
    Running& operator=(const Running&) = delete;

   private:
    LoadState& state_;
  };

  /// Whether a load is running.
  bool IsRunning() const { return running_; }
  /// Whether Stop was chosen (or Open or Exit, which stop the load too).
  bool StopRequested() const { return stop_requested_; }
  /// Sets or clears the stop request.
  void SetStopRequested(bool requested) { stop_requested_ = requested; }

  /// Open was chosen during the load: stop it, then load the newly chosen file.
  void RequestReopen() { reopen_ = stop_requested_ = true; }
  /// Takes the pending reopen: true once after RequestReopen.
  bool TakeReopen() { return Take(reopen_); }
  /// The window was asked to close during the load: stop it, then close.
  void RequestClose() { close_ = stop_requested_ = true; }
  /// Whether a close waits for the load to return.
  bool ClosePending() const { return close_; }
  /// Takes the pending close: true once after RequestClose.
  bool TakeClose() { return Take(close_); }

  /// Whether the load should hand control to the event loop now, asked after each record: at
  /// its start, then about every 10 ms.
  bool HandoverDue() {
    // Reading the clock costs as much as taking a record in, so it is read only every few
    // hundred records: far less than a millisecond's worth.
    if (calls_to_clock_ > 0) {
      --calls_to_clock_;
      return false;
    }
    calls_to_clock_ = kRecordsPerClockReading - 1;
    return handover_.Due();
  }
  /// How many records may come before the next HandoverDue, which then reads the clock:
  /// those the load takes in as one batch.
  int RecordsBeforeClock() {
    const int records = calls_to_clock_ + 1;
    calls_to_clock_ = 0;
    return records;
  }
  /// Hands control to the event loop.
  void HandOver() { handover_.HandOver(); }

 private:
  static constexpr int kRecordsPerClockReading = 256;

  static bool Take(bool& flag) {
    const bool was = flag;
    flag = false;
    return was;
  }

  bool running_ = false;
  bool stop_requested_ = false;
  bool reopen_ = false;
  bool close_ = false;
  EventHandover handover_;
  int calls_to_clock_ = 0;  // calls left before the clock is read again
};

}  // namespace tirview::ui
