// Check results and their descriptions against the embedded database.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "common/DateTime.h"
#include "common/Exceptions.h"
#include "persist/DBObjectList.h"
#include "records/CheckResults.h"
#include "records/CheckResultsDesc.h"
#include "support/SchemaDb.h"

namespace korva {
namespace {

// Fixture that seeds four catalogue items and two examinees, then replaces the examinee view so
// that every name read through it carries a "view:" prefix; a test can then tell whether a read
// joined the table or the view.
class CheckResultsTest : public test::SchemaDbTest {
 protected:
  void SetUp() override {
    SchemaDbTest::SetUp();
    // On an engine without a server the base marks the test skipped, and nothing is seeded.
    if (IsSkipped()) return;  // no server for this engine
    // Catalogue: display order runs against the code order; 000900 has no
    // examination step.
    Exec(
        "INSERT INTO TJItem (ItemID, ItemCode, ItemName, CateId, CateName, ItemType, DispOrder, "
        "IsHaveExamProcess, LowerLimit, UpLimit, SampleTypeID, ItemsString) VALUES "
        "(1, '000101', 'Height', 7, 'General', 0, 30, 1, '150', '190', 2, ''),"
        "(2, '000102', 'Weight', 7, 'General', 0, 20, 1, '40', '90', 2, ''),"
        "(3, '000103', 'Blood', 8, 'Lab', 1, 10, 1, '', '', 3, '000101;000102;'),"
        "(4, '000900', 'Archive', 9, 'Office', 0, 5, 0, '', '', 0, '');"
        "INSERT INTO TJPersonRecs (BarID, Name) VALUES ('B1', 'Zhang'), ('B2', 'Li');");
    // Lets a test see which examinee source a read joined.
    Exec(
        "DROP VIEW TJPersonBaseView;"
        "CREATE VIEW TJPersonBaseView AS SELECT BarID, 'view:' || Name AS Name FROM "
        "TJPersonRecs;");
  }

  // The keys are pasted into the SQL unquoted, so callers pass only keys without single quotes;
  // the value "v-" plus the item code lets a test tell which row it read back.
  void AddResult(const std::string& barID, const std::string& itemCode, int testID = 0) {
    Exec("INSERT INTO TJCheckResults (BarID, ItemCode, TestID, ResultValue) VALUES ('" + barID +
         "', '" + itemCode + "', " + std::to_string(testID) + ", 'v-" + itemCode + "');");
  }

  // Each result is bound to the fixture's connection pool, which every read and write below goes
  // through.
  std::unique_ptr<TCheckResults> NewResult() { return std::make_unique<TCheckResults>(*pool_); }

  // A result with every written column set, values holding single quotes.
  static void Fill(TCheckResults& r) {
    r.BarID = "B'1";
    r.ItemCode = "000101";
    r.TestID = 1;
    r.ChkDoc = "O'Neil";
    // The stored form of this date is read back as "2024-03-09" by the round-trip test.
    r.ChkDt = EncodeDate(2024, 3, 9);
    r.ChkFlag = true;
    r.Memo = "it's fine";
    r.ResultValue = "172'5";
    r.ResultFlag = 2;
    r.ChkSec = 3;
    r.IsInstrument = 1;
    r.SampleFlag = 4;
    r.IsAddItem = 1;
    // Both amounts already have at most two decimals, so the two-decimal writing shown further
    // down leaves them unchanged and the round trip can compare them exactly.
    r.Rm = 12.5;
    r.Rebate = 0.8;
    r.chuliyijian = "see 'doctor'";
    r.tijianjielun = "4";
    r.Propose = "rest'";
    r.HazardNames = "noise;'dust'";
    r.ItemMustCheck = 1;
    r.IsAppraise = "1";
    r.Units = "c'm";
  }

