// Charge rows in TJCharge, pricing a selection by charge type, and the charge rows
// of a re-check.
#include <gtest/gtest.h>

#include "catalogue/Charge.h"
#include "catalogue/ItemCharge.h"
#include "common/DateTime.h"
#include "persist/DBObjectList.h"
#include "tests/catalogue/CatalogueFixture.h"

namespace korva {
namespace {

// Adds charge-row helpers to the catalogue database fixture.
class ChargeTest : public test::CatalogueTest {
 protected:
  // Writes a row directly, without TCharge.Insert, with Rm and Om equal, Rebate 1 and BFlag 0.
  void AddCharge(const std::string& barID, const std::string& name, double amount, int testID) {
    Exec(
        FormatSQL("insert into TJCharge (BarID, ItemName, Rm, Om, Rebate, BFlag, TestID) values "
                  "('%s', '%s', %f, %f, 1, 0, %d)",
                  barID, name, amount, amount, testID));
  }

  // Sets every column. The quotes in BarID, ItemName, Memo and BillNo test that values are stored
  // exactly as given.
  std::unique_ptr<TCharge> Full() {
    auto charge = std::make_unique<TCharge>(*pool_);
    charge->BarID = "B'1";
    charge->ItemName = "O'Neil 化验";
    charge->Rm = 42.5;
    charge->Om = 40;
    charge->Rebate = 0.9;
    charge->BFlag = true;
    charge->Memo = "备'注";
    charge->BillType = "现金";
    charge->BillNo = "N'0001";
    charge->TestID = 2;
    charge->GetDt = EncodeDateTime({2026, 12, 11, 8, 30, 15, 0});
    charge->DeptNo = "D1";
    charge->ItemCode = "000001";
    charge->RebateName = "九折";
    return charge;
  }

  // ID is not compared, since the database assigns it. GetDt is compared as formatted text.
  static void ExpectSame(const TCharge& a, const TCharge& b) {
    EXPECT_EQ(a.BarID, b.BarID);
    EXPECT_EQ(a.ItemName, b.ItemName);
    EXPECT_DOUBLE_EQ(a.Rm, b.Rm);
    EXPECT_DOUBLE_EQ(a.Om, b.Om);
    EXPECT_DOUBLE_EQ(a.Rebate, b.Rebate);
    EXPECT_EQ(a.BFlag, b.BFlag);
    EXPECT_EQ(a.Memo, b.Memo);
    EXPECT_EQ(a.BillType, b.BillType);
    EXPECT_EQ(a.BillNo, b.BillNo);
    EXPECT_EQ(a.TestID, b.TestID);
    EXPECT_EQ(FormatDateTime(a.GetDt), FormatDateTime(b.GetDt));
    EXPECT_EQ(a.DeptNo, b.DeptNo);
    EXPECT_EQ(a.ItemCode, b.ItemCode);
    EXPECT_EQ(a.RebateName, b.RebateName);
  }

