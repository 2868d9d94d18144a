#pragma once
// Clipboard data that is rendered only when a program asks for it.

#include <QMimeData>

#include "tirview/core/document/text_snapshot.h"

namespace tirview::ui {

/// Plain text over a snapshot of the document: a copy of millions of lines costs no more
/// than the snapshot, and the text is made, in the encoding asked for, each time a program
/// pastes it.
class SnapshotMimeData final : public QMimeData {
  Q_OBJECT

 public:
  /// The text of `snapshot`, as "text/plain".
  explicit SnapshotMimeData(TextSnapshot snapshot);

  QStringList formats() const override;
  bool hasFormat(const QString& mime_type) const override;

 protected:
  QVariant retrieveData(const QString& mime_type, QMetaType type) const override;

 private:
  TextSnapshot snapshot_;
};

}  // namespace tirview::ui
