/*
 * Makes writes past the file size limit fail with an error instead of ending the process; on
 * Windows it does nothing.
 */
#include "tirview/platform/process_limits.h"

#ifndef _WIN32
#include <csignal>
#endif

namespace tirview::platform {

void IgnoreFileSizeSignal() {
#ifndef _WIN32
  std::signal(SIGXFSZ, SIG_IGN);
#endif
}

}  // namespace tirview::platform