  // Only the columns a result writes are compared; joined columns such as ItemName or CateName are
  // left out because Find reloads them from the catalogue. Doubles use EXPECT_DOUBLE_EQ, ChkDt
  // included.
  static void ExpectWrittenColumnsEqual(const TCheckResults& a, const TCheckResults& b) {
    EXPECT_EQ(a.BarID, b.BarID);
    EXPECT_EQ(a.ItemCode, b.ItemCode);
    EXPECT_EQ(a.TestID, b.TestID);
    EXPECT_EQ(a.ChkDoc, b.ChkDoc);
    EXPECT_DOUBLE_EQ(a.ChkDt, b.ChkDt);
    EXPECT_EQ(a.ChkFlag, b.ChkFlag);
    EXPECT_EQ(a.Memo, b.Memo);
    EXPECT_EQ(a.ResultValue, b.ResultValue);
    EXPECT_EQ(a.ResultFlag, b.ResultFlag);
    EXPECT_EQ(a.ChkSec, b.ChkSec);
    EXPECT_EQ(a.IsInstrument, b.IsInstrument);
    EXPECT_EQ(a.SampleFlag, b.SampleFlag);
    EXPECT_EQ(a.IsAddItem, b.IsAddItem);
    EXPECT_DOUBLE_EQ(a.Rm, b.Rm);
    EXPECT_DOUBLE_EQ(a.Rebate, b.Rebate);
    EXPECT_EQ(a.chuliyijian, b.chuliyijian);
    EXPECT_EQ(a.tijianjielun, b.tijianjielun);
    EXPECT_EQ(a.Propose, b.Propose);
    EXPECT_EQ(a.HazardNames, b.HazardNames);
    EXPECT_EQ(a.ItemMustCheck, b.ItemMustCheck);
    EXPECT_EQ(a.IsAppraise, b.IsAppraise);
    EXPECT_EQ(a.Units, b.Units);
  }
};

TEST_F(CheckResultsTest, NewResultHasTheTableDefaults) {
  auto r = NewResult();
  EXPECT_EQ(r->GetTableName(), "TJCheckResults");
  EXPECT_EQ(r->GetWhere(), "1=1");
  EXPECT_EQ(r->GetFields(), "*");
  EXPECT_EQ(r->GetOrderBy(), "1 ASC");
  EXPECT_EQ(r->Descs().Count(), 0);
  // Switching to the base view changes only the table name; the where, fields and order stay at
  // their defaults.
  r->UseBaseView();
  EXPECT_EQ(r->GetTableName(), "TJCheckResultsBaseView");
}

// Find reads a single result joined with the catalogue and the examinee, and returns 0 when a row
// was loaded and -1 when none matched.
TEST_F(CheckResultsTest, FindJoinsCatalogueAndVisitWithoutExaminationStepFilter) {
  Exec(
      "INSERT INTO TJCheckResults (BarID, ItemCode, TestID, ResultValue, ChkDoc, ChkDt, ChkFlag, "
      "ResultFlag, Rm, Rebate, tijianjielun, Propose, Units, IsAppraise) VALUES ('B1', '000101', "
      "0, '172', 'Dr Wu', '2024-05-06', 1, 1, 3.25, 0.9, '4', 'rest', 'cm', '1');");
  // Item 000900 has IsHaveExamProcess 0, which LoadList filters out; Find still returns it below.
  AddResult("B1", "000900");
  auto r = NewResult();
  r->SetWhere("A.BarID = 'B1' and A.ItemCode = '000101'");
  ASSERT_EQ(r->Find(), 0);
  EXPECT_EQ(r->BarID, "B1");
  EXPECT_EQ(r->ItemCode, "000101");
  EXPECT_EQ(r->ResultValue, "172");
  EXPECT_EQ(r->ChkDoc, "Dr Wu");
  EXPECT_DOUBLE_EQ(r->ChkDt, EncodeDate(2024, 5, 6));
  EXPECT_TRUE(r->ChkFlag);
  EXPECT_EQ(r->ResultFlag, 1);
  EXPECT_DOUBLE_EQ(r->Rm, 3.25);
  EXPECT_DOUBLE_EQ(r->Rebate, 0.9);
  EXPECT_EQ(r->tijianjielun, "4");
  EXPECT_EQ(r->Propose, "rest");
  EXPECT_EQ(r->Units, "cm");
  EXPECT_EQ(r->IsAppraise, "1");
  // Joined columns.
  EXPECT_EQ(r->ItemName, "Height");
  EXPECT_EQ(r->CateID, 7);
  EXPECT_EQ(r->CateName, "General");
  EXPECT_EQ(r->ItemType, 0);
  EXPECT_EQ(r->LowerLimit, "150");
  EXPECT_EQ(r->UpLimit, "190");
  EXPECT_EQ(r->SampleTypeID, 2);
  // The plain table name makes Find join TJPersonRecs, so the name has no "view:" prefix.
  EXPECT_EQ(r->Name, "Zhang");  // always from the table, never the view

  // Find knows nothing of examination steps.
  r->SetWhere("A.ItemCode = '000900'");
  ASSERT_EQ(r->Find(), 0);
  EXPECT_EQ(r->ItemName, "Archive");

  r->SetWhere("A.BarID = 'none'");
  // On no match the previous field values stay in place, as the unchanged ItemName shows.
  EXPECT_EQ(r->Find(), -1);
  EXPECT_EQ(r->ItemName, "Archive");  // nothing loaded, nothing changed
}

// Only the exact name "TJCheckResults" joins the examinee table; any other name, including the
// same letters in lower case, joins TJPersonBaseView, whose names carry the "view:" prefix.
TEST_F(CheckResultsTest, LoadListJoinsTheExamineeSourceOfItsTable) {
  AddResult("B1", "000101");
  Exec("CREATE VIEW TJCheckResultsCopy AS SELECT * FROM TJCheckResults;");
  const struct {
    const char* table;
    const char* name;
  } cases[] = {
      {"TJCheckResults", "Zhang"},
      {"TJCheckResultsBaseView", "view:Zhang"},
      {"TJCheckResultsCopy", "view:Zhang"},
      {"tjcheckresults", "view:Zhang"},  // the test is exact, letter case included
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.table);
    auto reader = NewResult();
    reader->SetTableName(c.table);
    TDBObjectList list;
    // A limit of -1 lets every matching row through; the five-row test below shows a positive
    // limit stopping the read.
    ASSERT_EQ(reader->LoadList("A.BarID = 'B1'", list, -1), 0);
    ASSERT_EQ(list.Count(), 1);
    EXPECT_EQ(list.ItemAs<TCheckResults>(0)->Name, c.name);
  }
}

// Whatever the caller's condition, LoadList drops items without an examination step and sorts by
// the catalogue's DispOrder, not by item code.
TEST_F(CheckResultsTest, LoadListSkipsItemsWithoutExaminationStepAndFollowsDisplayOrder) {
  for (const char* code : {"000101", "000102", "000103", "000900"}) AddResult("B1", code);
  AddResult("B2", "000101");
  auto reader = NewResult();
  // The "1=1" condition also picks up the B2 row, so each pass checks only that 000900 is absent.
  for (const char* condition : {"A.BarID = 'B1'", "A.ItemCode = '000900'", "1=1"}) {
    SCOPED_TRACE(condition);
    TDBObjectList list;
    reader->LoadList(condition, list, -1);
    for (int i = 0; i < list.Count(); ++i)
      EXPECT_NE(list.ItemAs<TCheckResults>(i)->ItemCode, "000900");
  }
  TDBObjectList list;
  reader->LoadList("A.BarID = 'B1'", list, -1);
  // Four B1 rows are stored, and 000900 is filtered out, leaving three.
  ASSERT_EQ(list.Count(), 3);
  EXPECT_EQ(list.ItemAs<TCheckResults>(0)->ItemCode, "000103");  // DispOrder 10
  EXPECT_EQ(list.ItemAs<TCheckResults>(1)->ItemCode, "000102");  // 20
  EXPECT_EQ(list.ItemAs<TCheckResults>(2)->ItemCode, "000101");  // 30
  EXPECT_EQ(list.ItemAs<TCheckResults>(0)->ItemType, 1);
  EXPECT_EQ(list.ItemAs<TCheckResults>(2)->ResultValue, "v-000101");
}

// The two added catalogue items sort last (DispOrder 40 and 50), so a limit of 3 keeps DispOrders
// 10, 20 and 30, which are 000103, 000102 and 000101. The preloaded entry proves the list is
// emptied first.
TEST_F(CheckResultsTest, LoadListEmptiesTheListAndStopsAtMaxCount) {
  Exec(
      "INSERT INTO TJItem (ItemID, ItemCode, DispOrder, IsHaveExamProcess) VALUES "
      "(5, '000104', 40, 1), (6, '000105', 50, 1);");
  for (const char* code : {"000101", "000102", "000103", "000104", "000105"}) AddResult("B1", code);
  auto reader = NewResult();
  TDBObjectList list;
  list.Add(NewResult().release());
  ASSERT_EQ(reader->LoadList("A.BarID = 'B1'", list, 3), 0);
  ASSERT_EQ(list.Count(), 3);
  EXPECT_EQ(list.ItemAs<TCheckResults>(0)->ItemCode, "000103");
  EXPECT_EQ(list.ItemAs<TCheckResults>(2)->ItemCode, "000101");

  // A condition matching nothing still returns 0, and the list is left empty.
  EXPECT_EQ(reader->LoadList("A.BarID = 'nobody'", list, -1), 0);
  EXPECT_EQ(list.Count(), 0);
}

TEST_F(CheckResultsTest, InsertUpdateDeleteRoundTripKeepsQuotes) {
  auto written = NewResult();
  Fill(*written);
  ASSERT_EQ(written->Insert(false), 0);
  EXPECT_EQ(Count("TJCheckResults"), 1);
  EXPECT_EQ(Query("select ChkDt from TJCheckResults"), "2024-03-09");

  auto read = NewResult();
  // The quote in the key is doubled in the where clause the test writes itself.
  read->SetWhere("A.BarID = 'B''1'");
  ASSERT_EQ(read->Find(), 0);
  ExpectWrittenColumnsEqual(*read, *written);

  // The update rewrites every column of the row with the result's own key.
  AddResult("B1", "000101", 1);
  written->ChkDoc = "D'Arcy";
  written->Memo = "";
  written->ResultFlag = 3;
  written->ChkFlag = false;
  written->Rm = 7;
  written->Units = "mm";
  written->ChkDt = EncodeDate(2025, 1, 2);
  // The update is keyed by the result's own BarID "B'1", so the row added for "B1" keeps its
  // value, as checked two lines below.
  ASSERT_EQ(written->Update(true), 0);
  ASSERT_EQ(read->Find(), 0);
  ExpectWrittenColumnsEqual(*read, *written);
  EXPECT_EQ(Query("select ResultValue from TJCheckResults where BarID = 'B1'"), "v-000101");

  // Unlike Update, Delete uses the where clause, so the key is given here in quoted form.
  written->SetWhere("BarID = 'B''1' and ItemCode = '000101' and TestID = 1");
  ASSERT_EQ(written->Delete(false), 0);
  EXPECT_EQ(Count("TJCheckResults"), 1);
  EXPECT_EQ(Count("TJCheckResults", "BarID = 'B1'"), 1);
}

// Amounts are rounded to two decimals when written: 12.499 becomes 12.50, read back as "12.5", and
// 0.876 becomes 0.88. A zero date is stored as 1899-12-30, and on update 0.004 rounds to zero.
TEST_F(CheckResultsTest, WritesAmountsWithTwoDecimalsAndDateZeroAs18991230) {
  auto r = NewResult();
  r->BarID = "B1";
  r->ItemCode = "000101";
  r->Rm = 12.499;
  r->Rebate = 0.876;
  ASSERT_EQ(r->Insert(false), 0);
  EXPECT_EQ(Query("select Rm from TJCheckResults"), "12.5");
  EXPECT_EQ(Query("select Rebate from TJCheckResults"), "0.88");
  EXPECT_EQ(Query("select ChkDt from TJCheckResults"), "1899-12-30");

  r->Rm = 3.14159;
  r->Rebate = 0.004;
  ASSERT_EQ(r->Update(false), 0);
  EXPECT_EQ(Query("select Rm from TJCheckResults"), "3.14");
  EXPECT_EQ(Query("select Rebate from TJCheckResults"), "0.0");
}

// The four rows each differ from the updated key in just one of BarID, ItemCode or TestID, so
// exactly one row must change.
TEST_F(CheckResultsTest, UpdateTouchesOnlyTheRowOfItsOwnKey) {
  AddResult("B1", "000101", 0);
  AddResult("B1", "000101", 1);
  AddResult("B1", "000102", 0);
  AddResult("B2", "000101", 0);
  auto r = NewResult();
  r->BarID = "B1";
  r->ItemCode = "000101";
  r->TestID = 0;
  r->ResultValue = "new";
  r->SetWhere("1=1");  // the where clause plays no part in an update
  ASSERT_EQ(r->Update(false), 0);
  EXPECT_EQ(Count("TJCheckResults", "ResultValue = 'new'"), 1);
  EXPECT_EQ(Query("select ResultValue from TJCheckResults where BarID = 'B1' and ItemCode = "
                  "'000101' and TestID = 0"),
            "new");
}

// Each operation wraps its failure differently: insert adds a prefix and the database's cause,
// update throws a fixed message, delete names its condition, and Find and LoadList pass the
// database error through unchanged.
TEST_F(CheckResultsTest, FailuresCarryTheirMessages) {
  AddResult("B1", "000101");
  auto r = NewResult();
  r->BarID = "B1";
  r->ItemCode = "000101";
  try {
    // TestID defaults to 0, so this key matches the row added above.
    r->Insert(false);  // the key exists already
    FAIL() << "insert of an existing key succeeded";
  } catch (const Exception& e) {
    const std::string prefix = "保存检查项目结果时出现错误!";
    EXPECT_EQ(e.Message().rfind(prefix, 0), 0u) << e.Message();
    EXPECT_GT(e.Message().size(), prefix.size());  // the cause follows
  }

  // With a missing table the update throws ETJPersonException carrying only the fixed text,
  // without the cause.
  r->SetTableName("NoSuchTable");
  try {
    r->Update(false);
    FAIL() << "update of a missing table succeeded";
  } catch (const ETJPersonException& e) {
    EXPECT_EQ(e.Message(), "更新体检项目结果时出现异常！");
  }

  r->SetTableName("TJCheckResults");
  // The delete message puts the condition between brackets; an empty condition also throws, and
  // the count below shows it removed nothing.
  for (const char* where : {"NoSuchColumn = 1", ""}) {
    SCOPED_TRACE(where);
    r->SetWhere(where);
    try {
      r->Delete(false);
      FAIL() << "delete succeeded";
    } catch (const ETJDBException& e) {
      EXPECT_EQ(e.Message(), std::string("删除体检结果信息出现错误！[") + where + "]");
    }
  }
  EXPECT_EQ(Count("TJCheckResults"), 1);  // an empty condition deletes nothing

  r->SetWhere("NoSuchColumn = 1");
  EXPECT_THROW(r->Find(), EDatabaseError);  // unchanged, no prefix
  TDBObjectList list;
  EXPECT_THROW(r->LoadList("NoSuchColumn = 1", list, -1), EDatabaseError);
}

// A null or empty data set yields -1; a row that lacks the joined catalogue and examinee columns
// throws with the loading prefix.
TEST_F(CheckResultsTest, LoadFromDataSetNeedsAJoinedRow) {
  AddResult("B1", "000101");
  auto r = NewResult();
  EXPECT_EQ(r->LoadFromDataSet(nullptr), -1);
  r->OpenSQL("select * from TJCheckResults where BarID = 'none'");
  EXPECT_EQ(r->LoadFromDataSet(r->GetDataSet()), -1);

  r->OpenSQL("select * from TJCheckResults");  // no catalogue or examinee columns
  try {
    r->LoadFromDataSet(r->GetDataSet());
    FAIL() << "a plain row loaded";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message().rfind("装载检查项目结果出现错误.Field", 0), 0u) << e.Message();
  }
}

