#pragma once
// Keeps a top-level window's placement (position, size, normal/minimised/maximised) between runs.

#include <QMargins>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <memory>
#include <optional>

#include "placement/FormPlacement.h"
#include "placement/PlacementStore.h"

class QWidget;

namespace tirview::ui {

/// The placement keeper `FormStorage` of one window; it lives as the window's child.
///
/// It restores the stored placement when the window is first shown (or earlier, through
/// Restore), saves it with "Visible" "0" when the window's close is granted (CloseGranted) and,
/// if the window goes away without that, with "Visible" "1" on destruction. Nothing is saved
/// when nothing was restored.
class FormStorage final : public QObject {
  Q_OBJECT

 public:
  /// Watches `window` and keeps its placement in `store` (the user's own store, group "TForm1",
  /// when null).
  explicit FormStorage(QWidget* window, std::unique_ptr<PlacementStore> store = nullptr);
  /// Saves with "Visible" "1" unless a close saved since the last show; errors go to the error
  /// display.
  ~FormStorage() override;

  /// Reads the stored placement once and has the window take it (at once when visible, else as
  /// it is shown); true when a stored position applies, so the window must not centre itself.
  bool Restore();
  /// The frame the window takes when no stored placement applies: where a stored "NormPos"
  /// has unreadable numbers, they are taken from it rather than from the window's frame before
  /// it was ever placed.
  void SetFirstStartFrame(const QRect& frame) { first_start_frame_ = frame; }
  /// Whether Restore found a stored position to apply.
  bool Applied() const { return applied_; }
  /// Gives the window the outer rectangle `frame` (decoration included). Where the decoration is
  /// not known before the window is framed, the client area is corrected once it is.
  void PlaceFrame(const QRect& frame);
  /// Saves with "Visible" "0"; call when a request to close the window has been granted.
  /// Throws std::runtime_error when the store cannot keep the values.
  void CloseGranted();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Save(bool visible);
  FormPlacement Current();
  void ApplyPending();
  void CorrectFrame();
  void NoteMargins();
  void WatchPlatformWindow();

  QPointer<QWidget> window_;
  std::unique_ptr<PlacementStore> store_;
  std::optional<FormPlacement> pending_;  // read, not yet given to the window
  std::optional<QRect> unframed_;         // applied before the frame's size was known
  std::optional<QRect> first_start_frame_;  // see SetFirstStartFrame
  QMargins margins_;                      // the frame's margins when last known
  QMargins normal_margins_;               // the same, last seen in the normal state
  QPointer<QObject> platform_window_;     // watched for its first exposure
  bool restored_ = false;
  bool applied_ = false;
  bool saved_at_close_ = false;
};

}  // namespace tirview::ui
