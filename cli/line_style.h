#pragma once
// What tirdump writes for each record.

namespace tirview::cli {

/// The viewer's text lines (code page 1251, CR LF), or CSV rows under a header.
enum class LineStyle { kText, kCsv };

}  // namespace tirview::cli