  // Every charge of the bar code, as stored.
  std::unique_ptr<TDBObjectList> Load(const std::string& barID) {
    auto list = std::make_unique<TDBObjectList>();
    TCharge reader(*pool_);
    // An explicit condition, and -1 for no limit on the count.
    reader.LoadList(FormatSQL("BarID = '%s'", barID), *list, -1);
    return list;
  }
};

TEST_F(ChargeTest, DefaultsOfANewCharge) {
  TCharge charge(*pool_);
  EXPECT_EQ(charge.GetTableName(), "TJCharge");
  EXPECT_EQ(charge.GetFields(), "*");
  EXPECT_EQ(charge.GetWhere(), "1=1");
  EXPECT_EQ(charge.GetOrderBy(), "1 Desc");
  // Find on an empty table returns -1, and the numeric fields start at 0.
  EXPECT_EQ(charge.Find(), -1);
  EXPECT_EQ(charge.ID, 0);
  EXPECT_EQ(charge.GetDt, 0);
}

TEST_F(ChargeTest, InsertStoresEveryColumnAsGivenAndLoadListReadsItBack) {
  auto charge = Full();
  ASSERT_EQ(charge->Insert(true), 0);
  EXPECT_EQ(Query("select GetDt from TJCharge"), "2026-12-11 08:30:15");

  auto list = Load("B'1");
  ASSERT_EQ(list->Count(), 1);
  const TCharge& stored = *list->ItemAs<TCharge>(0);
  EXPECT_GT(stored.ID, 0);
  ExpectSame(stored, *charge);
}

TEST_F(ChargeTest, InsertWritesAmountsWithTwoDecimalsAndMidnightAsADate) {
  TCharge charge(*pool_);
  charge.BarID = "B1";
  charge.Rm = 1.0 / 3;
  charge.Om = 2.0 / 3;
  charge.Rebate = 1;
  charge.GetDt = EncodeDate(2026, 12, 11);
  charge.Insert(false);
  // Amounts are written with two decimals: 1/3 is stored as 0.33 and 2/3 as 0.67. A date with no
  // time part is stored as a date only.
  EXPECT_EQ(Query("select Rm from TJCharge"), "0.33");
  EXPECT_EQ(Query("select Om from TJCharge"), "0.67");
  EXPECT_EQ(Query("select GetDt from TJCharge"), "2026-12-11");

  TCharge zero(*pool_);
  zero.BarID = "B2";
  zero.Insert(false);
  // A GetDt of 0 is stored as 1899-12-30, the day zero of these date-time values.
  EXPECT_EQ(Query("select GetDt from TJCharge where BarID = 'B2'"), "1899-12-30");
}

TEST_F(ChargeTest, UpdateRewritesOnlyItsOwnRow) {
  AddCharge("B1", "化验", 10, 1);
  AddCharge("B1", "检查", 20, 1);
  auto list = Load("B1");
  ASSERT_EQ(list->Count(), 2);
  TCharge& first = *list->ItemAs<TCharge>(0);  // "1 Desc": the newer row first
  EXPECT_EQ(first.ItemName, "检查");

  auto changed = Full();
  // Update finds its row by ID, so the new values take the loaded row's ID. BarID stays B1 so that
  // the reload sees the row.
  changed->ID = first.ID;
  changed->BarID = "B1";
  ASSERT_EQ(changed->Update(true), 0);

  auto after = Load("B1");
  ASSERT_EQ(after->Count(), 2);
  ExpectSame(*after->ItemAs<TCharge>(0), *changed);
  // The other row keeps its old values.
  EXPECT_EQ(after->ItemAs<TCharge>(1)->ItemName, "化验");
  EXPECT_DOUBLE_EQ(after->ItemAs<TCharge>(1)->Rm, 10);
}

TEST_F(ChargeTest, DeleteRemovesTheRowsOfItsWhereClause) {
  AddCharge("B1", "化验", 10, 1);
  AddCharge("B1", "检查", 20, 1);
  AddCharge("B2", "化验", 30, 1);
  TCharge charge(*pool_);
  // Delete removes what the object's where clause matches, not what its fields say.
  charge.SetWhere("BarID = 'B1' and ItemName = '检查'");
  charge.Delete(true);
  EXPECT_EQ(Count("TJCharge", "BarID = 'B1'"), 1);
  EXPECT_EQ(Count("TJCharge", "BarID = 'B2'"), 1);
}

TEST_F(ChargeTest, LoadListUsesItsOwnWhereWhenGivenNoneAndStopsAtMaxCount) {
  // For i from 1 to 4, odd i goes to B1 (t1, t3) and even i to B2 (t2, t4), each with amount i.
  for (int i = 1; i <= 4; ++i) AddCharge(i % 2 ? "B1" : "B2", "t" + std::to_string(i), i, 1);
  TCharge reader(*pool_);
  reader.SetWhere("BarID = 'B2'");
  TDBObjectList list;
  list.Add(new TCharge(*pool_));  // emptied first
  // An empty condition falls back to the reader's where clause. The placeholder in the list is
  // removed first, and the order "1 Desc" puts t4 before t2.
  reader.LoadList("", list, -1);
  ASSERT_EQ(list.Count(), 2);
  EXPECT_EQ(list.ItemAs<TCharge>(0)->ItemName, "t4");
  EXPECT_EQ(list.ItemAs<TCharge>(1)->ItemName, "t2");

  // "1=1" matches all four rows, and maxCount stops the list at 3.
  reader.LoadList("1=1", list, 3);
  EXPECT_EQ(list.Count(), 3);
  // No matching row still empties the list.
  reader.LoadList("BarID = 'none'", list, -1);
  EXPECT_EQ(list.Count(), 0);
}

TEST_F(ChargeTest, LoadFromDataSetNeedsACurrentRow) {
  TCharge charge(*pool_);
  charge.ItemName = "kept";
  EXPECT_EQ(charge.LoadFromDataSet(nullptr), -1);
  charge.OpenSQL("select * from TJCharge");
  // The table is empty, so there is no current row: the result is -1 and ItemName keeps its value.
  EXPECT_EQ(charge.LoadFromDataSet(charge.GetDataSet()), -1);
  EXPECT_EQ(charge.ItemName, "kept");
}

TEST_F(ChargeTest, FailuresCarryTheirPrefix) {
  TCharge charge(*pool_);
  // A missing table makes every statement below fail.
  charge.SetTableName("NoSuchTable");
  struct Case {
    const char* prefix;
    std::function<void()> run;
  };
  const Case cases[] = {
      {"保存收费信息时出现错误!", [&] { charge.Insert(true); }},
      {"更新收费参数表错误!\r\n", [&] { charge.Update(true); }},
      {"删除收费信息出现异常!\r\n", [&] { charge.Delete(true); }},
      {"装载收费数据出现错误.",
       [&] {
         TCharge reader(*pool_);
         // The row has only an ID column, so reading the other fields fails.
         reader.OpenSQL("select 1 as ID");
         reader.LoadFromDataSet(reader.GetDataSet());
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.prefix);
    const std::string message = ErrorOf(c.run);
    // rfind at position 0 returning 0 means the message starts with the prefix.
    EXPECT_EQ(message.rfind(c.prefix, 0), 0u) << message;
    // The failure's own text must follow the prefix, not replace it.
    EXPECT_GT(message.size(), std::string(c.prefix).size()) << "the cause follows";
  }
}

TEST_F(ChargeTest, AssignCopiesTheColumnsButNotTheSqlParts) {
  auto source = Full();
  source->ID = 7;
  source->SetTableName("Elsewhere");
  TCharge target(*pool_);
  target.Assign(*source);
  EXPECT_EQ(target.ID, 7);
  ExpectSame(target, *source);
  // SQL parts such as the table name are not copied.
  EXPECT_EQ(target.GetTableName(), "TJCharge");

  TBaseItem item(*pool_);
  target.Assign(item);
  // Assigning from another class leaves every column as it was.
  EXPECT_EQ(target.ID, 7) << "another class changes nothing";
}

struct Priced {
  std::string type;
  double amount;
};

struct CollectCase {
  const char* name;
  const char* selection;
  std::vector<Priced> charges;
  const char* missing;
};

// Same type: 30 + 12.5 = 42.5. 000008 chosen twice counts once, and "Lab" and "lab" stay separate
// types. 000010 has no type of its own, so its members 000001 and 000003 give 化验 70. Unpriced
// items are named in the order met, each followed by a comma. The check set walks 000012 (000010,
// 000004, 000007), then 000005 and 000006, which gives "视力,听力,". A priced combined item covers its
// members: 000011 (80) pays for 000003, so 000010 adds only 000001 (30), making 110.
TEST_F(ChargeTest, CollectChargesSumsPricesPerChargeType) {
  const CollectCase cases[] = {
      {"same type", "000001;000002;", {{"化验", 42.5}}, ""},
      {"types differing in case", "000008;000009;000008;", {{"Lab", 100}, {"lab", 150}}, ""},
      {"combined item with a type of its own", "000011;", {{"化验", 80}}, ""},
      {"combined item priced through its members",
       "000010;000004;",
       {{"化验", 70}, {"检查", 25}},
       ""},
      {"single item without a type", "000006;000001;000007;", {{"化验", 30}}, "听力,视力,"},
      {"check set", "000020;", {{"化验", 70}, {"检查", 25}, {"放射", 60}}, "视力,听力,"},
      {"nothing priced", "", {}, ""},
      // Each distinct item once, as it gets one result row.
      {"a check set holding a chosen item",
       "000020;000004;",
       {{"化验", 70}, {"检查", 25}, {"放射", 60}},
       "视力,听力,"},
      {"a combined item chosen and inside another", "000010;000012;", {{"化验", 70}, {"检查", 25}},
       "视力,"},
      {"an item inside a priced combined item is paid for by it",
       "000010;000011;",
       {{"化验", 110}},
       ""},
      {"the same, the priced combined item first", "000011;000003;000010;", {{"化验", 110}}, ""},
  };
  for (const CollectCase& c : cases) {
    SCOPED_TRACE(c.name);
    auto selection = Selection(c.selection);
    std::vector<TItemCharge> charges;
    std::string missing;
    CollectCharges(*selection, charges, missing);
    ASSERT_EQ(charges.size(), c.charges.size());
    for (size_t i = 0; i < charges.size(); ++i) {
      EXPECT_EQ(charges[i].ChargeType, c.charges[i].type);
      EXPECT_DOUBLE_EQ(charges[i].Amount, c.charges[i].amount);
    }
    EXPECT_EQ(missing, c.missing);
  }
}

TEST_F(ChargeTest, CollectChargesAddsToWhatTheListHolds) {
  // The existing 检查 5 plus 000004's 25 gives 30. 听力 is appended after the existing "x,".
  std::vector<TItemCharge> charges{TItemCharge("检查")};
  charges[0].Add(5);
  std::string missing = "x,";
  CollectCharges(*Selection("000004;000006;"), charges, missing);
  ASSERT_EQ(charges.size(), 1u);
  EXPECT_DOUBLE_EQ(charges[0].Amount, 30);
  EXPECT_EQ(missing, "x,听力,");
}

// a and b hold each other. Collection still ends, and counts only 000001's 30.
TEST_F(ChargeTest, CollectChargesEndsOnAHandMadeLoop) {
  auto a = std::make_unique<TItem>(*pool_);
  auto b = std::make_unique<TItem>(*pool_);
  a->ItemType = b->ItemType = 1;
  a->AddMember(b.get());
  b->AddMember(a.get());
  b->AddMember(&Cat("000001"));
  auto selection = Selection("");
  selection->AddMember(a.get());
  std::vector<TItemCharge> charges;
  std::string missing;
  CollectCharges(*selection, charges, missing);
  ASSERT_EQ(charges.size(), 1u);
  EXPECT_DOUBLE_EQ(charges[0].Amount, 30);
}

TEST_F(ChargeTest, ReCheckChargesOneRowPerTypeAndWarnAboutItemsWithoutOne) {
  auto selection = Selection("000020;000008;");
  TCollectedNotices notices;
  TDBObjectList charges;
  // Warnings and rows are collected into notices and charges for bar code R0001, examination 1.
  MakeReCheckCharges(*selection, "R0001", 1, notices, charges);

  ASSERT_EQ(notices.warnings.size(), 1u);
  // One warning names all unpriced items inside brackets, separated by commas, with no trailing
  // comma.
  EXPECT_EQ(notices.warnings[0],
            "因为项目[视力,听力]对应收费类型还没有确定导致收费信息不准确，要生成准确的收费信息请"
            "先在项目维护模块中维护相应项目的收费类型再进行该操作！");
  // One row per charge type, in the order the types are first met, with ItemName set to the type
  // and Rm set to its sum.
  const std::vector<Priced> expected{{"化验", 70}, {"检查", 25}, {"放射", 60}, {"Lab", 100}};
  ASSERT_EQ(charges.Count(), 4);
  for (int i = 0; i < charges.Count(); ++i) {
    SCOPED_TRACE(i);
    TCharge& c = *charges.ItemAs<TCharge>(i);
    EXPECT_EQ(c.BarID, "R0001");
    EXPECT_EQ(c.TestID, 1);
    EXPECT_EQ(c.ItemName, expected[static_cast<size_t>(i)].type);
    EXPECT_DOUBLE_EQ(c.Rm, expected[static_cast<size_t>(i)].amount);
    EXPECT_DOUBLE_EQ(c.Om, c.Rm);
    EXPECT_DOUBLE_EQ(c.Rebate, 1);
    EXPECT_FALSE(c.BFlag);
    EXPECT_EQ(c.GetDt, 0);
    EXPECT_EQ(c.Memo + c.BillType + c.BillNo + c.DeptNo + c.ItemCode + c.RebateName, "");
    EXPECT_EQ(c.GetTableName(), "TJCharge");
  }
  // The rows are only built in the list; the table stays empty.
  EXPECT_EQ(Count("TJCharge"), 0) << "the rows are made, not stored";
}

TEST_F(ChargeTest, ReCheckChargesWithoutMissingNamesOrPricedItems) {
  // "000001;000011;" is all 化验, so it gives one row and no warning. An empty selection gives
  // neither rows nor a warning.
  for (const char* codes : {"000001;000011;", ""}) {
    SCOPED_TRACE(codes);
    TCollectedNotices notices;
    TDBObjectList charges;
    MakeReCheckCharges(*Selection(codes), "R0001", 2, notices, charges);
    EXPECT_TRUE(notices.warnings.empty());
    EXPECT_EQ(charges.Count(), *codes ? 1 : 0);
  }

  TCollectedNotices notices;
  TDBObjectList charges;
  // An unpriced item alone gives a warning and no rows.
  MakeReCheckCharges(*Selection("000006;"), "R0001", 2, notices, charges);
  ASSERT_EQ(notices.warnings.size(), 1u);
  EXPECT_EQ(notices.warnings[0].rfind("因为项目[听力]对应", 0), 0u);
  EXPECT_EQ(charges.Count(), 0);
}

}  // namespace
}  // namespace korva
