#pragma once
// The ClickHouse table tirdump's CSV loads into as it stands.

#include <string_view>

namespace tirview::cli {

/// `CREATE TABLE calls` with the CSV's columns in their order, for `FORMAT CSVWithNames`.
// Codes and numbers are text: they keep their leading zeros, filler digits and odd nibbles.
// The times are the shown instant as written: a column in UTC reads and gives back the text
// unshifted whatever the server's own zone. A duration is a 32-bit difference, signed. The
// questions asked of calls go by time, then by number: the sort key follows them.
inline constexpr std::string_view kClickHouseSchema =
    "CREATE TABLE calls\n"
    "(\n"
    "    code String,\n"
    "    number String,\n"
    "    start DateTime('UTC'),\n"
    "    end DateTime('UTC'),\n"
    "    duration Int32\n"
    ")\n"
    "ENGINE = MergeTree()\n"
    "ORDER BY (start, number)\n";

}  // namespace tirview::cli
