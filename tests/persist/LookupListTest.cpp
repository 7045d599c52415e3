#include <gtest/gtest.h>

#include "common/Exceptions.h"

#include "persist/LookupList.h"

namespace korva {
namespace {

// Which typed text is Chinese decides the column a lookup matches, so the test must
// hold for any UTF-8 the box hands over, malformed bytes included.
TEST(LookupList, ChineseTextIsTextWithACjkCharacter) {
  const std::pair<const char*, bool> cases[] = {
      {"", false},
      {"zd", false},
      {"听", true},
      {"x线", true},
      {"ab，", true},              // full-width comma
      {"\xe3\x80\x81", true},      // ideographic comma
      {"\xf0\xa0\x80\x80", true},  // an ideograph beyond the basic plane
      {"café", false},             // accented Latin is not Chinese
      {"Ωμ", false},
      {"\xff\xfe", false},   // malformed bytes
      {"a\xe5\x90", false},  // a character cut short
  };
  for (const auto& [text, chinese] : cases)
    EXPECT_EQ(TLookupList::IsChineseText(text), chinese) << text;
}

TEST(LookupList, LineValueDropsTheNumber) {
  EXPECT_EQ(TLookupList::LineValue("3: 建议复查"), "建议复查");
  EXPECT_EQ(TLookupList::LineValue("1:  padded "), "padded");
  EXPECT_EQ(TLookupList::LineValue("1: "), "");
  EXPECT_EQ(TLookupList::LineValue(""), "");
}

TEST(LookupList, StatementsWithoutAnObjectUseTheSettings) {
  TLookupList list;
  list.TableName = "TJDict";
  list.ListField = "DictName";
  list.List_KeyField = "PYCode";
  EXPECT_EQ(list.BaseSQL(), "SELECT  DictName FROM TJDict");
  EXPECT_EQ(list.LookupSQL("  zd "),
            "SELECT DictName FROM TJDict WHERE PYCode LIKE '%zd%' or PYCode LIKE '%ZD%' ");
  list.List_KeyField.clear();  // no key column: letters are matched against the list column
  EXPECT_EQ(list.LookupSQL("zd"),
            "SELECT DictName FROM TJDict WHERE DictName LIKE '%zd%' or DictName LIKE '%ZD%' ");
  list.ListField.clear();  // the object's field list would be asked for; there is none
  try {
    list.BaseSQL();
    ADD_FAILURE() << "no error";
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "没有指定 DBObject");
  }
}

}  // namespace
}  // namespace korva
