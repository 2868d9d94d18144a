#include "tirview/core/record/record_csv.h"

#include <algorithm>

#include "record/put_text.h"
#include "tirview/core/record/datetime_pattern.h"

namespace tirview {
namespace {

// A plain loop: find_first_of with a set of four would search the set once per character.
bool NeedsQuotes(std::string_view field) {
  for (const char c : field)
    if (c == ',' || c == '"' || c == '\r' || c == '\n') return true;
  return false;
}

// "YYYY-MM-DD HH:MM:SS" always with the time, also at midnight: a spreadsheet then reads one
// type per column. The instant is the one the lines show, split the same way.
void AppendTimestamp(DateTime value, std::string& out) {
  const CivilDateTime t = SplitDateTime(value);
  char text[32];
  char* p = detail::PutYear(text, t.year);
  *p++ = '-';
  p = detail::PutTwoDigits(p, t.month);
  *p++ = '-';
  p = detail::PutTwoDigits(p, t.day);
  *p++ = ' ';
  p = detail::PutTwoDigits(p, t.hour);
  *p++ = ':';
  p = detail::PutTwoDigits(p, t.minute);
  *p++ = ':';
  p = detail::PutTwoDigits(p, t.second);
  out.append(text, p);
}

}  // namespace

void AppendCsvField(std::string_view field, std::string& out) {
  if (!NeedsQuotes(field)) {
    out += field;
    return;
  }
  out += '"';
  for (const char c : field) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
}

void AppendCsvRow(const DecodedRecord& record, std::string& out) {
  AppendCsvField(record.Code, out);
  out += ',';
  AppendCsvField(record.Number, out);
  out += ',';
  AppendTimestamp(record.StartTime, out);
  out += ',';
  AppendTimestamp(record.EndTime, out);
  out += ',';
  char number[detail::kNumberBound];
  out.append(number, detail::PutNumber(number, record.Duration));
  out += "\r\n";
}

}  // namespace tirview