// Descriptions are matched on BarID, ItemCode and TestID together, so criterion 13 (TestID 1) and
// criterion 14 (B2) are not loaded for B1/000101/0.
TEST_F(CheckResultsTest, LoadingAResultReloadsItsDescriptions) {
  AddResult("B1", "000101", 0);
  AddResult("B1", "000102", 0);
  Exec(
      "INSERT INTO TJCheckResultsDesc (BarID, ItemCode, TestID, CriterionID) VALUES "
      "('B1', '000101', 0, 11), ('B1', '000101', 0, 12), ('B1', '000101', 1, 13), "
      "('B2', '000101', 0, 14);");
  auto r = NewResult();
  r->SetWhere("A.ItemCode = '000101'");
  ASSERT_EQ(r->Find(), 0);
  ASSERT_EQ(r->Descs().Count(), 2);
  for (int i = 0; i < 2; ++i) {
    auto* d = r->Descs().ItemAs<TCheckResultsDesc>(i);
    EXPECT_EQ(d->BarID, "B1");
    EXPECT_EQ(d->ItemCode, "000101");
    EXPECT_EQ(d->TestID, 0);
    EXPECT_TRUE(d->CriterionID == 11 || d->CriterionID == 12) << d->CriterionID;
  }

  // A second load replaces the description list rather than adding to it.
  ASSERT_EQ(r->Find(), 0);  // loading again replaces, never adds
  EXPECT_EQ(r->Descs().Count(), 2);

  r->SetWhere("A.ItemCode = '000102'");
  ASSERT_EQ(r->Find(), 0);
  EXPECT_EQ(r->Descs().Count(), 0);

  // Results made by a list read carry their descriptions too.
  TDBObjectList list;
  r->LoadList("A.BarID = 'B1'", list, -1);
  ASSERT_EQ(list.Count(), 2);
  // 000102 has DispOrder 20 and 000101 has 30, so 000102 comes first.
  EXPECT_EQ(list.ItemAs<TCheckResults>(0)->Descs().Count(), 0);  // 000102 comes first
  EXPECT_EQ(list.ItemAs<TCheckResults>(1)->Descs().Count(), 2);

  // The key of the description read is quoted safely.
  r->BarID = "B'1";
  // No description has the key "B'1", so the read finds nothing and returns -1 with an empty list;
  // the quote raises no SQL error.
  EXPECT_EQ(r->LoadDescs(), -1);
  EXPECT_EQ(r->Descs().Count(), 0);
}

