#include "save_temporaries.h"

#include <atomic>
#include <cstring>

#include "tirview/platform/safe_save.h"

#ifndef _WIN32
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>
#endif

namespace tirview::platform {
namespace detail {
namespace {

// A few saves at once at most (Save As, the filter's lines); a signal handler may read only
// what is laid out in advance, so the places are fixed.
constexpr int kPlaces = 8;
constexpr std::size_t kNameBytes = 256;

enum State : int { kFree, kFilling, kKnown };

struct Place {
  std::atomic<int> state{kFree};
  int folder = -1;
  char name[kNameBytes] = {};
};

Place places[kPlaces];
static_assert(std::atomic<int>::is_always_lock_free);

}  // namespace

KnownTemporary::KnownTemporary(int folder) : slot_(-1) {
  for (int i = 0; i < kPlaces; ++i) {
    int free = kFree;
    if (!places[i].state.compare_exchange_strong(free, kFilling)) continue;
    places[i].folder = folder;
    places[i].name[0] = '\0';
    slot_ = i;
    return;
  }
}

// Known before the file exists: a signal between the file's making and its being known would
// leave it behind. A signal before the making finds no such file, and one while the name is
// being written finds the place not known and leaves it.
void KnownTemporary::Name(const std::string& name) {
  if (slot_ < 0) return;
  places[slot_].state.store(kFilling);
  if (name.size() >= kNameBytes) return;
  std::memcpy(places[slot_].name, name.c_str(), name.size() + 1);
  places[slot_].state.store(kKnown);
}

KnownTemporary::~KnownTemporary() {
  if (slot_ >= 0) places[slot_].state.store(kFree);
}

}  // namespace detail

#ifdef _WIN32
void RemoveSaveTemporariesOnSignals() {}
#else
namespace {

// Only calls that are safe in a signal handler: unlinkat, signal, raise.
void RemoveTemporariesAndEnd(int sig) {
  for (detail::Place& place : detail::places) {
    if (place.state.load() == detail::kKnown) ::unlinkat(place.folder, place.name, 0);
  }
  ::signal(sig, SIG_DFL);
  ::raise(sig);
}

}  // namespace

void RemoveSaveTemporariesOnSignals() {
  for (const int sig : {SIGINT, SIGTERM, SIGHUP}) {
    struct sigaction old {};
    // A signal ignored on purpose (nohup) stays ignored.
    if (::sigaction(sig, nullptr, &old) != 0 || old.sa_handler == SIG_IGN) continue;
    struct sigaction action {};
    action.sa_handler = RemoveTemporariesAndEnd;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESETHAND;
    ::sigaction(sig, &action, nullptr);
  }
}
#endif

}  // namespace tirview::platform
