#pragma once
// The pieces behind a document, for core's own walks that need more than the public reads.

#include "document/piece_table.h"
#include "tirview/core/document/document.h"

namespace tirview::detail {

/// Core's own way into a document's pieces; nothing outside core sees it.
struct DocumentAccess {
  /// The lines of `document` as pieces over its stored records.
  static const PieceTable& Table(const TextDocument& document);
};

}  // namespace tirview::detail