// Assign copies the written columns, the joined columns, the table name and the where clause, but
// neither CateID nor the descriptions.
TEST_F(CheckResultsTest, AssignCopiesColumnsAndSqlPartsButNotCateIDOrDescriptions) {
  Exec(
      "INSERT INTO TJCheckResultsDesc (BarID, ItemCode, TestID, CriterionID) VALUES "
      "('B1', '000101', 0, 11);");
  AddResult("B1", "000101");
  auto source = NewResult();
  // The base view and this where clause are what the target must end up with.
  source->UseBaseView();
  source->SetWhere("A.BarID = 'B1'");
  ASSERT_EQ(source->Find(), 0);
  Fill(*source);
  source->ItemName = "Height'";
  source->Name = "Zhang'";
  source->SampleTypeID = 5;
  source->CateName = "General'";
  source->ItemType = 1;
  source->LowerLimit = "1";
  source->UpLimit = "9";
  source->CateID = 77;

  auto target = NewResult();
  // The target keeps this CateID because Assign does not copy the source's 77.
  target->CateID = 3;
  target->Assign(*source);
  ExpectWrittenColumnsEqual(*target, *source);
  EXPECT_EQ(target->ItemName, "Height'");
  EXPECT_EQ(target->Name, "Zhang'");
  EXPECT_EQ(target->SampleTypeID, 5);
  EXPECT_EQ(target->CateName, "General'");
  EXPECT_EQ(target->ItemType, 1);
  EXPECT_EQ(target->LowerLimit, "1");
  EXPECT_EQ(target->UpLimit, "9");
  EXPECT_EQ(target->CateID, 3);
  EXPECT_EQ(target->Descs().Count(), 0);
  EXPECT_EQ(source->Descs().Count(), 1);
  EXPECT_EQ(target->GetTableName(), "TJCheckResultsBaseView");
  EXPECT_EQ(target->GetWhere(), "A.BarID = 'B1'");
}

