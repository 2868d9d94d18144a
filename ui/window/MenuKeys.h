#pragma once
// The keyboard's way into the menu bar besides Alt: F10.

class QMenuBar;

namespace tirview::ui {

/// Puts the keyboard on `bar`, its first menu open: the arrows move through it and across the
/// bar, Enter runs an item, Esc closes the menu, a second Esc goes back to the control that had
/// the focus.
void FocusMenuBar(QMenuBar* bar);

}  // namespace tirview::ui
