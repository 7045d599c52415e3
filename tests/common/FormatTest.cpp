/*
 * Checks Format's %d, %f and %s specifiers, with optional width, precision and an explicit
 * argument index, where %f defaults to two decimals. It also checks FormatSQL, which doubles
 * quotes in a substituted text only where the placeholder sits inside a quoted literal of the
 * template.
 */
#include "common/Format.h"

#include <gtest/gtest.h>

#include "common/Exceptions.h"

namespace korva {
namespace {

// After an indexed %0:s, the next plain %s takes the argument after argument 0, so "%s %s %0:s %s"
// gives "a b a b". A rounded negative zero prints without a sign.
TEST(Format, Specifiers) {
  struct Case {
    std::string expected, actual;
  } cases[] = {
      {"a 5 b", Format("a %d b", 5)},
      {"x=1.50", Format("x=%f", 1.5)},
      {"x=-2.13", Format("x=%f", -2.125001)},
      {"x=0.00", Format("x=%f", -0.001)},
      {"1234567.89", Format("%f", 1234567.891)},
      {"100%", Format("%d%%", 100)},
      {"Illegal request 7 in AccessInstance", Format("Illegal request %d in AccessInstance", 7)},
      {"ab ab", Format("%s %0:s", "ab")},
      {"k k k", Format("%s %0:s %000:s", "k")},
      {"a b a b", Format("%s %s %0:s %s", "a", "b")},
      {"[  ab]", Format("[%4s]", "ab")},
      {"[ab  ]", Format("[%-4s]", "ab")},
      {"3.142", Format("%.3f", 3.14159)},
      {"张三", Format("%s", std::string("张三"))},
      {"", Format("")},
  };
  for (const auto& c : cases) EXPECT_EQ(c.actual, c.expected);
}

// Half away from zero on the exact binary value: exact ties (0.125, 2.5) go away
// from zero, values just below a half (2.675 is 2.67499999...) go down as in printf.
TEST(Format, FixedPointRoundsHalfAwayFromZero) {
  struct Case {
    double value;
    const char* tmpl;
    const char* expected;
  } cases[] = {
      {0.125, "%f", "0.13"},
      {-0.125, "%f", "-0.13"},
      {0.375, "%f", "0.38"},
      {123456789012.125, "%f", "123456789012.13"},
      {1.005, "%f", "1.00"},
      {2.675, "%f", "2.67"},
      {0.995, "%f", "0.99"},
      {999.995, "%f", "1000.00"},
      {9.999, "%f", "10.00"},
      {-9.999, "%f", "-10.00"},
      {2.5, "%f", "2.50"},
      {2.5, "%.0f", "3"},
      {-2.5, "%.0f", "-3"},
      {0.5, "%.0f", "1"},
      {0.0, "%f", "0.00"},
      {-0.0, "%f", "0.00"},
      {-0.004, "%f", "0.00"},
      {5e-324, "%f", "0.00"},
      {1e20, "%f", "100000000000000000000.00"},
      {-9007199254740993.0, "%f", "-9007199254740992.00"},
      {1.0000000000000002, "%.3f", "1.000"},
  };
  for (const auto& c : cases) EXPECT_EQ(Format(c.tmpl, c.value), c.expected) << c.value;
  // 1e300 prints 301 integer digits, a point and two decimals, 304 characters in all.
  EXPECT_EQ(Format("%f", 1e300).size(), 301u + 3u);
}

TEST(Format, MismatchesRaise) {
  // A missing argument, a type that does not match its specifier, an index past the arguments, an
  // unknown specifier, a trailing % and an overlong index all raise.
  EXPECT_THROW(Format("%s"), Exception);
  EXPECT_THROW(Format("%s %s", "a"), Exception);
  EXPECT_THROW(Format("%d", "a"), Exception);
  // An int is not accepted for %f; there is no implicit conversion.
  EXPECT_THROW(Format("%f", 1), Exception);
  EXPECT_THROW(Format("%s", 1), Exception);
  EXPECT_THROW(Format("%3:s", "a"), Exception);
  EXPECT_THROW(Format("%x", 1), Exception);
  EXPECT_THROW(Format("abc %"), Exception);
  EXPECT_THROW(Format("%99999999999999:s", "a"), Exception);
}

// Quotes are doubled only for text substituted inside a quoted literal. A whole where clause
// placed outside quotes passes as is.
TEST(FormatSQL, DoublesQuotesInsideLiteralsOnly) {
  struct Case {
    std::string expected, actual;
  } cases[] = {
      {"Select * from TJPersonRecs Where BarID = 'O''Neil'",
       FormatSQL("Select * from TJPersonRecs Where BarID = '%s'", "O'Neil")},
      // a where clause outside quotes passes unchanged
      {"Select * from TJPersonRecs where Name = 'a'",
       FormatSQL("Select * from %s where %s", "TJPersonRecs", "Name = 'a'")},
      // quotes of the template's own literals do not confuse the tracking
      {"Update T set A = 'x''y', B = 'it''s' where C = 1",
       FormatSQL("Update T set A = 'x''y', B = '%s' where C = %d", "it's", 1)},
      {"values('a''''b', 2.50, 'c')", FormatSQL("values('%s', %f, '%s')", "a''b", 2.5, "c")},
      {"where x like '%ab''c%'", FormatSQL("where x like '%%%s%%'", "ab'c")},
      {"'q''' + 'q'''", FormatSQL("'%s' + '%0:s'", "q'")},
  };
  for (const auto& c : cases) EXPECT_EQ(c.actual, c.expected);
}

TEST(FormatSQL, RefusesNul) {
  // A NUL byte in a value raises instead of being embedded.
  EXPECT_THROW(FormatSQL("'%s'", std::string("a\0b", 3)), Exception);
  EXPECT_THROW(QuotedSql(std::string("a\0b", 3)), Exception);
}

TEST(FormatSQL, QuotedSql) {
  // QuotedSql wraps the text in quotes and doubles any quote inside, so an empty text gives two
  // quotes.
  EXPECT_EQ(QuotedSql("O'Neil"), "'O''Neil'");
  EXPECT_EQ(QuotedSql(""), "''");
}

TEST(Format, FloatToFixedIgnoresLocale) {
  // FloatToFixed defaults to two decimals and takes a digit count as its second argument. Infinity
  // raises.
  EXPECT_EQ(FloatToFixed(0.5), "0.50");
  EXPECT_EQ(FloatToFixed(12.345, 1), "12.3");
  EXPECT_THROW(FloatToFixed(1.0 / 0.0), Exception);
}

}  // namespace
}  // namespace korva
