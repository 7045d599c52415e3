/*
 * Tests CreateDemoDatabase, which writes a complete sample database: item catalogue, dictionaries
 * and settings, examinees with first visits and re-checks, results, charges, samples, photos and
 * host tables. The fixture builds a 200-examinee database with seed 1 and points the connection
 * pool singleton and TSingleComm at it. Teardown deletes the TItemManager and TSingleComm
 * instances and releases the pool, so each test starts fresh. Most checks read the file with plain
 * SQL through Query, Count and Rows. Others run library classes over the same data:
 * THostCustomQuery, THostUser, THostNumberingRule, TFullCheckResult and TJpegImage. The free tests
 * at the end check that output depends only on the seed, and that bad input is refused.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "common/DateTime.h"
#include "common/Exceptions.h"
#include "db/DBConnPool.h"
#include "host/DemoDatabase.h"
#include "host/HostCustomQuery.h"
#include "host/HostDb.h"
#include "host/HostNumbering.h"
#include "host/HostUser.h"
#include "persist/Numbering.h"
#include "plugin/SingleComm.h"
#include "recheck/FullCheckResult.h"
#include "catalogue/Item.h"
#include "catalogue/ItemManager.h"
#include "records/CheckUpPerson.h"
#include "records/JpegImage.h"
#include "support/SqliteFile.h"
#include "support/TempDir.h"

namespace korva::host::test {
namespace {

using korva::test::QueryText;
using korva::test::TempDir;

// Every row of a query, columns separated by '|' and rows by '\n', read with the
// sqlite3 API directly.
std::string Rows(const std::string& path, const std::string& sql) {
  // The file is opened read-only so a check cannot alter the data under test.
  sqlite3* db = nullptr;
  sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
  sqlite3_stmt* st = nullptr;
  std::string out;
  // If prepare fails, the result is "error: " plus sqlite's message instead of rows. Callers
  // search the returned text for "error" to detect a condition or query that does not parse.
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) {
    out = std::string("error: ") + sqlite3_errmsg(db);
  } else {
    while (sqlite3_step(st) == SQLITE_ROW) {
      for (int c = 0; c < sqlite3_column_count(st); ++c) {
        const unsigned char* text = sqlite3_column_text(st, c);
        // NULL columns print as "<null>" so they differ from empty strings. For example, a row of
        // 'A1' and NULL gives "A1|<null>".
        out += (c ? "|" : "") + std::string(text ? reinterpret_cast<const char*>(text) : "<null>");
      }
      out += "\n";
    }
  }
  // sqlite3_finalize accepts a null statement, so this also runs after a failed prepare.
  sqlite3_finalize(st);
  sqlite3_close(db);
  return out;
}

// Returns every photo blob from TJPhoto as raw bytes, in bar-code order, for the decoding test.
std::vector<std::vector<unsigned char>> Photos(const std::string& path) {
  sqlite3* db = nullptr;
  sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
  sqlite3_stmt* st = nullptr;
  std::vector<std::vector<unsigned char>> out;
  sqlite3_prepare_v2(db, "select Photo from TJPhoto order by BarID", -1, &st, nullptr);
  while (sqlite3_step(st) == SQLITE_ROW) {
    const auto* data = static_cast<const unsigned char*>(sqlite3_column_blob(st, 0));
    out.emplace_back(data, data + sqlite3_column_bytes(st, 0));
  }
  sqlite3_finalize(st);
  sqlite3_close(db);
  return out;
}

// A demo database of 200 examinees, with the library's pool on it.
class DemoDatabaseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = dir_.File("demo.db");
    // Creates 200 examinees with seed 1. The pool is initialised only after the file exists, since
    // it is opened on that path.
    CreateDemoDatabase(path_, 200, 1);
    pool_ = TDBConnPool::GetDBConnPool();
    pool_->InitPoolWith(path_, "", "", "embedded", 0, 8);
    // TSingleComm gets the same pool, so library classes that reach the database through it see
    // the demo file.
    TSingleComm::Instance().SetPool(pool_);
  }
  void TearDown() override {
    // Deleting both instances and releasing the pool lets the next test's SetUp create them anew
    // against its own temporary file.
    delete TItemManager::AccessInstance(0);
    delete TSingleComm::AccessInstance(0);
    TDBConnPool::ReleaseInstance();
  }

  std::string Query(const std::string& sql) { return QueryText(path_, sql); }
  // Both arguments are pasted into SQL text. So from may carry an alias, such as "TJItem a", which
  // the where clause then refers to.
  int Count(const std::string& from, const std::string& where = "1=1") {
    return std::stoi(Query("select count(*) from " + from + " where " + where));
  }

  TempDir dir_;
  std::string path_;
  TDBConnPool* pool_ = nullptr;
};

TEST_F(DemoDatabaseTest, CatalogueHasEveryKindOfItem) {
  EXPECT_GE(Count("TJItem"), 150);
  // The lower bounds leave room for the demo catalogue to grow. Type 0 items must carry a unit and
  // both limits. Types 1 and 2 list member codes in ItemsString, each followed by ';'.
  EXPECT_GT(Count("TJItem", "ItemType = 0 and ItemUnit <> '' and LowerLimit <> '' and UpLimit <> ''"), 50);
  EXPECT_GT(Count("TJItem", "ItemType = 1 and ItemsString like '%;%'"), 15);
  EXPECT_GT(Count("TJItem", "ItemType = 2 and ItemsString like '%;%'"), 3);
  EXPECT_GT(Count("TJItem", "IsHaveExamProcess = 1"), 140);
  // No type 2 item has an examination step.
  EXPECT_EQ(Count("TJItem", "ItemType = 2 and IsHaveExamProcess = 1"), 0);
  EXPECT_GT(Count("TJItem", "ChargeType = ''"), 0);
  EXPECT_GT(Count("TJItem", "ChargeType <> ''"), 100);
  // At least one type 1 item lists items it excludes.
  EXPECT_GT(Count("TJItem", "ExcludeItems <> '' and ItemType = 1"), 0);
  // Every member code names a catalogue item, and display orders are all different.
  EXPECT_EQ(Count("TJItem a", "a.ItemType > 0 and length(a.ItemsString) - length(replace(a.ItemsString, "
                              "';', '')) <> (select count(*) from TJItem b where "
                              "instr(a.ItemsString, b.ItemCode || ';') > 0)"),
            0);
  EXPECT_EQ(Query("select count(distinct DispOrder) from TJItem"), Query("select count(*) from TJItem"));
  // Each of these group names occurs exactly once as a type 1 item, so lookups by name are
  // unambiguous.
  for (const char* name : {"血常规", "肝功能", "电测听", "胸部X线", "肺功能", "心电图", "血压", "尿常规"})
    EXPECT_EQ(Count("TJItem", std::string("ItemType = 1 and ItemName = '") + name + "'"), 1) << name;
  // Both appraised and non-appraised summary settings exist.
  EXPECT_GT(Count("TJSummaryItemSet", "IsAppraise = 1"), 100);
  EXPECT_GT(Count("TJSummaryItemSet", "IsAppraise = 0"), 0);
}

TEST_F(DemoDatabaseTest, SettingsAreFilled) {
  // The entry under parent '06' with value '4' is the same code that the examinee tests below look
  // for in TJCheckResults.tijianjielun.
  EXPECT_EQ(Query("select DictName from TJDict where ParentDictID = '06' and Value = '4'"), "复查");
  for (const char* name : {"正常", "异常", "职业禁忌证"})
    EXPECT_EQ(Count("TJDict", std::string("ParentDictID = '06' and DictName = '") + name + "'"), 1) << name;
  // Phrases for the conclusion boxes, found by their pinyin initials.
  EXPECT_EQ(Query("select DictName from TJDict where PYCode = 'SEGPTLXJ'"), "双耳高频听力下降");
  EXPECT_GT(Count("TJDict", "ParentDictID in ('07', '08') and PYCode like '%ZD%'"), 2);
  // Every phrase under parents '07' and '08' has pinyin initials, so each one can be found by
  // them.
  EXPECT_EQ(Count("TJDict", "ParentDictID in ('07', '08') and (PYCode = '' or PYCode is null)"), 0);
  EXPECT_GT(Count("TJHazardView"), 50);
  // The hazard view spans exactly three CareerName values, the same three that every TJPersonRecs
  // row must use.
  EXPECT_EQ(Query("select count(distinct CareerName) from TJHazardView"), "3");
  for (const char* hazard : {"噪声", "粉尘", "苯", "铅", "高温"})
    EXPECT_EQ(Count("TJHazardView", std::string("HazardName = '") + hazard + "'") > 0, true) << hazard;
  EXPECT_EQ(Count("TJHazardCheckItem"), Count("TJHazardView"));  // no unknown codes
  // Re-check records keep names and codes as lists, each entry ending in ';'.
  EXPECT_GT(Count("TJReCheckItemRecords", "CheckItemNames like '%;' and reCheckItemcodes like '%;'"), 5);
  EXPECT_GE(Count("TJContract"), 5);
  // The sample type with this name has ID 1, and many samples use it.
  EXPECT_EQ(Query("select SampleTypeID from TJSampleType where SampleTypeName = '采血'"), "1");
  EXPECT_GT(Count("TJSamples", "SampleTypeID = 1"), 100);
}

// The contract search has something to show: every saved contract condition finds
// contracts, and not every one finds all of them.
TEST_F(DemoDatabaseTest, ContractConditionsTellContractsApart) {
  // For both demo users there are at least two contract conditions. Each must find at least one
  // contract, and at least two must find fewer than all, so the conditions pick out different
  // subsets.
  THostCustomQuery queries(*pool_);
  for (const char* user : {"admin", "nurse"}) {
    std::vector<std::string> names;
    queries.ListQueries("TJContract", user, names);
    ASSERT_GE(names.size(), 2u) << user;
    int narrower = 0;
    for (const std::string& name : names) {
      std::string sql;
      ASSERT_TRUE(queries.GetQuerySQL("TJContract", user, name, sql));
      const int found = Count("TJContract", sql);
      EXPECT_GT(found, 0) << user << " " << name;
      // The comparison yields a bool that adds as 0 or 1, so this counts the conditions narrower
      // than the whole table.
      narrower += found < Count("TJContract");
    }
    EXPECT_GE(narrower, 2) << user;
  }
}

TEST_F(DemoDatabaseTest, HostUsersConditionsParametersAndRule15) {
  // The admin user has an account value and the nurse has none. The nurse still has function
  // codes.
  const auto admin = THostUser::Load(*pool_, "admin");
  EXPECT_EQ(admin->AccountValue(), std::optional<std::string>("Zorby"));
  const auto nurse = THostUser::Load(*pool_, "nurse");
  EXPECT_EQ(nurse->AccountValue(), std::nullopt);
  EXPECT_FALSE(nurse->FunctionCodes().empty());

  THostCustomQuery queries(*pool_);
  for (const char* user : {"admin", "nurse"}) {
    for (const char* source : {"TJPersonBaseView", "TJContract"}) {
      std::vector<std::string> names;
      queries.ListQueries(source, user, names);
      ASSERT_FALSE(names.empty()) << user << " " << source;
      // Each condition runs on its source.
      for (const std::string& name : names) {
        std::string sql;
        ASSERT_TRUE(queries.GetQuerySQL(source, user, name, sql));
        // Each condition runs through sqlite directly inside a count over its source. A condition
        // that does not parse therefore shows up as "error" in the text, not as an exception.
        EXPECT_EQ(Rows(path_, std::string("select count(*) from ") + source + " where " + sql).find("error"),
                  std::string::npos)
            << name;
      }
    }
    std::string sql;
    // Both users share a condition that is simply "1=1" and one that finds at least one examinee.
    ASSERT_TRUE(queries.GetQuerySQL("TJPersonBaseView", user, "全部复检人员", sql));
    EXPECT_EQ(sql, "1=1");
    ASSERT_TRUE(queries.GetQuerySQL("TJPersonBaseView", user, "噪声作业", sql));
    EXPECT_GT(Count("TJPersonBaseView", sql), 0);
  }
  // HostSysParams holds exactly one parameter of this name.
  EXPECT_EQ(Count("HostSysParams", "ParamName = 'BInterfaceDataBase'"), 1);

  // Rule 15 draws the next bar code of a demo day after the ones already used.
  const std::string day = Query("select min(RegDate) from TJPersonRecs");
  // The rule's clock returns the earliest registration day. It reads year, month and day from the
  // day's text at offsets 0, 5 and 8, with widths 4, 2 and 2.
  const auto rule = THostNumberingRule::Load(*pool_, 15, [&] {
    return EncodeDate(std::stoi(day.substr(0, 4)), std::stoi(day.substr(5, 2)), std::stoi(day.substr(8, 2)));
  });
  ASSERT_EQ(rule->RuleNo(), 15);
  // The expected number is 10 characters: a 6-character prefix, then a zero-padded sequence one
  // past the count of bar codes already under that prefix. For example, 37 existing codes give
  // "0038". The new number must also not be in use yet.
  const std::string number = BuildNumber(*rule);
  EXPECT_EQ(number.size(), 10u);
  EXPECT_EQ(Count("TJPersonRecs", "BarID = '" + number + "'"), 0);
  const std::string prefix = number.substr(0, 6);
  char next[16];
  std::snprintf(next, sizeof next, "%04d", Count("TJPersonRecs", "BarID like '" + prefix + "%'") + 1);
  EXPECT_EQ(number, prefix + next);
}

TEST_F(DemoDatabaseTest, ExamineesWithFirstVisitsAndReChecks) {
  // All 200 examinees have a first visit, marked by an empty FirstBarID and TestID 0.
  EXPECT_EQ(Count("TJPersonRecs", "FirstBarID = '' and TestID = 0"), 200);
  // Every record has an 18-character ID card number, a non-empty name and one of the two sex
  // values.
  EXPECT_EQ(Count("TJPersonRecs", "length(NoOfIDCard) <> 18 or Name = '' or Sex not in ('男', '女')"), 0);
  EXPECT_EQ(Count("TJPersonRecs", "HazardName = '' or CareerName not in ('上岗前', '在岗期间', '离岗时')"), 0);
  EXPECT_GT(Count("TJPersonRecs", "IsReCheck = 1 and FirstBarID = ''"), 20);
  // A first visit concluded for re-check has a result concluded "4".
  EXPECT_EQ(Count("TJPersonRecs p", "IsReCheck = 1 and FirstBarID = '' and not exists (select 1 from "
                                    "TJCheckResults r where r.BarID = p.BarID and r.tijianjielun = '4')"),
            0);
  EXPECT_GT(Count("TJPersonRecs", "FirstBarID <> '' and IsCheckFlag = 0"), 0);   // open re-checks
  EXPECT_GT(Count("TJPersonRecs", "FirstBarID <> '' and IsCheckFlag = 1"), 0);   // concluded ones
  // Re-checks point at first visits concluded for re-check, with the next number.
  EXPECT_EQ(Count("TJPersonRecs r", "FirstBarID <> '' and not exists (select 1 from TJPersonRecs f where "
                                    "f.BarID = r.FirstBarID and f.IsReCheck = 1 and f.FirstBarID = '')"),
            0);
  // Every visit has results, and every result a catalogue item with an examination step.
  EXPECT_EQ(Count("TJPersonRecs p", "not exists (select 1 from TJCheckResults r where r.BarID = p.BarID)"), 0);
  EXPECT_EQ(Count("TJCheckResults r", "not exists (select 1 from TJItem i where i.ItemCode = r.ItemCode and "
                                      "i.IsHaveExamProcess = 1)"),
            0);
  // Each result matches a visit by both BarID and TestID, so results belong to one visit, not just
  // to an examinee.
  EXPECT_EQ(Count("TJCheckResults r", "not exists (select 1 from TJPersonRecs p where p.BarID = r.BarID and "
                                      "p.TestID = r.TestID)"),
            0);
  EXPECT_GT(Count("TJCheckResultsDesc"), 0);
  // There are more charges than examinees, and many sequence counters are already in use.
  EXPECT_GT(Count("TJCharge"), 200);
  EXPECT_GT(Count("HostSeqCounters"), 10);
}

TEST_F(DemoDatabaseTest, TheEngineFindsWhatToExamineAgain) {
  // Collects up to five first visits concluded for re-check that no record points back to yet, in
  // bar-code order. These examinees wait for a re-check to be proposed.
  const std::vector<std::string> waiting = [&] {
    std::vector<std::string> bars;
    const std::string rows = Rows(path_, "select BarID from TJPersonRecs f where IsReCheck = 1 and FirstBarID = '' "
                                         "and not exists (select 1 from TJPersonRecs r where r.FirstBarID = f.BarID) "
                                         "order by BarID limit 5");
    // Splits the Rows output at each newline. The newline Rows adds after the last row closes it,
    // so no empty entry is produced.
    for (size_t at = 0, end; (end = rows.find('\n', at)) != std::string::npos; at = end + 1)
      bars.push_back(rows.substr(at, end - at));
    return bars;
  }();
  ASSERT_FALSE(waiting.empty());
  for (const std::string& bar : waiting) {
    // A fresh engine is built per bar code, so nothing loaded for one examinee carries into the
    // next.
    TFullCheckResult engine;
    engine.Load("BarID = '" + bar + "'");
    // A waiting examinee loads as one group, has re-check codes and no open re-check, and gets a
    // proposal with at least one member.
    EXPECT_EQ(engine.GroupCount(), 1) << bar;
    EXPECT_FALSE(engine.ReCheckCodes().empty()) << bar;
    EXPECT_FALSE(engine.HasOpenReCheck()) << bar;
    EXPECT_GT(engine.ProposeReCheckItems().MemberCount(), 0) << bar;
  }
  // An examinee whose re-check is open: entered by the re-check's own bar code.
  const std::string open = Query("select BarID from TJPersonRecs where FirstBarID <> '' and IsCheckFlag = 0 "
                                 "order by BarID limit 1");
  TFullCheckResult engine;
  // Loading by an open re-check's own bar code gives at least two groups. The engine reports the
  // open re-check, and the last visit is the re-check itself.
  engine.Load("BarID = '" + open + "'");
  EXPECT_GE(engine.GroupCount(), 2);
  EXPECT_TRUE(engine.HasOpenReCheck());
  EXPECT_EQ(engine.LastVisit().BarID, open);
}

TEST_F(DemoDatabaseTest, PhotosAreJpegImagesThatDecode) {
  const auto photos = Photos(path_);
  // More than 150 of the 200 examinees have a photo. Each photo must decode as a 48 by 64 JPEG.
  ASSERT_GT(photos.size(), 150u);
  for (const auto& bytes : photos) {
    TJpegImage image;
    ASSERT_NO_THROW(image.LoadFromBytes(bytes));
    EXPECT_EQ(image.Width(), 48);
    EXPECT_EQ(image.Height(), 64);
  }
  // Every photo belongs to an existing examinee.
  EXPECT_EQ(Count("TJPhoto p", "not exists (select 1 from TJPersonRecs r where r.BarID = p.BarID)"), 0);
}

// What a few queries over a database return.
std::string Fingerprint(const std::string& path) {
  // Concatenates several query outputs into one text. Photos are reduced to their length and 32
  // bytes from offset 200 in hex. The item catalogue and the sequence counters are included whole.
  return Rows(path, "select BarID, Name, NoOfIDCard, Birthday, HazardName, IsReCheck, IsCheckFlag, SelItemCodes "
                    "from TJPersonRecs order by BarID") +
         Rows(path, "select BarID, ItemCode, TestID, ResultValue, tijianjielun from TJCheckResults "
                    "order by BarID, ItemCode, TestID") +
         Rows(path, "select count(*), sum(Rm) from TJCharge") +
         Rows(path, "select BarID, length(Photo), hex(substr(Photo, 200, 32)) from TJPhoto order by BarID") +
         Rows(path, "select BarID, SampleID, InPutTime from TJSamples order by BarID, SampleID") +
         Rows(path, "select * from TJItem order by ItemID") +
         Rows(path, "select * from HostSeqCounters order by CounterMask");
}

// Builds 60 examinees with seed 7 twice and with seed 8 once. The two seed 7 files must match
// exactly. Seed 8 must give different names and ID numbers, while TJItem is identical for both
// seeds.
TEST(DemoDatabase, SameSeedGivesTheSameDatabase) {
  TempDir dir;
  CreateDemoDatabase(dir.File("a.db"), 60, 7);
  CreateDemoDatabase(dir.File("b.db"), 60, 7);
  CreateDemoDatabase(dir.File("c.db"), 60, 8);
  const std::string a = Fingerprint(dir.File("a.db"));
  // The size floor keeps the comparison from passing on two empty fingerprints. The absence of
  // "error" shows that every query prepared.
  EXPECT_GT(a.size(), 10000u);
  EXPECT_EQ(a.find("error"), std::string::npos);
  EXPECT_EQ(a, Fingerprint(dir.File("b.db")));
  EXPECT_NE(Rows(dir.File("a.db"), "select Name, NoOfIDCard from TJPersonRecs order by rowid"),
            Rows(dir.File("c.db"), "select Name, NoOfIDCard from TJPersonRecs order by rowid"));
  // The catalogue does not depend on the seed.
  EXPECT_EQ(Rows(dir.File("a.db"), "select * from TJItem order by ItemID"),
            Rows(dir.File("c.db"), "select * from TJItem order by ItemID"));
}

TEST(DemoDatabase, RefusesAnExistingFileAndLeavesItAlone) {
  TempDir dir;
  // Writes a non-database file. CreateDemoDatabase must throw EDBException whose text says "not
  // empty" and names the path, and the file's bytes must stay unchanged.
  const std::string path = dir.Write("busy.db", "someone else's data");
  try {
    CreateDemoDatabase(path, 10, 1);
    ADD_FAILURE() << "a non-empty file was taken over";
  } catch (const EDBException& e) {
    EXPECT_NE(std::string(e.what()).find("not empty"), std::string::npos) << e.what();
    EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << e.what();
  }
  std::ifstream in(path, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "someone else's data");

  // A database made once is refused the second time, too.
  const std::string made = dir.File("made.db");
  CreateDemoDatabase(made, 5, 1);
  // The second call on the same file throws. The count of 5 first visits shows the database from
  // the first call is left intact.
  EXPECT_THROW(CreateDemoDatabase(made, 5, 1), EDBException);
  EXPECT_EQ(QueryText(made, "select count(*) from TJPersonRecs where FirstBarID = ''"), "5");
}

TEST(DemoDatabase, RefusesAnImpossibleNumberOfExamineesBeforeWriting) {
  TempDir dir;
  // Zero, a negative count and one past kMaxDemoPersons each throw EHostError, and no file
  // appears, so the count is checked before anything is written. The offset of 10 keeps the file
  // names distinct and non-negative: -3 gives "n7.db".
  for (int persons : {0, -3, kMaxDemoPersons + 1}) {
    const std::string path = dir.File("n" + std::to_string(persons + 10) + ".db");
    EXPECT_THROW(CreateDemoDatabase(path, persons, 1), EHostError) << persons;
    EXPECT_FALSE(std::filesystem::exists(path)) << persons;
  }
}

}  // namespace
}  // namespace korva::host::test
