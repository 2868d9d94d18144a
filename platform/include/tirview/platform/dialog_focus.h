#pragma once
// The keyboard's way back to a window after one of the system's own modal dialogs.

#include <memory>

namespace tirview::platform {

/// Alive while one of the system's own modal dialogs (a file dialog) runs: the focus the system
/// hands back to one of the program's windows as the dialog closes is given to that window
/// once the dialog's call has returned, instead of to the dialog's hidden stand-in. Does
/// nothing where no such hand-back goes astray (everywhere but Windows).
class SystemDialogFocus {
 public:
  SystemDialogFocus();
  ~SystemDialogFocus();
  SystemDialogFocus(const SystemDialogFocus&) = delete;
  SystemDialogFocus& operator=(const SystemDialogFocus&) = delete;

 private:
  class Filter;
  std::unique_ptr<Filter> filter_;
};

}  // namespace tirview::platform
