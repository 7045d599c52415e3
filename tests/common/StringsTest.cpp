/*
 * Checks the string helpers: trimming strips blanks and control bytes at both ends, case changes
 * and comparisons touch only ASCII letters so other UTF-8 text passes through unchanged, splitting
 * keeps inner empty items but drops a trailing one, and length counts characters rather than
 * bytes.
 */
#include "common/Strings.h"

#include <gtest/gtest.h>

namespace korva {
namespace {

TEST(Strings, TrimRemovesControlAndBlank) {
  EXPECT_EQ(Trim(" \t\r\n ab c \x01"), "ab c");
  EXPECT_EQ(Trim("   "), "");
  EXPECT_EQ(Trim("复检 "), "复检");
}

TEST(Strings, AsciiOnlyCase) {
  EXPECT_EQ(UpperCaseAscii("tfrmReCheck 复检 é"), "TFRMRECHECK 复检 é");
  EXPECT_TRUE(SameTextAscii("ZORBY", "zorby"));
  EXPECT_FALSE(SameTextAscii("Zorby", "Zorby "));
  EXPECT_LT(CompareTextAscii("abc", "ABD"), 0);
  EXPECT_EQ(CompareTextAscii("复检", "复检"), 0);
}

TEST(Strings, SplitAndLength) {
  EXPECT_EQ(SplitList("a;b;;c;", ';'), (std::vector<std::string>{"a", "b", "", "c"}));
  EXPECT_TRUE(SplitList("", ';').empty());
  // Two multibyte characters plus two letters give 4, not the byte count.
  EXPECT_EQ(Utf8Length("复检ab"), 4u);
}

}  // namespace
}  // namespace korva
