/*
 * Checks the day-number date encoding, where 1899-12-30 is day 0 and earlier days are negative,
 * and the text parsing and formatting built on it.
 */
#include "common/DateTime.h"

#include <gtest/gtest.h>

#include "common/Exceptions.h"

namespace korva {
namespace {

TEST(DateTime, DayCountsFromTheEpoch) {
  EXPECT_DOUBLE_EQ(EncodeDate(1899, 12, 30), 0.0);
  EXPECT_DOUBLE_EQ(EncodeDate(1899, 12, 31), 1.0);
  EXPECT_DOUBLE_EQ(EncodeDate(1900, 1, 1), 2.0);
  EXPECT_DOUBLE_EQ(EncodeDate(1970, 1, 1), 25569.0);
  EXPECT_DOUBLE_EQ(EncodeDate(2026, 12, 11), 46367.0);
  EXPECT_DOUBLE_EQ(EncodeDate(1899, 12, 29), -1.0);
}

TEST(DateTime, TextRoundTrip) {
  const char* texts[] = {"2026-12-11", "2000-02-29", "1899-12-30", "1850-06-01", "9999-12-31"};
  for (const char* t : texts) EXPECT_EQ(FormatDate(ParseDateTime(t)), t) << t;
  EXPECT_EQ(FormatDateTime(ParseDateTime("2026-12-11 08:05:09")), "2026-12-11 08:05:09");
  // The T separator is accepted, and fractional seconds are dropped when formatting.
  EXPECT_EQ(FormatDateTime(ParseDateTime("2026-12-11T23:59:59.999")), "2026-12-11 23:59:59");
  // A fraction of 0.5 of a day formats as noon.
  EXPECT_EQ(FormatDateTime(EncodeDate(2026, 1, 2) + 0.5), "2026-01-02 12:00:00");
  EXPECT_EQ(FormatDate(ParseDateTime("2026/3/4")), "2026-03-04");
}

TEST(DateTime, InvalidTextsRaise) {
  // Each text raises an error. 2025 is not a leap year, so its Feb 29 fails.
  const char* texts[] = {"", "2026-13-01", "2026-02-30", "2025-02-29", "abc", "2026-01-01 25:00",
                         "2026-01-01x"};
  for (const char* t : texts) EXPECT_THROW(ParseDateTime(t), Exception) << t;
  TDateTime v = 0;
  // TryParseDateTime reports failure as false instead of raising.
  EXPECT_FALSE(TryParseDateTime("2026-02-30", v));
}

}  // namespace
}  // namespace korva
