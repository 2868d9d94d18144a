#pragma once
// What a screen reader sees of the text area: an editable text with its caret, selection and
// changes, through Qt's accessibility interfaces (AT-SPI on Linux, UI Automation on Windows).

#include <QAccessibleWidget>
#include <QString>
#include <cstdint>
#include <optional>

#include "text/TextEditor.h"

namespace tirview::ui {

class TextArea;

/// Makes every text area show up to assistive technology as an accessible editable text;
/// called by the first text area made.
void InstallTextAreaAccessibility();

/// Whether assistive technology listens.
bool AccessibilityListens();

/// Tells assistive technology, when any listens, what a change of `area` did: the caret moved
/// from `before`, the selection changed, text was edited (`edit`, when the edit is known) or
/// changed otherwise (`text_changed`).
void AnnounceTextAreaChange(TextArea* area, const Caret& before, bool text_changed,
                            const std::optional<TextEditNote>& edit);

}  // namespace tirview::ui