// Flags 1 to 3 map to fixed texts; 0, 4 and -1 give an empty text.
TEST_F(CheckResultsTest, ResultFlagText) {
  const struct {
    int flag;
    const char* text;
  } cases[] = {{1, "正常"}, {2, "异常"}, {3, "可疑"}, {0, ""}, {4, ""}, {-1, ""}};
  auto r = NewResult();
  for (const auto& c : cases) {
    r->ResultFlag = c.flag;
    EXPECT_EQ(r->ResultFlagText(), c.text) << c.flag;
  }
}

// ---- Descriptions ----------------------------------------------------------------

class CheckResultsDescTest : public test::SchemaDbTest {
 protected:
  // Sets only the four key columns of a description; a description has no other columns set here.
  std::unique_ptr<TCheckResultsDesc> NewDesc(const std::string& barID, const std::string& itemCode,
                                             int testID, int criterionID) {
    auto d = std::make_unique<TCheckResultsDesc>(*pool_);
    d->BarID = barID;
    d->ItemCode = itemCode;
    d->TestID = testID;
    d->CriterionID = criterionID;
    return d;
  }
};

// The identity query is empty, which is why an Insert(true) returns -1 in the next test.
TEST_F(CheckResultsDescTest, NewDescriptionHasTheTableDefaults) {
  TCheckResultsDesc d(*pool_);
  EXPECT_EQ(d.GetTableName(), "TJCheckResultsDesc");
  EXPECT_EQ(d.GetWhere(), "1=1");
  EXPECT_EQ(d.GetFields(), "*");
  EXPECT_EQ(d.GetIdentitySQL(), "");
}

