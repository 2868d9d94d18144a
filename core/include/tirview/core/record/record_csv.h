#pragma once
// Records as CSV rows (RFC 4180), the same whatever the regional settings.

#include <string>
#include <string_view>

#include "tirview/core/record/record.h"

namespace tirview {

/// The header row, with its line break.
inline constexpr std::string_view kCsvHeader = "code,number,start,end,duration\r\n";

/// Appends `field` to `out`, in double quotes (inner quotes doubled) when it holds a comma, a
/// double quote, CR or LF.
void AppendCsvField(std::string_view field, std::string& out);

/// Appends the row of `record`, ending in CR LF: code and number as decoded, start and end as
/// "YYYY-MM-DD HH:MM:SS" of the instant the text lines show, the duration in seconds.
void AppendCsvRow(const DecodedRecord& record, std::string& out);

}  // namespace tirview
