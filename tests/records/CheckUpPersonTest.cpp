// The examinee record against the embedded database: every column in and out, the
// lookups, lists, copies between visits and the failure messages.
#include <gtest/gtest.h>

#include <functional>

#include "ImageSamples.h"
#include "catalogue/Charge.h"
#include "common/Exceptions.h"
#include "records/ChargeProxy.h"
#include "records/CheckResults.h"
#include "records/CheckResultsProxy.h"
#include "records/CheckUpPerson.h"
#include "records/Dict.h"
#include "records/Photo.h"
#include "records/PhotoProxy.h"
#include "support/SchemaDb.h"

namespace korva {
namespace {

// The columns that Insert and Update both write, by type (BarID apart: it is the key).
// clang-format off
#define TEXT_COLUMNS(X)                                                                        \
  X(Name) X(AreaName) X(BatchID) X(CardType) X(Doctor) X(Evaluate) X(NameOfUnits)             \
  X(Nationality) X(NoOfIDCard) X(PassWord) X(Rebate) X(RegisterMan) X(Sex) X(ShortNameOfUnits) \
  X(VerifyCode) X(Status) X(Trade) X(TypeOfUnits) X(TypeOfWork) X(SelItemCodes) X(ArchivesID)  \
  X(DefSetCodes) X(Appraise) X(HazardName) X(CareerName) X(CountrysideFlag) X(ReAppraise)      \
  X(MarrStatus) X(CountryName) X(WorkAge) X(MainDoc) X(SectorID) X(JinJiResult)                \
  X(JinJiYiJian) X(OtherResult) X(OtherResultYiJian) X(Department) X(ContractCode)             \
  X(FirstBarID)
#define INTEGER_COLUMNS(X)                                                                   \
  X(CardYears) X(FormPCount) X(TestID) X(SelItemType) X(ResultFlag) X(pxCardYears)          \
  X(ExportFlag) X(ImportFlag)
#define DATE_COLUMNS(X)                                                                      \
  X(Birthday) X(ChkDt) X(DeployDt) X(RegDate) X(SecDt) X(Term) X(pxDeployDt) X(pxTerm)      \
  X(ExportDate) X(ImportDate) X(WorkDate) X(MainDate)
#define BOOLEAN_COLUMNS(X)                                                                   \
  X(Vocational) X(OccupationalDisease) X(OccupationalJinJi) X(IsReCheck) X(IsOtherResult)   \
  X(IsCheckFlag)
// clang-format on
#define ALL_WRITTEN_COLUMNS(X) TEXT_COLUMNS(X) INTEGER_COLUMNS(X) DATE_COLUMNS(X) BOOLEAN_COLUMNS(X)

// A distinct value for every column; a different `seed` changes every one of them
// (booleans flip). Texts carry a quote and Chinese.
void Fill(TCheckUpPerson& p, int seed) {
  // One counter `i` runs through the integer, date and boolean lists in turn, so a column's number
  // is its position across all three. With 8 integer columns, CardYears gets 1 and ImportFlag 8,
  // Birthday 9, and the first boolean 21. Text columns never touch it.
  int i = 0;
// Each text is the column's name, an apostrophe, the seed and a Chinese suffix, so two columns
// never share a value. Every Insert and Update also has to escape the quote and carry multi-byte
// text intact.
#define FILL_TEXT(c) p.c = std::string(#c) + "'" + std::to_string(seed) + "张三";
// Seed 0 gives 1..8 and seed 1 gives 101..108, so each integer column differs between seeds and
// from every other integer column.
#define FILL_INTEGER(c) p.c = 100 * seed + (++i);
// The seed picks the year and `i` spaces the columns 31 days apart. For seed 0, Birthday (i = 9)
// falls 279 days after 1 Jan 1980.
#define FILL_DATE(c) p.c = EncodeDate(1980 + seed, 1, 1) + 31 * (++i);
// `i` is the same for both seeds, so adding 1 to the seed flips the parity. Vocational (i = 21) is
// false for seed 0 and true for seed 1.
#define FILL_BOOLEAN(c) p.c = (seed + (++i)) % 2 == 0;
  // The order of these four expansions fixes the `i` each column receives; reordering them changes
  // every integer, date and boolean value.
  TEXT_COLUMNS(FILL_TEXT)
  INTEGER_COLUMNS(FILL_INTEGER)
  DATE_COLUMNS(FILL_DATE)
  BOOLEAN_COLUMNS(FILL_BOOLEAN)
}

// Compares only the columns Insert and Update write, plus the key. The read-only CardPrintedFlag,
// XId and XIdDate are checked by the tests themselves.
void ExpectWrittenColumnsEqual(const TCheckUpPerson& expected, const TCheckUpPerson& actual) {
// The column name is streamed into the failure message, so a mismatch names its column.
#define EXPECT_COLUMN(c) EXPECT_EQ(expected.c, actual.c) << #c;
  ALL_WRITTEN_COLUMNS(EXPECT_COLUMN)
  EXPECT_EQ(expected.BarID, actual.BarID);
}

class CheckUpPersonTest : public test::SchemaDbTest {
 protected:
  // A visit row written outside the library.
  void AddVisit(const std::string& barID, const std::string& name = "",
                const std::string& firstBarID = "", int testID = 0) {
    // Only these four columns are set; every other column takes the database default, and name and
    // firstBarID are stored as empty strings, not NULL. The values go into the SQL as given, so a
    // caller writes an apostrophe doubled, as the Exists test does.
    Exec("insert into TJPersonRecs (BarID, Name, FirstBarID, TestID) values ('" + barID + "', '" +
         name + "', '" + firstBarID + "', " + std::to_string(testID) + ")");
  }
  std::string Column(const std::string& column, const std::string& barID) {
    // The bar code is spliced in unescaped, which is why lookups of the key P'001 pass "P''001".
    return Query("select " + column + " from TJPersonRecs where BarID = '" + barID + "'");
  }
};

TEST_F(CheckUpPersonTest, NewRecordDefaults) {
  TCheckUpPerson p(*pool_);
  EXPECT_EQ(p.GetTableName(), "TJPersonRecs");
  // A new record reads every column of the table, with no filter and descending on the first
  // column.
  EXPECT_EQ(p.GetFields(), "*");
  EXPECT_EQ(p.GetWhere(), "1=1");
  EXPECT_EQ(p.GetOrderBy(), "1 Desc");
  EXPECT_EQ(p.BarID, "");
  EXPECT_EQ(p.TestID, 0);
  EXPECT_EQ(p.Birthday, 0.0);
  EXPECT_FALSE(p.IsReCheck);
  // Only the table name changes to the view; fields, condition and order stay.
  p.UseBaseView();
  EXPECT_EQ(p.GetTableName(), "TJPersonBaseView");
}

TEST_F(CheckUpPersonTest, InsertThenFindRoundTripsEveryColumn) {
  TCheckUpPerson p(*pool_);
  Fill(p, 0);
  p.BarID = "P'001";
  // Set to show that Insert leaves this column out: after Find it reads back false.
  p.CardPrintedFlag = true;  // not written by Insert
  // Insert returns 0 on success.
  EXPECT_EQ(p.Insert(true), 0);

  // As stored: dates as yyyy-mm-dd, booleans as 0 or 1, quotes kept.
  EXPECT_EQ(Column("Birthday", "P''001"), FormatDate(p.Birthday));
  // Booleans are stored as the text 0 or 1.
  EXPECT_EQ(Column("Vocational", "P''001"), p.Vocational ? "1" : "0");
  EXPECT_EQ(Column("IsReCheck", "P''001"), p.IsReCheck ? "1" : "0");
  EXPECT_EQ(Column("Name", "P''001"), "Name'0张三");

  // The table and the base view must give back the same written columns.
  for (bool view : {false, true}) {
    SCOPED_TRACE(view ? "view" : "table");
    TCheckUpPerson q(*pool_);
    if (view) q.UseBaseView();
    q.BarID = "P'001";
    ASSERT_EQ(q.Find(), 0);
    ExpectWrittenColumnsEqual(p, q);
    EXPECT_FALSE(q.CardPrintedFlag);  // the database's default
    EXPECT_EQ(q.XId, "");
    EXPECT_EQ(q.XIdDate, 0.0);
  }
}

TEST_F(CheckUpPersonTest, UpdateRewritesEveryColumn) {
  TCheckUpPerson p(*pool_);
  Fill(p, 0);
  p.BarID = "B1";
  p.Insert(true);
  // A second row shows that Update touches only the row of its own BarID.
  AddVisit("B2", "other");

  // Seed 1 changes every written column, so a column Update skipped would fail the comparison
  // below.
  Fill(p, 1);
  // Unlike Insert, Update writes CardPrintedFlag, as the check on q shows.
  p.CardPrintedFlag = true;
  EXPECT_EQ(p.Update(true), 0);

  TCheckUpPerson q(*pool_);
  q.BarID = "B1";
  ASSERT_EQ(q.Find(), 0);
  ExpectWrittenColumnsEqual(p, q);
  EXPECT_TRUE(q.CardPrintedFlag);
  EXPECT_EQ(Column("Name", "B2"), "other");
  // Update added no row.
  EXPECT_EQ(Count("TJPersonRecs"), 2);
}

TEST_F(CheckUpPersonTest, ReadOnlyColumnsAreRead) {
  // These columns are written by raw SQL because the record never writes XId or XIdDate.
  Exec(
      "insert into TJPersonRecs (BarID, XId, XIdDate, CardPrintedFlag) "
      "values ('B1', 'X-7', '2023-07-08', 1)");
  TCheckUpPerson p(*pool_);
  p.BarID = "B1";
  ASSERT_EQ(p.Find(), 0);
  EXPECT_EQ(p.XId, "X-7");
  EXPECT_EQ(p.XIdDate, EncodeDate(2023, 7, 8));
  EXPECT_TRUE(p.CardPrintedFlag);
}

TEST_F(CheckUpPersonTest, UnsetDatesAndFlagsAreWrittenAsZero) {
  TCheckUpPerson p(*pool_);
  p.BarID = "B1";
  // 15:45 is dropped: the stored text and the value read back are the bare date.
  p.RegDate = EncodeDateTime({2024, 5, 6, 15, 45, 0, 0});  // only the date is written
  p.Insert(true);
  // An unset date, 0.0, is stored as 1899-12-30, and Find turns that back into 0.0.
  EXPECT_EQ(Column("Birthday", "B1"), "1899-12-30");
  EXPECT_EQ(Column("MainDate", "B1"), "1899-12-30");
  EXPECT_EQ(Column("RegDate", "B1"), "2024-05-06");
  EXPECT_EQ(Column("IsCheckFlag", "B1"), "0");
  EXPECT_EQ(Column("CardYears", "B1"), "0");

  TCheckUpPerson q(*pool_);
  q.BarID = "B1";
  ASSERT_EQ(q.Find(), 0);
  EXPECT_EQ(q.Birthday, 0.0);
  EXPECT_EQ(q.RegDate, EncodeDate(2024, 5, 6));
}

TEST_F(CheckUpPersonTest, FindWithoutRowKeepsTheRecord) {
  TCheckUpPerson p(*pool_);
  p.Name = "保留";
  p.TestID = 3;
  // A failed Find returns -1 and leaves every field as it was, whether BarID is empty or simply
  // has no row.
  EXPECT_EQ(p.Find(), -1);  // BarID = ''
  EXPECT_EQ(p.Name, "保留");
  EXPECT_EQ(p.TestID, 3);

  p.BarID = "NONE";
  EXPECT_EQ(p.Find(), -1);
  EXPECT_EQ(p.BarID, "NONE");
}

TEST_F(CheckUpPersonTest, FindByWhereLoadsTheFirstRow) {
  AddVisit("B1", "甲");
  AddVisit("B2", "乙");
  TCheckUpPerson p(*pool_);
  // FindByWhere loads the first matching row, replacing the whole record.
  EXPECT_EQ(p.FindByWhere("Name = '乙'"), 0);
  EXPECT_EQ(p.BarID, "B2");
  EXPECT_EQ(p.FindByWhere("Name = 'none'"), -1);
  EXPECT_EQ(p.BarID, "B2");
  // An empty or blank condition is refused with -1 without querying, and the last loaded record
  // stays.
  for (const char* blank : {"", "  "}) EXPECT_EQ(p.FindByWhere(blank), -1);
  EXPECT_EQ(p.BarID, "B2");
}

TEST_F(CheckUpPersonTest, FindBySampleIDLoadsTheSamplesVisit) {
  AddVisit("B1", "甲");
  AddVisit("B2", "乙");
  // The samples are inserted in reverse order, so a lookup that took the first sample row instead
  // of matching SampleID would load B1.
  Exec(
      "insert into TJSamples (BarID, SampleID, SampleTypeID) values ('B2', 'S-9', 1), "
      "('B1', 'S-1', 1)");
  for (bool view : {false, true}) {
    SCOPED_TRACE(view ? "view" : "table");
    TCheckUpPerson p(*pool_);
    if (view) p.UseBaseView();
    EXPECT_EQ(p.FindBySampleID("S-9"), 0);
    EXPECT_EQ(p.BarID, "B2");
    EXPECT_EQ(p.Name, "乙");
    // An apostrophe in the sample id neither throws nor matches; the record stays on B2.
    EXPECT_EQ(p.FindBySampleID("S'none"), -1);
    EXPECT_EQ(p.BarID, "B2");
  }
}

TEST_F(CheckUpPersonTest, ExistsTellsWhetherTheBarCodeHasARow) {
  AddVisit("B1");
  AddVisit("O''Neil");
  TCheckUpPerson p(*pool_);
  struct Case {
    const char* barID;
    int expected;
  };
  // Exists answers 0 or -1, not a boolean. O'Neil is passed with a single quote yet finds the row
  // stored with a doubled one, so Exists escapes the bar code itself.
  for (const Case& c : {Case{"B1", 0}, Case{"O'Neil", 0}, Case{"B2", -1}, Case{"", -1}}) {
    SCOPED_TRACE(c.barID);
    EXPECT_EQ(p.Exists(c.barID), c.expected);
  }
}

TEST_F(CheckUpPersonTest, LoadListStopsAfterMaxCount) {
  for (const char* b : {"B1", "B2", "B3", "B4", "B5"}) AddVisit(b, std::string("n") + b);
  TCheckUpPerson reader(*pool_);
  TDBObjectList list;

  // Returns -1 when it stopped at maxCount with rows left unread. With 5 rows and maxCount 2, it
  // loads 2 and returns -1.
  EXPECT_EQ(reader.LoadList("1=1", list, 2), -1);
  ASSERT_EQ(list.Count(), 2);
  // The default order "1 Desc" sorts descending on the first column, so B5 comes first.
  EXPECT_EQ(list.ItemAs<TCheckUpPerson>(0)->BarID, "B5");  // order "1 Desc"
  EXPECT_EQ(list.ItemAs<TCheckUpPerson>(1)->BarID, "B4");

  // maxCount -1 means no limit.
  EXPECT_EQ(reader.LoadList("1=1", list, -1), 0);
  ASSERT_EQ(list.Count(), 5);  // emptied first
  const auto* last = list.ItemAs<TCheckUpPerson>(4);
  EXPECT_EQ(last->BarID, "B1");
  EXPECT_EQ(last->Name, "nB1");
  // Each loaded record's photo and result holders are keyed to its own BarID.
  EXPECT_EQ(last->PhotoHolder().BarID, "B1");
  EXPECT_EQ(last->ResultHolder().BarID, "B1");

  struct Case {
    const char* condition;
    int maxCount, result, count;
  };
  // 5 rows with maxCount 5 return 0, since nothing is left over. maxCount 0 stops before the first
  // row, so -1 with an empty list. A condition that matches nothing returns 0, not -1.
  for (const Case& c : {Case{"1=1", 5, 0, 5}, Case{"1=1", 0, -1, 0},
                        Case{"BarID in ('B2', 'B3')", 2, 0, 2}, Case{"Name = 'none'", 1, 0, 0}}) {
    SCOPED_TRACE(c.condition + std::string(" / ") + std::to_string(c.maxCount));
    EXPECT_EQ(reader.LoadList(c.condition, list, c.maxCount), c.result);
    EXPECT_EQ(list.Count(), c.count);
  }
}

TEST_F(CheckUpPersonTest, LoadListFollowsTheOrder) {
  AddVisit("B1", "", "", 2);
  AddVisit("B2", "", "", 1);
  TCheckUpPerson reader(*pool_);
  // SetOrderBy replaces "1 Desc". Ascending TestID puts B2 (1) before B1 (2).
  reader.SetOrderBy("TestID");
  TDBObjectList list;
  ASSERT_EQ(reader.LoadList("1=1", list, -1), 0);
  ASSERT_EQ(list.Count(), 2);
  EXPECT_EQ(list.ItemAs<TCheckUpPerson>(0)->BarID, "B2");
}

TEST_F(CheckUpPersonTest, LoadFromDataSetWithoutRowChangesNothing) {
  AddVisit("B1", "甲");
  TCheckUpPerson p(*pool_);
  p.Name = "保留";
  // A null data set, an empty one and one past its last row all give -1, and the record keeps its
  // fields.
  EXPECT_EQ(p.LoadFromDataSet(nullptr), -1);
  TDataSet* ds = p.Operator().OpenSQL("select * from TJPersonRecs where 1=0");
  EXPECT_EQ(p.LoadFromDataSet(ds), -1);
  ds = p.Operator().OpenSQL("select * from TJPersonRecs");
  // The data set is now at its end, so there is no current row to read.
  ds->Next();  // past the only row
  EXPECT_EQ(p.LoadFromDataSet(ds), -1);
  EXPECT_EQ(p.Name, "保留");
}

TEST_F(CheckUpPersonTest, CloseDataSetEmptiesBarIDAndName) {
  AddVisit("B1", "甲", "F1", 1);
  TCheckUpPerson p(*pool_);
  p.BarID = "B1";
  ASSERT_EQ(p.Find(), 0);
  // CloseDataSet drops the data set and clears only BarID and Name; the other fields stay loaded.
  p.CloseDataSet();
  EXPECT_EQ(p.GetDataSet(), nullptr);
  EXPECT_EQ(p.BarID, "");
  EXPECT_EQ(p.Name, "");
  EXPECT_EQ(p.FirstBarID, "F1");
  EXPECT_EQ(p.TestID, 1);
}

TEST_F(CheckUpPersonTest, AssignMakesANewVisitFromTheFirst) {
  TCheckUpPerson first(*pool_);
  Fill(first, 0);
  first.BarID = "F1";
  first.SelItemCodes = "A|B|";
  first.CardPrintedFlag = true;
  first.Insert(true);
  // XId is set by raw SQL because Insert does not write it; the source must still carry it into
  // the target.
  Exec("update TJPersonRecs set XId = 'X1' where BarID = 'F1'");

  TCheckUpPerson source(*pool_);
  // The source reads through the view, which shows that Assign does not copy the table name.
  source.UseBaseView();
  source.BarID = "F1";
  ASSERT_EQ(source.Find(), 0);

  TCheckUpPerson target(*pool_);
  // `before` is filled with the same seed, so it holds the values the kept columns must still
  // have.
  Fill(target, 1);  // its own conclusion, which the copy must not overwrite
  TCheckUpPerson before(*pool_);
  Fill(before, 1);
  target.Assign(source);

  // Kept: the conclusion of the visit, its item set and its contract.
#define EXPECT_KEPT(c) EXPECT_EQ(target.c, before.c) << #c
  EXPECT_KEPT(DefSetCodes);
  EXPECT_KEPT(JinJiResult);
  EXPECT_KEPT(JinJiYiJian);
  EXPECT_KEPT(OtherResult);
  EXPECT_KEPT(OtherResultYiJian);
  EXPECT_KEPT(OccupationalDisease);
  EXPECT_KEPT(OccupationalJinJi);
  EXPECT_KEPT(IsReCheck);
  EXPECT_KEPT(IsOtherResult);
  EXPECT_KEPT(IsCheckFlag);
  EXPECT_KEPT(ContractCode);
  // Copied: everything else, SelItemCodes without "|".
#define EXPECT_COPIED(c) EXPECT_EQ(target.c, source.c) << #c
  EXPECT_COPIED(BarID);
  EXPECT_COPIED(Name);
  EXPECT_COPIED(Birthday);
  EXPECT_COPIED(TestID);
  EXPECT_COPIED(HazardName);
  EXPECT_COPIED(CareerName);
  EXPECT_COPIED(Vocational);
  EXPECT_COPIED(FirstBarID);
  EXPECT_COPIED(Department);
  EXPECT_COPIED(WorkDate);
  EXPECT_COPIED(CardPrintedFlag);
  EXPECT_COPIED(XId);
  EXPECT_COPIED(MainDate);
  EXPECT_COPIED(pxCardYears);
  EXPECT_COPIED(Rebate);
  EXPECT_COPIED(ShortNameOfUnits);
  // Every "|" is removed: "A|B|" becomes "AB".
  EXPECT_EQ(target.SelItemCodes, "AB");
  EXPECT_EQ(target.XId, "X1");

  // The SQL parts stay the target's: the new visit goes to the table, not the view.
  EXPECT_EQ(target.GetTableName(), "TJPersonRecs");
  // A re-check visit gets its own bar code, points to the first visit through FirstBarID, and is
  // numbered by TestID.
  target.BarID = "R1";
  target.FirstBarID = "F1";
  target.TestID = 1;
  EXPECT_EQ(target.Insert(true), 0);
  EXPECT_EQ(Count("TJPersonRecs", "FirstBarID = 'F1' and TestID = 1"), 1);
  // The stored ContractCode is the target's own, not the first visit's.
  EXPECT_EQ(Column("ContractCode", "R1"), before.ContractCode);
}

TEST_F(CheckUpPersonTest, AssignTakesEveryOtherColumn) {
  TCheckUpPerson source(*pool_);
  Fill(source, 0);
  source.BarID = "S1";
  // "||" becomes "", so every separator is dropped, not only a trailing one.
  source.SelItemCodes = "||";
  TCheckUpPerson target(*pool_);
  Fill(target, 1);
  target.Assign(source);
  EXPECT_EQ(target.SelItemCodes, "");
  // Restored so that the stripped value does not fail the comparison below.
  target.SelItemCodes = source.SelItemCodes;
  // Put the kept columns to the source's values; then all must agree.
  target.DefSetCodes = source.DefSetCodes;
  target.JinJiResult = source.JinJiResult;
  target.JinJiYiJian = source.JinJiYiJian;
  target.OtherResult = source.OtherResult;
  target.OtherResultYiJian = source.OtherResultYiJian;
  target.OccupationalDisease = source.OccupationalDisease;
  target.OccupationalJinJi = source.OccupationalJinJi;
  target.IsReCheck = source.IsReCheck;
  target.IsOtherResult = source.IsOtherResult;
  target.IsCheckFlag = source.IsCheckFlag;
  target.ContractCode = source.ContractCode;
  // Once the kept columns match, every written column and BarID agree, so Assign copies all the
  // rest.
  ExpectWrittenColumnsEqual(source, target);
}

TEST_F(CheckUpPersonTest, AssignFromAnotherClassChangesNothing) {
  TDict entry(*pool_);
  entry.DictID = "0601";
  entry.SetTableName("TJDict");
  TCheckUpPerson target(*pool_);
  Fill(target, 1);
  target.BarID = "T1";
  // Assign from an object that is not a TCheckUpPerson leaves every column and the table name
  // untouched.
  target.Assign(entry);
  TCheckUpPerson expected(*pool_);
  Fill(expected, 1);
  expected.BarID = "T1";
  ExpectWrittenColumnsEqual(expected, target);
  EXPECT_EQ(target.GetTableName(), "TJPersonRecs");
}

TEST_F(CheckUpPersonTest, SaveUpdatesAnExistingRowAndInsertsANewOne) {
  AddVisit("B1", "旧");
  TCheckUpPerson p(*pool_);
  p.BarID = "B1";
  p.Name = "新";
  p.CardPrintedFlag = true;
  // A BarID that already has a row is updated, and the update path also writes CardPrintedFlag.
  EXPECT_EQ(p.Save(), 0);
  EXPECT_EQ(Column("Name", "B1"), "新");
  EXPECT_EQ(Column("CardPrintedFlag", "B1"), "1");

  p.BarID = "B2";
  // A BarID with no row is inserted, and the insert path leaves the read-only columns to the
  // database.
  EXPECT_EQ(p.Save(), 0);
  EXPECT_EQ(Count("TJPersonRecs"), 2);
  EXPECT_EQ(Column("CardPrintedFlag", "B2"), "0");  // left to the default
  EXPECT_EQ(Column("XId", "B2"), "");
  // XIdDate stays NULL, not the 1899-12-30 written for unset dates.
  EXPECT_EQ(Column("case when XIdDate is null then 1 else 0 end", "B2"), "1");
}

TEST_F(CheckUpPersonTest, SaveAllWritesTheVisitThenItsResults) {
  TCheckUpPerson p(*pool_);
  p.BarID = "R1";
  p.TestID = 1;
  TDBObjectList results;
  for (const char* code : {"000101", "000102"}) {
    auto* r = new TCheckResults(*pool_);
    r->BarID = "R1";
    r->ItemCode = code;
    r->TestID = 1;
    results.Add(r);
  }
  p.SetResults(results);
  results.Clear();  // the holder keeps copies
  TDBObjectList charges;
  auto* charge = new TCharge(*pool_);
  charge->BarID = "R1";
  charge->ItemName = "血常规";
  charges.Add(charge);
  p.SetCharges(charges);
  ASSERT_EQ(p.ChargeHolder().Charges.Count(), 1);
  // SetCharges also copies: the holder's item is a different object from the one passed in.
  EXPECT_NE(p.ChargeHolder().Charges.Items(0), charge);

  // SaveAll writes the visit and its results only.
  EXPECT_EQ(p.SaveAll(), 0);
  EXPECT_EQ(Count("TJPersonRecs", "BarID = 'R1' and TestID = 1"), 1);
  EXPECT_EQ(Count("TJCheckResults", "BarID = 'R1' and TestID = 1"), 2);
  EXPECT_EQ(Count("TJCharge"), 0);  // neither charges ...
  EXPECT_EQ(Count("TJPhoto"), 0);   // ... nor the photo
}

TEST_F(CheckUpPersonTest, UpdateFieldsSetsTheListedVisits) {
  for (const char* b : {"B1", "B2", "B3"}) AddVisit(b);
  TCheckUpPerson p(*pool_);
  // The second argument is a parenthesised list of quoted bar codes; only those rows get the SET
  // clause.
  EXPECT_EQ(p.UpdateFields("IsCheckFlag = 1", "('B1', 'B3')"), 0);
  EXPECT_EQ(Count("TJPersonRecs", "IsCheckFlag = 1"), 2);
  EXPECT_EQ(Column("IsCheckFlag", "B2"), "0");
}

TEST_F(CheckUpPersonTest, DeleteUsesTheWhereClauseAndRefusesAllRows) {
  for (const char* b : {"B1", "B2", "B3"}) AddVisit(b);
  TCheckUpPerson p(*pool_);
  p.BarID = "B3";  // not what Delete goes by
  // A condition of "1=1", even with blanks around it, or an empty one counts as every row: Delete
  // returns -1 and removes nothing.
  for (const char* everything : {"1=1", " 1=1 ", ""}) {
    p.SetWhere(everything);
    EXPECT_EQ(p.Delete(true), -1);
  }
  EXPECT_EQ(Count("TJPersonRecs"), 3);

  p.SetWhere("BarID = 'B1'");
  // Delete goes by the where clause, not by BarID: B1 goes and B3 stays.
  EXPECT_EQ(p.Delete(true), 0);
  EXPECT_EQ(Count("TJPersonRecs"), 2);
  EXPECT_EQ(Count("TJPersonRecs", "BarID = 'B1'"), 0);
}

TEST_F(CheckUpPersonTest, FailedDeleteKeepsTheEnginesMessage) {
  TCheckUpPerson p(*pool_);
  p.SetWhere("NoSuchColumn = 1");
  try {
    p.Delete(true);
    FAIL() << "no error";
  } catch (const ETJDBException&) {
    FAIL() << "an engine error was replaced";
  } catch (const EDatabaseError& e) {
    // The engine's text names the unknown column.
    EXPECT_NE(std::string(e.what()).find("NoSuchColumn"), std::string::npos) << e.what();
  }
}

// `action` fails; its message must be `prefix` followed by the cause.
void ExpectPrefixed(const std::function<void()>& action, const std::string& prefix) {
  try {
    action();
    ADD_FAILURE() << "no error";
  } catch (const Exception& e) {
    const std::string m = e.Message();
    // The prefix is compared byte for byte, as UTF-8, from the start of the message.
    EXPECT_EQ(m.substr(0, prefix.size()), prefix) << m;
    // Something must follow the prefix: the cause is appended after it.
    EXPECT_GT(m.size(), prefix.size()) << "the cause is missing";
  }
}

TEST_F(CheckUpPersonTest, FailedWritesArePrefixed) {
  AddVisit("B1");
  TCheckUpPerson p(*pool_);
  p.BarID = "B1";  // already has a row
  // B1 already has a row, so the insert fails on the duplicate key.
  ExpectPrefixed([&] { p.Insert(true); }, "保存体检人员信息时出现错误!");

  // An embedded view cannot be updated; PostgreSQL's, like SQL Server's, can.
  if (OnPostgres()) return;
  p.UseBaseView();
  ExpectPrefixed([&] { p.Update(true); }, "更新体检人员数据表时出现错误!");
}

TEST_F(CheckUpPersonTest, RowsThatCannotBeReadArePrefixedAndKeptAsLastError) {
  // A table the query runs on but whose rows lack the record's columns.
  Exec(
      "create table TJPersonLite (BarID varchar(30), Name varchar(50));"
      "insert into TJPersonLite values ('B1', '甲')");
  // FindBySampleID also needs a sample row to reach the lite table's B1.
  Exec("insert into TJSamples (BarID, SampleID, SampleTypeID) values ('B1', 'S1', 1)");
  const std::string prefix = "查找体检人员信息出现错误！";
  struct Case {
    const char* name;
    std::function<int(TCheckUpPerson&)> lookup;
  };
  const Case cases[] = {
      {"Find", [](TCheckUpPerson& p) { return p.Find(); }},
      {"FindByWhere", [](TCheckUpPerson& p) { return p.FindByWhere("Name = '甲'"); }},
      {"FindBySampleID", [](TCheckUpPerson& p) { return p.FindBySampleID("S1"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TCheckUpPerson p(*pool_);
    p.SetTableName("TJPersonLite");
    p.BarID = "B1";
    p.Name = "保留";
    try {
      c.lookup(p);
      ADD_FAILURE() << "no error";
    } catch (const Exception& e) {
      const std::string m = e.Message();
      EXPECT_EQ(m.substr(0, prefix.size()), prefix) << m;
      // The message is the prefix followed by GetLastError, which names the missing AreaName
      // column.
      EXPECT_EQ(p.GetLastError(), m.substr(prefix.size()));
      EXPECT_NE(p.GetLastError().find("AreaName"), std::string::npos) << p.GetLastError();
    }
    // The failed read leaves the record as it was, even though the row was found.
    EXPECT_EQ(p.Name, "保留");  // nothing half-loaded
  }
}

TEST_F(CheckUpPersonTest, FailedQueriesAreNotPrefixed) {
  TCheckUpPerson p(*pool_);
  p.SetTableName("TJNoSuchTable");
  // Here the query itself fails on the missing table. That error comes through without the
  // read-error prefix and names the table.
  for (const std::function<void()>& lookup : std::initializer_list<std::function<void()>>{
           [&] { p.Find(); }, [&] { p.FindByWhere("1=1"); }, [&] { p.FindBySampleID("S1"); },
           [&] { p.Exists("B1"); }}) {
    try {
      lookup();
      ADD_FAILURE() << "no error";
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message().find("查找体检人员信息出现错误！"), std::string::npos) << e.Message();
      EXPECT_NE(e.Message().find("TJNoSuchTable"), std::string::npos) << e.Message();
    }
  }
}

class CheckUpPersonPhotoTest : public CheckUpPersonTest {
 protected:
  void StorePhoto(const std::string& barID, int width) {
    TPhoto photo(*pool_);
    photo.BarID = barID;
    // The width tells the two stored photos apart: 30 belongs to F1 and 20 to R2.
    photo.SetImage(test::Gradient(width, 10));
    photo.Insert(true);
  }
};

TEST_F(CheckUpPersonPhotoTest, ReCheckVisitFallsBackToTheFirstVisitsPhoto) {
  AddVisit("F1");
  AddVisit("R1", "", "F1", 1);
  AddVisit("R2", "", "F1", 2);
  AddVisit("F2");
  StorePhoto("F1", 30);
  StorePhoto("R2", 20);
  struct Case {
    const char* barID;
    int width;  // 0: empty photo
  };
  // R1 has no photo of its own and gets its first visit's (30). R2 uses its own (20). F2 has none
  // and no first visit, so it gets an empty photo, not null.
  for (const Case& c : {Case{"R1", 30}, Case{"R2", 20}, Case{"F1", 30}, Case{"F2", 0}}) {
    SCOPED_TRACE(c.barID);
    TCheckUpPerson p(*pool_);
    p.BarID = c.barID;
    ASSERT_EQ(p.Find(), 0);
    TPhoto* photo = p.GetPhoto();
    ASSERT_NE(photo, nullptr);
    EXPECT_EQ(photo->IsEmpty(), c.width == 0);
    EXPECT_EQ(photo->Image().Width(), c.width);
    EXPECT_EQ(p.GetPhoto(), photo);  // owned by the holder
  }
}

}  // namespace
}  // namespace korva