TEST_F(CheckResultsDescTest, InsertListAndDeleteEveryCriterionOfOneResult) {
  // Insert(true) returns -1 with no identity to read, yet the row is still written, as the count
  // of four shows.
  EXPECT_EQ(NewDesc("O'B", "000101", 0, 11)->Insert(true), -1);  // no identity to read
  NewDesc("O'B", "000101", 0, 12)->Insert(false);
  NewDesc("O'B", "000101", 1, 13)->Insert(false);
  NewDesc("O'B", "000102", 0, 14)->Insert(false);
  EXPECT_EQ(Count("TJCheckResultsDesc", "BarID = 'O''B'"), 4);

  TCheckResultsDesc reader(*pool_);
  TDBObjectList list;
  ASSERT_EQ(reader.LoadList("ItemCode = '000101' and TestID = 0", list, -1), 0);
  ASSERT_EQ(list.Count(), 2);
  EXPECT_EQ(list.ItemAs<TCheckResultsDesc>(0)->BarID, "O'B");

  // Deleting one description removes every criterion of its result, nothing else.
  EXPECT_EQ(NewDesc("O'B", "000101", 0, 999)->Delete(true), 0);
  EXPECT_EQ(Count("TJCheckResultsDesc"), 2);
  EXPECT_EQ(Count("TJCheckResultsDesc", "ItemCode = '000101' and TestID = 0"), 0);
}

