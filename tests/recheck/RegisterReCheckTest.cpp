// Registering a re-check end to end on the embedded database.
#include <gtest/gtest.h>

#include <sstream>

#include "catalogue/CheckResultManager.h"
#include "catalogue/Item.h"
#include "catalogue/ItemManager.h"
#include "catalogue/SampleType.h"
#include "common/Exceptions.h"
#include "common/Format.h"
#include "persist/NumberingRule.h"
#include "recheck/FullCheckResult.h"
#include "records/CheckResultInput.h"
#include "records/CheckUpPerson.h"
#include "records/JpegImage.h"
#include "records/Photo.h"
#include "support/RecheckFixture.h"
#include "support/RegistrationHost.h"
#include "support/TestHost.h"

namespace korva {
namespace {

// Fixture for the RegisterReCheck tests. It adds a blood sample type and item 000109 to the
// re-check data of the base fixture, installs a registration host, and keeps a notice collector
// that every test passes to the engine. gtest builds a new fixture for each test, so `notices_`
// and the counter store start empty each time.
class RegisterReCheckTest : public test::RecheckTest {
 protected:
  void SetUp() override {
    RecheckTest::SetUp();
    // The return must come before Exec, because a skipped engine has no database to write to.
    if (IsSkipped()) return;  // no server for this engine
    // Item 000109 has IsHaveExamProcess 0 and an empty ChargeType. ResultRowsOfTheSelection relies
    // on it getting no result row.
    Exec(
        "insert into TJSampleType(SampleTypeID, SampleTypeName) values (1, '采血');"
        "insert into TJItem(ItemID, ItemCode, ItemName, ItemType, IsHaveExamProcess, "
        "DispOrder, ChargeType, UnitPrice) values (9, '000109', '问诊', 0, 0, 9, '', 5);");
    registration_.Install();
    // RegisterReCheck writes this name as RegisterMan. NewVisitCopiesTheFirstAndCountsOn checks
    // that it reads "nurse".
    host_->user.name = "nurse";
  }
  void TearDown() override {
    // Teardown runs in the reverse order of SetUp: the registration host goes away before the base
    // fixture releases the database.
    registration_.Remove();
    RecheckTest::TearDown();
  }
  // Loads B0 and proposes `codes` as the items to examine.
  void Prepare(TFullCheckResult& engine, const std::string& codes) {
    engine.Load("BarID = 'B0'");
    // The proposed items are replaced by the `codes` list as given. SelItemCodes later shows that
    // list unchanged, apart from exclusions.
    RebuildSelection(engine.ProposedItems(), codes);
  }
  std::string Column(const std::string& column, const std::string& bar) {
    // `bar` is pasted into the SQL inside quotes. Callers pass bar codes that RegisterReCheck
    // returned, or fixed ones.
    return Query("select " + column + " from TJPersonRecs where BarID = '" + bar + "'");
  }

