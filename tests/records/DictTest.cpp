// The dictionary against the embedded database.
#include <gtest/gtest.h>

#include "common/Exceptions.h"
#include "persist/DBObjectList.h"
#include "records/Dict.h"
#include "support/SchemaDb.h"

namespace korva {
namespace {

class DictTest : public test::SchemaDbTest {
 protected:
  void SetUp() override {
    SchemaDbTest::SetUp();
    if (IsSkipped()) return;  // no server for this engine
    // Group 06 is inserted out of DictID order, so the list tests show the default order sorting
    // it. 0601 is the only default entry, and 0701 is in another group.
    Exec(
        "insert into TJDict (DictID, ParentDictID, DictName, Grade, Value, PYCode, IsDefault) "
        "values ('0603', '06', '复查', 1, '4', 'FC', 0), "
        "('0601', '06', '目前未见异常', 1, '1', 'MQWJYC', 1), "
        "('0602', '06', '职业禁忌证', 1, '2', 'ZYJJZ', 0), "
        "('0701', '07', '其他', 2, 'x', 'QT', 0)");
  }
  // DictName, Value and Remark carry apostrophes, and Remark already has doubled ones, so every
  // quote must be stored exactly as set.
  static void Fill(TDict& d) {
    d.DictID = "0899";
    d.ParentDictID = "08";
    d.DictName = "疑似职业病 'A'";
    d.Grade = 3;
    d.Value = "O'5";
    d.TypeOfValue = "文本";
    d.PYCode = "YSZYB";
    d.WBCode = "XBBU";
    d.IsDefault = true;
    d.Remark = "备注 ''x''";
  }
};

TEST_F(DictTest, Defaults) {
  TDict dict(*pool_);
  EXPECT_EQ(dict.GetTableName(), "TJDict");
  EXPECT_EQ(dict.GetFields(), "*");
  EXPECT_EQ(dict.GetWhere(), "1=1");
  EXPECT_EQ(dict.GetOrderBy(), "Dictid ASC");
}

TEST_F(DictTest, InsertedEntryFindsBackWithEveryColumn) {
  TDict dict(*pool_);
  Fill(dict);
  // Insert(false) also returns 0 on success.
  EXPECT_EQ(dict.Insert(false), 0);
  // A true IsDefault is stored as 1.
  EXPECT_EQ(Query("select IsDefault from TJDict where DictID = '0899'"), "1");

  TDict found(*pool_);
  found.SetWhere("DictID = '0899'");
  ASSERT_EQ(found.Find(), 0);
  EXPECT_EQ(found.DictID, "0899");
  EXPECT_EQ(found.ParentDictID, "08");
  EXPECT_EQ(found.DictName, "疑似职业病 'A'");
  EXPECT_EQ(found.Grade, 3);
  EXPECT_EQ(found.Value, "O'5");
  EXPECT_EQ(found.TypeOfValue, "文本");
  EXPECT_EQ(found.PYCode, "YSZYB");
  EXPECT_EQ(found.WBCode, "XBBU");
  EXPECT_TRUE(found.IsDefault);
  EXPECT_EQ(found.Remark, "备注 ''x''");
  // The record's data set is the one held by its Operator.
  EXPECT_EQ(found.GetDataSet(), found.Operator().GetDataSet());
}

TEST_F(DictTest, FindWithoutMatchReturnsMinusOne) {
  TDict dict(*pool_);
  dict.SetWhere("DictID = 'none'");
  EXPECT_EQ(dict.Find(), -1);
}

TEST_F(DictTest, LoadListReadsTheGroupInDictIDOrder) {
  TDict reader(*pool_);
  TDBObjectList list;
  EXPECT_EQ(reader.LoadList("ParentDictID = '06'", list, -1), 0);
  ASSERT_EQ(list.Count(), 3);
  EXPECT_EQ(list.ItemAs<TDict>(0)->DictID, "0601");
  EXPECT_EQ(list.ItemAs<TDict>(1)->DictID, "0602");
  EXPECT_EQ(list.ItemAs<TDict>(2)->DictID, "0603");
  EXPECT_EQ(list.ItemAs<TDict>(2)->Value, "4");
  EXPECT_EQ(list.ItemAs<TDict>(2)->DictName, "复查");
  EXPECT_TRUE(list.ItemAs<TDict>(0)->IsDefault);

  struct Case {
    const char* condition;
    int maxCount;
    int expected;
  };
  for (const Case& c : {Case{"ParentDictID = '06'", 1, 1}, Case{"ParentDictID = '06'", 0, 0},
                        Case{"ParentDictID = 'none'", -1, 0}, Case{"1=1", 10, 4}}) {
    SCOPED_TRACE(c.condition + std::string(" / ") + std::to_string(c.maxCount));
    // Unlike the person record, LoadList returns 0 even when maxCount stops it early or nothing
    // matches. maxCount 1 loads 1 entry, and maxCount 0 loads none.
    EXPECT_EQ(reader.LoadList(c.condition, list, c.maxCount), 0);  // the list is emptied first
    EXPECT_EQ(list.Count(), c.expected);
  }
}

TEST_F(DictTest, UpdateFindsTheRowByDictID) {
  TDict dict(*pool_);
  dict.SetWhere("DictID = '0603'");
  ASSERT_EQ(dict.Find(), 0);
  dict.DictName = "需'复查";
  dict.Grade = 9;
  EXPECT_EQ(dict.Update(true), 0);
  // The apostrophe round-trips and Grade is stored as a number.
  EXPECT_EQ(Query("select DictName || Grade from TJDict where DictID = '0603'"), "需'复查9");

  // The condition uses the entry's current DictID, so a changed id matches no row.
  dict.DictID = "0604";
  dict.DictName = "lost";
  // An update that matches no row still returns 0.
  EXPECT_EQ(dict.Update(true), 0);
  EXPECT_EQ(Count("TJDict", "DictName = 'lost'"), 0);
  EXPECT_EQ(Count("TJDict", "DictID = '0604'"), 0);
}

TEST_F(DictTest, FailedUpdateHasTheSuffix) {
  TDict dict(*pool_);
  dict.SetTableName("TJNoSuchDict");
  dict.DictID = "0601";
  try {
    dict.Update(true);
    FAIL() << "no error";
  } catch (const Exception& e) {
    const std::string suffix = "保存字典信息出现错误！";
    const std::string m = e.Message();
    ASSERT_GT(m.size(), suffix.size());
    // The dictionary appends its text after the cause instead of putting it in front.
    EXPECT_EQ(m.substr(m.size() - suffix.size()), suffix);
    EXPECT_NE(m.find("TJNoSuchDict"), std::string::npos) << m;  // the cause comes first
  }
}

TEST_F(DictTest, DeleteRemovesOnlyTheEntryWithinTheWhereClause) {
  TDict dict(*pool_);
  dict.DictID = "0602";
  dict.SetWhere("ParentDictID = '07'");  // the entry is in another group
  // Delete needs both the entry's DictID and the where clause to match. 0602 is in group 06, so
  // nothing goes.
  EXPECT_EQ(dict.Delete(true), 0);
  EXPECT_EQ(Count("TJDict"), 4);

  dict.SetWhere("ParentDictID = '06'");
  // Now both match, and only 0602 is removed.
  EXPECT_EQ(dict.Delete(true), 0);
  EXPECT_EQ(Count("TJDict"), 3);
  EXPECT_EQ(Count("TJDict", "DictID = '0602'"), 0);
}

TEST_F(DictTest, FailedDeleteReturnsOneAndRaisesNothing) {
  TDict dict(*pool_);
  dict.DictID = "0601";
  dict.SetWhere("NoSuchColumn = 1");
  // An error from Delete is reported as 1, not thrown: both a bad condition and a missing table.
  EXPECT_EQ(dict.Delete(true), 1);
  dict.SetWhere("1=1");
  dict.SetTableName("TJNoSuchDict");
  EXPECT_EQ(dict.Delete(true), 1);
  EXPECT_EQ(Count("TJDict"), 4);
}

TEST_F(DictTest, MissingColumnIsKeptAsLastError) {
  Exec(
      "create table TJDictLite (DictID varchar(30), DictName varchar(50));"
      "insert into TJDictLite values ('1', 'a')");
  TDict dict(*pool_);
  dict.SetTableName("TJDictLite");
  try {
    dict.Find();
    FAIL() << "no error";
  } catch (const Exception& e) {
    // The lite table lacks ParentDictID, so loading the found row fails on that column.
    EXPECT_NE(e.Message().find("ParentDictID"), std::string::npos) << e.Message();
    // No prefix or suffix is added: the message and GetLastError are the same text.
    EXPECT_EQ(dict.GetLastError(), e.Message());  // passed on unchanged
  }
}

TEST_F(DictTest, BatchRefusedInsideATransactionIsNotRunLater) {
  // Find and Insert run in a transaction of their own; while another object of the
  // thread holds one open they are refused, and what they queued must not surface
  // in the next batch.
  TDict other(*pool_);
  // `other` shares the pool and the thread, so its open transaction blocks the next one.
  other.Operator().BeginTrans();
  TDict dict(*pool_);
  Fill(dict);
  // Refused with EDBException while the other transaction is open.
  EXPECT_THROW(dict.Insert(true), EDBException);
  other.Operator().RollbackTrans();

  dict.SetWhere("DictID = '0601'");
  // Rolled back, the same object works again, and the refused Insert has not been carried into
  // this batch: 0899 is absent.
  EXPECT_EQ(dict.Find(), 0);
  EXPECT_EQ(dict.DictID, "0601");
  EXPECT_EQ(Count("TJDict", "DictID = '0899'"), 0);
}

}  // namespace
}  // namespace korva
