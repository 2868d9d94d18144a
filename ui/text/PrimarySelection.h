#pragma once
// The X11 primary selection: what is selected is offered to other programs at once, and a
// middle click pastes what another program has selected.

#include <QString>
#include <functional>
#include <memory>

class QMimeData;

namespace tirview::ui {

/// The system's primary selection, or a stand-in for tests.
class PrimarySelection {
 public:
  virtual ~PrimarySelection() = default;
  /// Whether the system has one (X11 has; Windows and macOS have not).
  virtual bool Supported() const = 0;
  /// Whether the text last offered is still the primary selection (no other program took it).
  virtual bool Owned() const = 0;
  /// Makes `text` the primary selection; it is called only when a program asks for the text.
  virtual void Offer(std::function<QString()> text) = 0;
  /// The primary selection's text, whichever program holds it.
  virtual QString Text() const = 0;
};

/// The system's primary selection (QClipboard::Selection).
std::unique_ptr<PrimarySelection> MakeSystemPrimarySelection();

/// Text data that is made only when asked for: a selection may be millions of lines, and
/// offering it must cost nothing until someone pastes it.
QMimeData* MakeLazyTextData(std::function<QString()> text);

}  // namespace tirview::ui