  test::RegistrationHost registration_;
  // These three references are bound to parts of `registration_`. Members are initialised in
  // declaration order, so `registration_` must stay declared above them, or they would bind to an
  // object not yet built.
  test::TCounterStore& store_ = registration_.store;
  test::TTestRule& rule_ = registration_.rule;
  test::TestHost*& host_ = registration_.host;
  TCollectedNotices notices_;
};

// The first number drawn from an empty counter gives R0001, and the counter row then holds 1. The
// new visit copies the person data of B0 and gets the next TestID.
TEST_F(RegisterReCheckTest, NewVisitCopiesTheFirstAndCountsOn) {
  TFullCheckResult engine;
  Prepare(engine, "100001;000107;");
  // "HT-01" is the contract code. The test expects it back unchanged in ContractCode.
  const std::string bar = engine.RegisterReCheck("HT-01", notices_);
  EXPECT_EQ(bar, "R0001");
  EXPECT_EQ(Column("FirstBarID", bar), "B0");
  EXPECT_EQ(Column("TestID", bar), "3");  // visits 1 and 2 concluded
  // The quote in the name has to survive being copied into the new row.
  EXPECT_EQ(Column("Name", bar), "王'小明");
  EXPECT_EQ(Column("HazardName", bar), "噪声;苯;");
  EXPECT_EQ(Column("ContractCode", bar), "HT-01");
  EXPECT_EQ(Column("RegisterMan", bar), "nurse");
  EXPECT_EQ(Column("RegDate", bar), FormatDate(Today()));
  EXPECT_EQ(Column("IsCheckFlag", bar), "0");
  EXPECT_EQ(Column("SelItemCodes", bar), "100001;000107;");
  // the engine holds the new visit's group, last
  EXPECT_EQ(engine.GroupKey(engine.GroupCount() - 1), "3");
  EXPECT_EQ(engine.LastVisit().BarID, bar);
  EXPECT_TRUE(engine.HasOpenReCheck());
  EXPECT_EQ(store_.rows.at("R****"), 1);  // counter stored
}

TEST_F(RegisterReCheckTest, FirstVisitOnlyGivesTestIDOne) {
  // Only B0 is left, and the expected TestID for the new visit is then "1". An empty contract code
  // is stored as an empty ContractCode.
  Exec("delete from TJPersonRecs where BarID <> 'B0'");
  TFullCheckResult engine;
  Prepare(engine, "000107;");
  const std::string bar = engine.RegisterReCheck("", notices_);
  EXPECT_EQ(Column("TestID", bar), "1");
  EXPECT_EQ(Column("ContractCode", bar), "");
}

TEST_F(RegisterReCheckTest, ResultRowsOfTheSelection) {
  // check set 900001 (100001, 100002), combined item 100002 again, a member reached
  // twice, and an item without examination step
  TFullCheckResult engine;
  Prepare(engine, "900001;100002;000101;000109;");
  const std::string bar = engine.RegisterReCheck("", notices_);
  // Each code appears once, sorted by the query's order by. 100002, which is chosen on its own and
  // also reached through 900001, gives only one row. 000109 gets no row at all.
  EXPECT_EQ(Query("select group_concat(ItemCode, ';') from (select ItemCode from TJCheckResults "
                  "where BarID = '" +
                  bar + "' order by ItemCode) t"),
            "000101;000102;000103;000104;100001;100002");
  // Every result row of the new visit carries its TestID 3, none the TestID of an older visit.
  EXPECT_EQ(Count("TJCheckResults", "BarID = '" + bar + "' and TestID <> 3"), 0);
  // SelItemCodes keeps the selection as typed, including 900001 and 000109, although 000109 has no
  // result row.
  EXPECT_EQ(Column("SelItemCodes", bar), "900001;100002;000101;000109;");
}

TEST_F(RegisterReCheckTest, CombinedItemsFlaggedFromTheHazards) {
  // B0's HazardName is "噪声;苯;" (see the first test). This maps one hazard to the combined item
  // 100002 and the other to check set 900001.
  Exec(
      "insert into TJHazardCheckItem values ('噪声', '在岗期间', '100002'),"
      "('苯', '在岗期间', '900001')");
  TFullCheckResult engine;
  Prepare(engine, "100001;100002;100003;000107;");
  const std::string bar = engine.RegisterReCheck("", notices_);
  // Reads the ItemMustCheck value of one result row of the new visit.
  auto flag = [&](const char* code) {
    return Query("select ItemMustCheck from TJCheckResults where BarID = '" + bar +
                 "' and ItemCode = '" + code + "'");
  };
  EXPECT_EQ(flag("100001"), "1");  // member of the listed set
  EXPECT_EQ(flag("100002"), "1");  // listed itself and a member: 1 wins
  EXPECT_EQ(flag("100003"), "0");
  EXPECT_EQ(flag("000107"), "0");  // single items keep what the rows were built with
}

TEST_F(RegisterReCheckTest, ExclusionsApplyBeforeTheRows) {
  // 100001 lists 100003 and 000107 as excluded. Only 100003 is dropped; 000107 stays, because it
  // was chosen at top level.
  Exec("update TJItem set ExcludeItems = '100003;000107;' where ItemCode = '100001'");
  TFullCheckResult engine;
  Prepare(engine, "100001;100003;000107;");
  const std::string bar = engine.RegisterReCheck("", notices_);
  EXPECT_EQ(Column("SelItemCodes", bar), "100001;000107;");  // a top-level single item stays
  // Exclusion is applied to the selection before the rows are built, so the dropped item also gets
  // no result row.
  EXPECT_EQ(Count("TJCheckResults", "BarID = '" + bar + "' and ItemCode = '100003'"), 0);
}

TEST_F(RegisterReCheckTest, ChargesPerTypeWithAWarningForItemsWithoutOne) {
  TFullCheckResult engine;
  Prepare(engine, "100001;100002;100003;000107;");
  const std::string bar = engine.RegisterReCheck("", notices_);
  // Exactly one warning is expected: it names the item that has no charge type. That item is left
  // out of the charges, and the remaining items give one TJCharge row per charge type.
  ASSERT_EQ(notices_.warnings.size(), 1u);
  EXPECT_EQ(notices_.warnings[0],
            "因为项目[身高]对应收费类型还没有确定导致收费信息不准确，要生成准确的收费信息请先在项目"
            "维护模块中维护相应项目的收费类型再进行该操作！");
  EXPECT_EQ(Count("TJCharge", "BarID = '" + bar + "'"), 2);
  // Multiplying by 10 and casting to Int compares the amounts as whole tenths. For example, 30.0
  // is compared as 300, which avoids differences in how real numbers are formatted.
  EXPECT_EQ(Query("select group_concat(ItemName || ':' || Cast(Rm * 10 As Int) || ':' || "
                  "Cast(Om * 10 As Int) || ':' || Cast(Rebate * 10 As Int) || ':' || BFlag || ':' "
                  "|| TestID, '|') from (select * from TJCharge where BarID = '" +
                  bar + "' order by ItemName) t"),
            "化验费:300:300:10:0:3|检查费:600:600:10:0:3");  // amounts in tenths
}

TEST_F(RegisterReCheckTest, AFailingWriteInTheTransactionLeavesNothingButTheCounter) {
  // The database refuses one result row, then one charge row.
  const std::pair<const char*, const char*> refusals[] = {
      {"TJCheckResults", "new.ItemCode = '000102'"},
      {"TJCharge", "new.ItemName = '检查费'"},
  };
  TFullCheckResult engine;
  Prepare(engine, "100001;100002;");
  int drawn = 0;
  // Each pass checks that the failed transaction left no visit, result, charge or photo behind.
  // The engine must still hold the three groups it loaded.
  for (const auto& [table, when] : refusals) {
    SCOPED_TRACE(table);
    RefuseWrites("refuse", table, "insert", when);
    EXPECT_ANY_THROW(engine.RegisterReCheck("", notices_));
    EXPECT_EQ(Count("TJPersonRecs", "FirstBarID = 'B0' and TestID = 3"), 0);
    EXPECT_EQ(Count("TJCheckResults", "TestID = 3"), 0);
    EXPECT_EQ(Count("TJCharge"), 0);
    EXPECT_EQ(Count("TJPhoto", "BarID like 'R%'"), 0);
    // The drawn number stays counted after the rollback. Two failures leave the counter at 2, so
    // the final registration gets R0003.
    EXPECT_EQ(store_.rows.at("R****"), ++drawn);  // a number is never used again
    EXPECT_EQ(engine.GroupCount(), 3);
    // After the exception, the connection for this thread must no longer be inside a transaction.
    EXPECT_FALSE(pool_->AcquireConnection(CurrentThreadID())->GetInTransaction());
    // The refusal is removed so that the next pass, and the final successful call, meet only their
    // own refusal.
    RemoveRefusal("refuse", table);
  }
  EXPECT_EQ(engine.RegisterReCheck("", notices_), "R0003");
}

TEST_F(RegisterReCheckTest, ABarCodeInUseIsRefusedAndTheOtherVisitKept) {
  // The counter lags behind the stored visits: its next number belongs to someone else.
  Exec(
      "insert into TJPersonRecs(BarID, Name, FirstBarID, TestID, IsCheckFlag) values "
      "('R0001', '李四', 'X0', 1, 0);"
      "insert into TJCheckResults(BarID, ItemCode, TestID) values ('R0001', '000105', 1)");
  TFullCheckResult engine;
  Prepare(engine, "100001;");
  try {
    engine.RegisterReCheck("", notices_);
    ADD_FAILURE() << "registered over an existing visit";
  } catch (const Exception& e) {
    // The message must name the colliding bar code.
    EXPECT_NE(std::string(e.what()).find("R0001"), std::string::npos) << e.what();
  }
  EXPECT_EQ(Column("Name", "R0001"), "李四");
  EXPECT_EQ(Column("FirstBarID", "R0001"), "X0");
  EXPECT_EQ(Count("TJCheckResults", "BarID = 'R0001'"), 1);
  EXPECT_EQ(Count("TJCharge"), 0);
  EXPECT_EQ(Count("TJPhoto", "BarID = 'R0001'"), 0);
  EXPECT_FALSE(pool_->AcquireConnection(CurrentThreadID())->GetInTransaction());
  // the next number is free and the registration goes through
  EXPECT_EQ(engine.RegisterReCheck("", notices_), "R0002");
}

TEST_F(RegisterReCheckTest, MissingBloodSampleTypeIsAWarningAndTheVisitStays) {
  // With no sample types at all, the blood sample type cannot be found. The visit is still saved,
  // and the last warning names the bar code and the missing type.
  Exec("delete from TJSampleType");
  TFullCheckResult engine;
  Prepare(engine, "000107;");
  std::string bar;
  // Assigning inside EXPECT_NO_THROW keeps the bar code for the checks that follow, even if an
  // exception were thrown.
  EXPECT_NO_THROW(bar = engine.RegisterReCheck("", notices_));
  EXPECT_EQ(Count("TJPersonRecs", "BarID = '" + bar + "'"), 1);
  ASSERT_FALSE(notices_.warnings.empty());
  const std::string& w = notices_.warnings.back();
  EXPECT_NE(w.find(bar), std::string::npos);
  EXPECT_NE(w.find("没有对应类型"), std::string::npos);
  EXPECT_NE(w.find("采血"), std::string::npos) << w;
  EXPECT_EQ(engine.LastVisit().BarID, bar);
}

TEST_F(RegisterReCheckTest, PhotoCarriedOver) {
  // The image is 16 by 12 pixels with 3 bytes per pixel, every byte 90. The test checks only the
  // width and the operator of the copy.
  std::vector<unsigned char> rgb(16 * 12 * 3, 90);
  {
    TPhoto photo(*pool_);
    photo.BarID = "B0";
    photo.Operator = "摄影员";
    photo.SetImage(TJpegImage(16, 12, rgb));
    photo.Insert(true);
  }
  TFullCheckResult engine;
  Prepare(engine, "100001;");  // priced: no charge warning
  const std::string bar = engine.RegisterReCheck("", notices_);
  EXPECT_TRUE(notices_.warnings.empty());
  TPhoto copy(*pool_);
  // FindByBarID returning 0 is taken as "found"; the copied row belongs to the new bar code.
  ASSERT_EQ(copy.FindByBarID(bar), 0);
  EXPECT_EQ(copy.Image().Width(), 16);
  EXPECT_EQ(copy.Operator, "摄影员");
}

TEST_F(RegisterReCheckTest, EmptyPhotoRowWrittenAllTheSame) {
  TFullCheckResult engine;
  Prepare(engine, "100001;");  // priced: no charge warning
  const std::string bar = engine.RegisterReCheck("", notices_);
  // B0 has no photo here, but a TJPhoto row is still written for the new visit: empty operator,
  // zero-length Photo, today's date.
  EXPECT_EQ(Count("TJPhoto", "BarID = '" + bar + "'"), 1);
  // no operator to carry over; the time of the copy is stamped all the same
  EXPECT_EQ(Query("select Operator from TJPhoto where BarID = '" + bar + "'"), "");
  // substr(1, 10) keeps the date part of DateOfOperation, so it can be compared with
  // FormatDate(Today()).
  EXPECT_EQ(Query("select substr(DateOfOperation, 1, 10) from TJPhoto where BarID = '" + bar + "'"),
            FormatDate(Today()));
  EXPECT_EQ(Query("select length(Photo) from TJPhoto where BarID = '" + bar + "'"), "0");
  EXPECT_TRUE(notices_.warnings.empty());
}

TEST_F(RegisterReCheckTest, QuotesInNameAndHazards) {
  Exec(
      "update TJPersonRecs set HazardName = 'O''Neil粉尘;', CareerName = '在''岗' "
      "where BarID = 'B0'");
  TFullCheckResult engine;
  Prepare(engine, "100001;");
  // The contract code also contains a quote. Name, hazards and contract code must all come back
  // exactly as given.
  const std::string bar = engine.RegisterReCheck("合同'1", notices_);
  EXPECT_EQ(Column("HazardName", bar), "O'Neil粉尘;");
  EXPECT_EQ(Column("ContractCode", bar), "合同'1");
  EXPECT_EQ(Column("Name", bar), "王'小明");
}

TEST_F(RegisterReCheckTest, ARegistrationMadeMeanwhileIsRefusedBeforeANumberIsDrawn) {
  TFullCheckResult engine;
  Prepare(engine, "100001;");
  // Another workstation registers the examinee after this one loaded it.
  Exec(
      "insert into TJPersonRecs(BarID, Name, FirstBarID, TestID, IsCheckFlag) values "
      "('X3', '王''小明', 'B0', 3, 0)");
  const struct {
    const char* state;
    const char* message;
  } cases[] = {
      {"open", "已经进行过复检登记。"},
      // concluded since: the proposal was made from an older visit
      {"concluded", "该体检人员已有新的复检记录，请重新查询后再登记。"},
  };
  // The "open" case must run first, because the "concluded" case permanently sets IsCheckFlag to 1
  // on every visit, including X3.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.state);
    if (std::string(c.state) == "concluded") Exec("update TJPersonRecs set IsCheckFlag = 1");
    try {
      engine.RegisterReCheck("", notices_);
      ADD_FAILURE() << "registered twice";
    } catch (const Exception& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
    // Both refusals come before a number is drawn, so no counter row exists at all. TJPersonRecs
    // keeps its 3 seeded visits plus X3.
    EXPECT_EQ(store_.rows.count("R****"), 0u);  // no number used up
    EXPECT_EQ(Count("TJPersonRecs"), 4);
    EXPECT_EQ(Count("TJCheckResults", "TestID = 3"), 0);
    EXPECT_EQ(Count("TJCharge") + Count("TJPhoto"), 0);
    EXPECT_EQ(engine.GroupCount(), 3);
  }
}

TEST_F(RegisterReCheckTest, DataNoStatementCanHoldIsRefusedBeforeANumberIsDrawn) {
  // A NUL inside a text: PostgreSQL cannot store one, and the SQLite ODBC driver
  // reads such a text cut short at it.
  if (engine_ != test::TestEngine::kEmbedded)
    GTEST_SKIP() << "only the embedded engine holds such data";
  const char* const cases[] = {
      "update TJPersonRecs set Name = '王' || char(0) || '明' where BarID = 'B0'",
      "update TJItem set ChargeType = '检查' || char(0) where ItemCode = '100001'",
  };
  for (const char* change : cases) {
    SCOPED_TRACE(change);
    delete TItemManager::AccessInstance(0);
    Exec(change);
    TFullCheckResult engine;
    Prepare(engine, "100001;");
    try {
      engine.RegisterReCheck("", notices_);
      ADD_FAILURE() << "registered";
    } catch (const Exception& e) {
      // rfind(prefix, 0) == 0 checks that the message starts with the prefix.
      EXPECT_EQ(std::string(e.what()).rfind("复检登记的数据无法保存：", 0), 0u) << e.what();
    }
    // The data is refused before a number is drawn, so the counter row is absent and no visit is
    // added.
    EXPECT_EQ(store_.rows.count("R****"), 0u);
    EXPECT_EQ(Count("TJPersonRecs"), 3);
    EXPECT_EQ(Count("TJCharge") + Count("TJPhoto"), 0);
    // Both values are restored, so the next case differs from the seeded data in its own change
    // only.
    Exec(
        "update TJPersonRecs set Name = '王''小明'; update TJItem set ChargeType = '检查费' "
        "where ItemCode = '100001'");
  }
}

TEST_F(RegisterReCheckTest, APhotoThatCannotBeDecodedIsCarriedOverByteForByte) {
  // The photo bytes are written directly in SQL.
  Exec("insert into TJPhoto (BarID, Operator, Photo) values ('B0', '摄影员', " +
       Blob("FFD8FF00112233") + ")");
  TFullCheckResult engine;
  Prepare(engine, "100001;");
  const std::string bar = engine.RegisterReCheck("", notices_);
  EXPECT_TRUE(notices_.warnings.empty());
  // The bytes must come back unchanged, compared as hex, with the operator copied and no warning
  // given.
  EXPECT_EQ(Query("select hex(Photo) from TJPhoto where BarID = '" + bar + "'"), "FFD8FF00112233");
  EXPECT_EQ(Query("select Operator from TJPhoto where BarID = '" + bar + "'"), "摄影员");
}

TEST_F(RegisterReCheckTest, AFailingPhotoWriteGoesBackAloneAndTheRegistrationStands) {
  // Every photo insert is refused. The visit, its 3 result rows and its charge row must still be
  // committed, so the photo copy is not part of the transaction that holds them.
  RefuseWrites("refuse", "TJPhoto", "insert");
  TFullCheckResult engine;
  Prepare(engine, "100001;");
  const std::string bar = engine.RegisterReCheck("", notices_);
  const std::string where = "BarID = '" + bar + "'";
  EXPECT_EQ(Count("TJPersonRecs", where), 1);
  EXPECT_EQ(Count("TJCheckResults", where), 3);
  EXPECT_EQ(Count("TJCharge", where), 1);
  EXPECT_EQ(Count("TJPhoto"), 0);
  ASSERT_EQ(notices_.warnings.size(), 1u);
  const std::string& w = notices_.warnings[0];
  // The single warning starts with a fixed text that contains the saved bar code.
  EXPECT_EQ(w.rfind("复检登记已保存（条码号 " + bar + "），但复制照片失败：", 0), 0u) << w;
  EXPECT_EQ(engine.LastVisit().BarID, bar);
  EXPECT_FALSE(pool_->AcquireConnection(CurrentThreadID())->GetInTransaction());
}

TEST_F(RegisterReCheckTest, TheBillIsTheSumOfThePricesOfTheDistinctResultItems) {
  const char* const selections[] = {
      "900001;100001;100002;",  // a check set holding both chosen items
      "100001;900001;000101;",  // and a member chosen on its own
      "100003;100002;000107;",
  };
  for (const char* selection : selections) {
    SCOPED_TRACE(selection);
    TFullCheckResult engine;
    Prepare(engine, selection);
    const std::string bar = engine.RegisterReCheck("", notices_);
    const std::string billed = Query("select sum(Rm) from TJCharge where BarID = '" + bar + "'");
    // The IN subquery counts each TJItem row once, so the expected bill is the sum of the distinct
    // result items' prices, whatever overlaps the selection contains.
    EXPECT_EQ(billed, Query("select sum(UnitPrice) from TJItem where ItemCode in (select "
                            "ItemCode from TJCheckResults where BarID = '" +
                            bar + "')"));
    // Marking every visit as concluded lets the next selection register, instead of being refused
    // as an open re-check.
    Exec("update TJPersonRecs set IsCheckFlag = 1");  // concluded: the next may register
  }
  // R0001 comes from the first selection: its two charge rows are 10.0 and 30.0, written in
  // tenths.
  EXPECT_EQ(Query("select group_concat(Cast(Cast(Rm * 10 As Int) As Text), '+') from TJCharge "
                  "where BarID = "
                  "'R0001'"),
            "100+300");  // in tenths
}

TEST_F(RegisterReCheckTest, OfTwoItemsThatExcludeEachOtherTheFirstStaysAndTheUserIsTold) {
  // 100001 and 100003 each exclude the other. The one earlier in the selection stays, and a
  // warning names the item that was dropped.
  Exec(
      "update TJItem set ExcludeItems = '100003;' where ItemCode = '100001';"
      "update TJItem set ExcludeItems = '100001;' where ItemCode = '100003'");
  TFullCheckResult engine;
  Prepare(engine, "100001;100003;");
  const std::string bar = engine.RegisterReCheck("", notices_);
  EXPECT_EQ(Column("SelItemCodes", bar), "100001;");
  EXPECT_EQ(Count("TJCheckResults", "BarID = '" + bar + "' and ItemCode = '100001'"), 1);
  ASSERT_EQ(notices_.warnings.size(), 1u);
  EXPECT_EQ(notices_.warnings[0], "项目电测听(100003)与血压(100001)互斥，已去掉电测听(100003)。");
}

TEST_F(RegisterReCheckTest, WithoutRuleNothingIsWritten) {
  // With rule15 unset, the call throws ENumberingError, and TJPersonRecs keeps its 3 seeded
  // visits.
  host_->rule15 = nullptr;
  TFullCheckResult engine;
  Prepare(engine, "000107;");
  EXPECT_THROW(engine.RegisterReCheck("", notices_), ENumberingError);
  EXPECT_EQ(Count("TJPersonRecs"), 3);
}

}  // namespace
}  // namespace korva
