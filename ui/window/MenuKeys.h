#pragma once
// The keyboard's way into the menu bar besides Alt: F10.

class QMenuBar;

namespace tirview::ui {

/// Puts the keyboard on `bar` as Alt pressed and released alone does: its first item
/// highlighted, the arrows moving through it, Enter running an item, Esc going back to the
/// control that had the focus.
void FocusMenuBar(QMenuBar* bar);

}  // namespace tirview::ui
