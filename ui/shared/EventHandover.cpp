#include "shared/EventHandover.h"

#include <QCoreApplication>
#include <QEventLoop>

namespace tirview::ui {

// The clock starts once the events have been handled, so work that the events themselves
// took long over still gets its 10 ms before the next hand-over.
void EventHandover::HandOver() {
  QCoreApplication::processEvents(QEventLoop::AllEvents);
  since_.start();
}

}  // namespace tirview::ui