TEST_F(CheckResultsDescTest, UpdateWritesNothing) {
  NewDesc("B1", "000101", 0, 11)->Insert(false);
  auto d = NewDesc("B1", "000101", 0, 99);
  std::string sql = "stale";
  // For an update BuildSQL clears the given text to empty, so Update runs nothing and still
  // returns 0.
  d->BuildSQL(skUpdate, sql);
  EXPECT_EQ(sql, "");
  EXPECT_EQ(d->Update(false), 0);
  EXPECT_EQ(Query("select CriterionID from TJCheckResultsDesc"), "11");
}

TEST_F(CheckResultsDescTest, LoadFromDataSetFailureIsPrefixed) {
  TCheckResultsDesc d(*pool_);
  // The row has BarID but no ItemCode, so loading throws with the description prefix.
  d.OpenSQL("select 'B1' as BarID");
  try {
    d.LoadFromDataSet(d.GetDataSet());
    FAIL() << "a row without ItemCode loaded";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message().rfind("装载检查项目结果描述出现错误.Field", 0), 0u) << e.Message();
  }
  d.OpenSQL("select * from TJCheckResultsDesc");
  // No description was inserted in this test, so the data set is empty and loading yields -1.
  EXPECT_EQ(d.LoadFromDataSet(d.GetDataSet()), -1);
}

}  // namespace
}  // namespace korva
