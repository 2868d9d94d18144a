#pragma once
// Building a TextSnapshot from the document's own parts.

#include <memory>

#include "document/pieces.h"
#include "tirview/core/document/text_snapshot.h"

namespace tirview::detail {

/// Core's own maker of snapshots out of a document's pieces.
struct SnapshotParts {
  /// The text of the lines `pieces` (at least one) over `store`, without the break after the
  /// last of them.
  static TextSnapshot Make(std::shared_ptr<const RecordStore> store, PieceList pieces);
};

}  // namespace tirview::detail
