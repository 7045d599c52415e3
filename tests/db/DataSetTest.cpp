/*
 * Checks the in-memory result set that statements return. It covers cursor movement with its Bof
 * and Eof flags, how an opened but empty result behaves, and how each field reader converts
 * values, including which conversions throw EConvertError.
 */
#include "db/DataSet.h"

#include <gtest/gtest.h>

#include "common/Exceptions.h"

namespace korva {
namespace {

// Opens the set with columns ID and Name and appends rows numbered 1 to rows; 0 rows leaves it
// open but empty.
void Fill(TDataSet& ds, int rows) {
  ds.Open({"ID", "Name"});
  for (int i = 1; i <= rows; ++i)
    ds.AppendRow({TValue::Int(i), TValue::Text("n" + std::to_string(i))});
}

TEST(DataSet, NavigationFollowsThePlatformRules) {
  TDataSet ds;
  Fill(ds, 3);
  EXPECT_TRUE(ds.Bof());
  EXPECT_FALSE(ds.Eof());
  EXPECT_EQ(ds.RecNo(), 1);
  EXPECT_EQ(ds.RecordCount(), 3);
  ds.Next();
  ds.Next();
  EXPECT_EQ(ds.FieldByName("id").AsInteger(), 3);
  EXPECT_FALSE(ds.Eof());
  ds.Next();  // past the last row: Eof, the last row stays current
  EXPECT_TRUE(ds.Eof());
  EXPECT_EQ(ds.FieldByName("ID").AsInteger(), 3);
  ds.Prior();
  EXPECT_FALSE(ds.Eof());
  EXPECT_EQ(ds.RecNo(), 2);
  ds.First();
  // Prior on the first row sets Bof and stays on row 1.
  ds.Prior();
  EXPECT_TRUE(ds.Bof());
  EXPECT_EQ(ds.RecNo(), 1);
  // Unlike Next on the last row, Last sets Eof by itself.
  ds.Last();
  EXPECT_TRUE(ds.Eof());
  EXPECT_EQ(ds.RecNo(), 3);
  ds.First();
  // MoveBy returns the rows actually moved: from row 1 by 5 only 2 steps reach row 3, and the
  // overshoot sets Eof.
  EXPECT_EQ(ds.MoveBy(5), 2);
  EXPECT_TRUE(ds.Eof());
  EXPECT_EQ(ds.MoveBy(-1), -1);
  EXPECT_EQ(ds.RecNo(), 2);
}

TEST(DataSet, EmptyResult) {
  TDataSet ds;
  Fill(ds, 0);
  EXPECT_TRUE(ds.Active());
  EXPECT_TRUE(ds.IsEmpty());
  EXPECT_TRUE(ds.Eof());
  EXPECT_TRUE(ds.Bof());
  // An empty set reports record 0, and its fields read as null, giving an empty string.
  EXPECT_EQ(ds.RecNo(), 0);
  EXPECT_TRUE(ds.FieldByName("Name").IsNull());
  EXPECT_EQ(ds.FieldByName("Name").AsString(), "");
  ds.Next();
  ds.Prior();
  // No row to move to, so 0 rows are moved.
  EXPECT_EQ(ds.MoveBy(3), 0);
  ds.Close();
  EXPECT_FALSE(ds.Active());
}

TEST(DataSet, FieldReads) {
  TDataSet ds;
  ds.Open({"n", "i", "f", "t", "num", "d", "b", "bad", "big"});
  ds.AppendRow({TValue{}, TValue::Int(42), TValue::Real(2.5), TValue::Text("O'Neil 张"),
                TValue::Text(" 17 "), TValue::Text("2026-12-11"), TValue::Blob(std::string("a\0b", 3)),
                TValue::Text("abc"), TValue::Int(5000000000LL)});
  struct Case {
    const char* field;
    std::string asString;
  } strings[] = {{"n", ""},    {"i", "42"}, {"f", "2.5"}, {"t", "O'Neil 张"},
                 {"num", " 17 "}, {"d", "2026-12-11"}};
  for (const auto& c : strings) EXPECT_EQ(ds.FieldByName(c.field).AsString(), c.asString);
  EXPECT_TRUE(ds.FieldByName("N").IsNull());
  EXPECT_EQ(ds.FieldByName("n").AsInteger(), 0);
  EXPECT_EQ(ds.FieldByName("n").AsFloat(), 0.0);
  EXPECT_FALSE(ds.FieldByName("n").AsBoolean());
  EXPECT_EQ(ds.FieldByName("num").AsInteger(), 17);
  EXPECT_EQ(ds.FieldByName("f").AsInteger(), 3);  // rounded like the platform
  EXPECT_DOUBLE_EQ(ds.FieldByName("i").AsFloat(), 42.0);
  EXPECT_TRUE(ds.FieldByName("i").AsBoolean());
  // The date text converts to a whole day count, so the value has no time of day.
  EXPECT_DOUBLE_EQ(ds.FieldByName("d").AsDateTime(), 46367.0);
  EXPECT_EQ(ds.FieldByName("b").AsBytes(), (TBytes{'a', 0, 'b'}));
  EXPECT_THROW(ds.FieldByName("bad").AsInteger(), EConvertError);
  EXPECT_THROW(ds.FieldByName("bad").AsFloat(), EConvertError);
  EXPECT_THROW(ds.FieldByName("bad").AsDateTime(), EConvertError);
  // 5000000000 does not fit a 32-bit integer, so AsInteger throws while AsLargeInt returns it.
  EXPECT_THROW(ds.FieldByName("big").AsInteger(), EConvertError);
  EXPECT_EQ(ds.FieldByName("big").AsLargeInt(), 5000000000LL);
  // FieldByName throws on an unknown name, while FindField returns -1 for it.
  EXPECT_THROW(ds.FieldByName("missing"), Exception);
  EXPECT_EQ(ds.FindField("MISSING"), -1);
  EXPECT_THROW(ds.Fields(99), Exception);
}

}  // namespace
}  // namespace korva
