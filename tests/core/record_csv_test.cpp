/*
 * Checks the CSV form of decoded records by comparing whole rows and single fields with literal
 * text. The row cases go through RecordTimeToDateTime and so also fix the shown time, three hours
 * ahead of the stored seconds, and its behaviour at the ends of the 32-bit range.
 */
#include "tirview/core/record/record_csv.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

namespace tirview {
namespace {

DecodedRecord Record(std::string code, std::string number, std::int32_t start, std::int32_t end) {
  DecodedRecord r;
  r.Code = std::move(code);
  r.Number = std::move(number);
  r.StartTime = RecordTimeToDateTime(start);
  r.EndTime = RecordTimeToDateTime(end);
  // Subtracting as unsigned wraps where a signed difference would overflow, which is undefined:
  // from 1 to INT32_MIN gives 2147483647.
  r.Duration = static_cast<std::int32_t>(static_cast<std::uint32_t>(end) -
                                         static_cast<std::uint32_t>(start));
  return r;
}

TEST(RecordCsvTest, RowsShowTheInstantOfTheLinesAlwaysWithTheTime) {
  struct Case {
    const char* name;
    DecodedRecord record;
    const char* row;
  };
  // INT32_MAX plus 10800 seconds wraps round to 1901, which is why the start of that row is shown
  // earlier than its end although the duration is negative.
  const Case cases[] = {
      {"plain", Record("12345", "0123456789", 1709636829, 1709640429),
       "12345,0123456789,2024-03-05 14:07:09,2024-03-05 15:07:09,3600\r\n"},
      // 75600 + 10800 seconds is exactly the next midnight of the shown time.
      {"midnight", Record("8123456", "", 0, 75600),
       "8123456,,1970-01-01 03:00:00,1970-01-02 00:00:00,75600\r\n"},
      {"odd nibbles", Record("1:;<=", "9>?", 0, 0),
       "1:;<=,9>?,1970-01-01 03:00:00,1970-01-01 03:00:00,0\r\n"},
      {"before 1970 by the wrap", Record("00000", "1", INT32_MAX, 0),
       "00000,1,1901-12-13 23:45:51,1970-01-01 03:00:00,-2147483647\r\n"},
      {"smallest duration", Record("00000", "1", 0, INT32_MIN),
       "00000,1,1970-01-01 03:00:00,1901-12-13 23:45:52,-2147483648\r\n"},
  };
  for (const Case& c : cases) {
    // The text already there must survive, since the row is appended to the string and does not
    // replace it.
    std::string out = "kept,";
    AppendCsvRow(c.record, out);
    EXPECT_EQ(out, std::string("kept,") + c.row) << c.name;
  }
}

TEST(RecordCsvTest, FieldsAreQuotedOnlyWhenTheyMustBe) {
  struct Case {
    const char* field;
    const char* written;
  };
  // A comma, a quote or a line break brings on the quotes. Inner quotes are doubled, breaks stay
  // as they are, and an empty field is written as nothing at all.
  const Case cases[] = {
      {"", ""},
      {"123", "123"},
      {"a,b", "\"a,b\""},
      {"say \"hi\"", "\"say \"\"hi\"\"\""},
      {"two\r\nlines", "\"two\r\nlines\""},
      {"lf\n", "\"lf\n\""},
  };
  for (const Case& c : cases) {
    std::string out;
    AppendCsvField(c.field, out);
    EXPECT_EQ(out, c.written) << c.field;
  }
  EXPECT_EQ(kCsvHeader, "code,number,start,end,duration\r\n");
}

}  // namespace
}  // namespace tirview
