// Contracts against the embedded database: the three statements as written, the
// round trip through them, and reading rows.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "common/DateTime.h"
#include "persist/DBObjectList.h"
#include "records/Contract.h"
#include "support/SchemaDb.h"

namespace korva {
namespace {

class ContractTest : public test::SchemaDbTest {
 protected:
  std::unique_ptr<TContract> NewContract() {
    auto c = std::make_unique<TContract>(*pool_);
    // ID 7 appears only in the Delete and Update statements; Insert leaves ID to the database.
    c->ID = 7;
    // The apostrophe shows up doubled in every statement.
    c->Code = "XY2025'01";
    c->RegDate = EncodeDate(2025, 3, 4);
    c->WriteDate = EncodeDate(2025, 2, 28);
    c->UnitName = "江城机械制造有限公司";
    return c;
  }
};

TEST_F(ContractTest, DefaultsReadEveryColumnOfTheTableWithoutOrder) {
  TContract c(*pool_);
  EXPECT_EQ(c.GetTableName(), "TJContract");
  EXPECT_EQ(c.GetFields(), "*");
  EXPECT_EQ(c.GetWhere(), "1=1");
  // Unlike the other records, a contract has no default order.
  EXPECT_EQ(c.GetOrderBy(), "");
}

TEST_F(ContractTest, StatementsAsWritten) {
  auto c = NewContract();
  const struct {
    int kind;
    const char* sql;
  } cases[] = {
      {skInsert,
       "INSERT INTO TJContract (Code, RegDate, WriteDate, UnitName) VALUES('XY2025''01', "
       "'2025-03-04', '2025-02-28', '江城机械制造有限公司')"},
      {skDelete, "Delete TJContract Where ID = 7"},
      // no blank before WHERE, one after the number
      {skUpdate,
       "UPDATE TJContract SET Code='XY2025''01', RegDate='2025-03-04', WriteDate='2025-02-28', "
       "UnitName='江城机械制造有限公司'WHERE ID = 7 "},
      {3, ""},
      {-1, ""},
  };
  for (const auto& k : cases) {
    // Preset so the test can see that an unknown kind, 3 or -1, empties the output.
    std::string sql = "left over";
    c->BuildSQL(k.kind, sql);
    EXPECT_EQ(sql, k.sql) << "kind " << k.kind;
  }
}

TEST_F(ContractTest, InsertUpdateAndDeleteRunOnTheDatabase) {
  auto c = NewContract();
  // Insert returns the new row's ID, not 0, so a value above 0 means success.
  const int id = c->Insert(true);
  ASSERT_GT(id, 0);
  // date() reduces the stored values to yyyy-mm-dd whatever form they were stored in.
  EXPECT_EQ(Query("select Code || '|' || date(RegDate) || '|' || date(WriteDate) || '|' || "
                  "UnitName from TJContract where ID = " +
                  std::to_string(id)),
            "XY2025'01|2025-03-04|2025-02-28|江城机械制造有限公司");
  // Update and Delete go by ID, so the returned ID must be put on the record first.
  c->ID = id;
  c->UnitName = "新港建材有限公司";
  c->RegDate = EncodeDate(2025, 12, 31);
  EXPECT_EQ(c->Update(true), 0);
  EXPECT_EQ(Query("select UnitName || '|' || date(RegDate) from TJContract where ID = " +
                  std::to_string(id)),
            "新港建材有限公司|2025-12-31");
  EXPECT_EQ(c->Delete(true), 0);
  EXPECT_EQ(Count("TJContract"), 0);
}

TEST_F(ContractTest, LoadListReadsEveryColumnOfTheMatchingRows) {
  Exec(
      "insert into TJContract (Code, RegDate, WriteDate, UnitName) values "
      "('A1', '2025-01-09', '2025-01-06', '甲厂'), ('B2', '2024-05-01', '2024-04-20', '乙厂'), "
      "('C3', '2025-02-10', NULL, '丙厂')");
  TContract reader(*pool_);
  TDBObjectList found;
  // Only A1 and C3 fall on or after 2025-01-01; B2 does not.
  EXPECT_EQ(reader.LoadList("RegDate >= '2025-01-01'", found, -1), 0);
  ASSERT_EQ(found.Count(), 2);
  auto* first = found.ItemAs<TContract>(0);
  ASSERT_NE(first, nullptr);
  EXPECT_GT(first->ID, 0);
  EXPECT_EQ(first->Code, "A1");
  EXPECT_EQ(FormatDate(first->RegDate), "2025-01-09");
  EXPECT_EQ(FormatDate(first->WriteDate), "2025-01-06");
  EXPECT_EQ(first->UnitName, "甲厂");
  EXPECT_EQ(found.ItemAs<TContract>(1)->Code, "C3");
  // NULL WriteDate loads as 0.
  EXPECT_EQ(found.ItemAs<TContract>(1)->WriteDate, 0);  // a missing date reads as none

  // nothing matching: the list is emptied and -1 says so
  EXPECT_EQ(reader.LoadList("Code = 'none'", found, -1), -1);
  EXPECT_EQ(found.Count(), 0);
}

TEST_F(ContractTest, LoadFromAnEmptyDataSetLeavesTheContract) {
  TContract c(*pool_);
  c.Code = "kept";
  c.OpenSQL("select * from TJContract");
  // The table is empty, so the data set has no row: -1, and Code stays.
  EXPECT_EQ(c.LoadFromDataSet(c.GetDataSet()), -1);
  EXPECT_EQ(c.Code, "kept");
  // A null data set also gives -1.
  EXPECT_EQ(c.LoadFromDataSet(nullptr), -1);
}

}  // namespace
}  // namespace korva
