#pragma once
// Long work on the window's own thread handing control to the event loop now and then.

#include <QElapsedTimer>

namespace tirview::ui {

/// When long work on the window's thread (a load, Find, the filter) lets the window repaint
/// and answer: at once, then about every 10 ms. A person cannot tell 10 ms apart; handing
/// over after every step would cost more than the work.
class EventHandover {
 public:
  /// Whether the events are due: at the first call, then once 10 ms passed since the last.
  bool Due() const {
    return !since_.isValid() || since_.nsecsElapsed() >= kIntervalNs;
  }
  /// Handles the events waiting now; the next are due 10 ms later.
  void HandOver();
  /// Starts over: the events are due at once.
  void Reset() { since_.invalidate(); }

 private:
  static constexpr qint64 kIntervalNs = 10'000'000;

  QElapsedTimer since_;  // invalid until the first hand-over
};

}  // namespace tirview::ui
