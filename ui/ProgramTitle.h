#pragma once
// The program's title as the windows show it.

#include <QString>

#include "tirview/program_info.h"

namespace tirview::ui {

/// The title of the application and of the main window.
inline QString ProgramTitle() { return QString::fromUtf8(info::kTitle); }

}  // namespace tirview::ui
