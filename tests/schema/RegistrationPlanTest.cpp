// Every statement that loading an examinee, proposing the re-check items and
// registering the re-check visit sends to the embedded database, caught on the
// connection as the engine runs it (after translation), is planned with a key or an
// index on the big tables: visits, results, criteria, samples, photos and charges
// are searched, never scanned.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "catalogue/CheckResultManager.h"
#include "catalogue/Item.h"
#include "catalogue/SampleType.h"
#include "common/Notices.h"
#include "db/DBConnection.h"
#include "db/SqliteEngine.h"
#include "db/TsqlFunctions.h"
#include "persist/NumberingRule.h"
#include "recheck/FullCheckResult.h"
#include "recheck/ReCheckWorklist.h"
#include "records/CheckResultInput.h"
#include "records/CheckResults.h"
#include "support/RecheckFixture.h"
#include "support/RegistrationHost.h"
#include "support/TestHost.h"

namespace korva {
namespace {

std::string Upper(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return text;
}

// The big tables, and the views that are plain projections of one of them.
const std::map<std::string, std::string>& BigRelations() {
  static const std::map<std::string, std::string> relations = {
      {"TJPERSONRECS", "TJPERSONRECS"},         {"TJPERSONBASEVIEW", "TJPERSONRECS"},
      {"TJCHECKRESULTS", "TJCHECKRESULTS"},     {"TJCHECKRESULTSBASEVIEW", "TJCHECKRESULTS"},
      {"TJCHECKRESULTSDESC", "TJCHECKRESULTSDESC"}, {"TJSAMPLES", "TJSAMPLES"},
      {"TJPHOTO", "TJPHOTO"},                   {"TJCHARGE", "TJCHARGE"}};
  return relations;
}

// The big table a name of the plan stands for: a table, a view, or an alias the
// statement gives one of them. Empty for anything else.
std::string BigTableOf(const std::string& name, const std::map<std::string, std::string>& aliases) {
  std::string key = Upper(name);
  auto alias = aliases.find(key);
  if (alias != aliases.end()) key = alias->second;
  auto big = BigRelations().find(key);
  return big == BigRelations().end() ? std::string() : big->second;
}

// Alias -> relation for the FROM and JOIN clauses of a statement ("from T a",
// "join T as a", "from X a, T b").
std::map<std::string, std::string> Aliases(const std::string& sql) {
  std::map<std::string, std::string> aliases;
  static const std::regex source(
      R"((?:\bfrom|\bjoin|,)\s+(\w+)(?:\s+(?:as\s+)?(\w+))?)", std::regex::icase);
  static const std::set<std::string> keywords = {"WHERE", "ON", "LEFT", "INNER", "JOIN", "ORDER",
                                                 "GROUP", "LIMIT", "SET", "VALUES", "UNION"};
  for (auto it = std::sregex_iterator(sql.begin(), sql.end(), source); it != std::sregex_iterator();
       ++it) {
    const std::string relation = Upper((*it)[1]);
    const std::string alias = Upper((*it)[2]);
    if (!alias.empty() && !keywords.count(alias)) aliases[alias] = relation;
  }
  return aliases;
}

bool ReadsBigTable(const std::string& sql) {
  const std::string upper = Upper(sql);
  for (const auto& [name, table] : BigRelations()) {
    static_cast<void>(table);
    const std::regex word("\\b" + name + "\\b");
    if (std::regex_search(upper, word)) return true;
  }
  return false;
}

class RegistrationPlanTest : public test::RecheckTest {
 protected:
  void SetUp() override {
    RecheckTest::SetUp();
    if (IsSkipped()) return;  // no server for this engine
    Exec("insert into TJSampleType(SampleTypeID, SampleTypeName) values (1, '采血');"
         "insert into TJSamples(BarID, SampleID, TestID, SampleTypeID, InPutTime) values "
         " ('B0', 'S0001', 0, 1, '2026-01-05 08:00:00');"
         "insert into TJPhoto(BarID, Operator, Photo, TypeOfPhoto) values ('B0', 'nurse', x'', 'JPEG');"
         "insert into TJCharge(BarID, ItemName, Rm, TestID) values ('B0', '检查费', 10, 0);"
         "insert into TJCheckResultsDesc(BarID, ItemCode, TestID, CriterionID) values "
         " ('B2', '000101', 2, 7);"
         "insert into TJReCheckItemRecords(ProcessName, CheckItemNames, reCheckItemcodes, PRI) "
         " values ('血压复查', '100001;100003;', '100001;', 1);");
    registration_.Install();
  }
  void TearDown() override {
    if (traced_) sqlite3_trace_v2(traced_, 0, nullptr, nullptr);
    registration_.Remove();
    RecheckTest::TearDown();
  }

  // From now on, every statement the thread's connection runs is kept.
  void CatchStatements() {
    TIntfPtr<IDBConnection> connection = pool_->AcquireConnection(CurrentThreadID());
    if (!connection->GetConnected()) connection->OpenConnection();
    auto* db = dynamic_cast<TDBConnection*>(connection.Get());
    ASSERT_NE(db, nullptr);
    auto* engine = dynamic_cast<SqliteEngine*>(db->Engine());
    ASSERT_NE(engine, nullptr);
    traced_ = engine->Handle();
    sqlite3_trace_v2(
        traced_, SQLITE_TRACE_STMT,
        [](unsigned, void* self, void*, void* text) {
          static_cast<RegistrationPlanTest*>(self)->sent_.emplace_back(static_cast<const char*>(text));
          return 0;
        },
        this);
  }

  // The plan's lines for `sql`, on a connection of our own.
  std::vector<std::string> Plan(const std::string& sql) {
    sqlite3* db = nullptr;
    EXPECT_EQ(sqlite3_open_v2(path_.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    RegisterTsqlFunctions(db);  // the statements call them as the library's connection does
    sqlite3_stmt* st = nullptr;
    std::vector<std::string> details;
    if (sqlite3_prepare_v2(db, ("EXPLAIN QUERY PLAN " + sql).c_str(), -1, &st, nullptr) != SQLITE_OK) {
      ADD_FAILURE() << sqlite3_errmsg(db) << "\n" << sql;
    } else {
      while (sqlite3_step(st) == SQLITE_ROW)
        details.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(st, 3)));
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    return details;
  }

  test::RegistrationHost registration_;
  test::TCounterStore& store_ = registration_.store;
  test::TTestRule& rule_ = registration_.rule;
  test::TestHost*& host_ = registration_.host;
  TCollectedNotices notices_;
  sqlite3* traced_ = nullptr;
  std::vector<std::string> sent_;
};

TEST_F(RegistrationPlanTest, LoadAndRegistrationSearchTheBigTables) {
  CatchStatements();
  std::string bar;
  {
    TFullCheckResult engine;
    engine.Load("BarID = 'B2'");  // entered by a re-check visit
    // A result page opens each row's descriptions; they are read on demand.
    for (int g = 0; g < engine.GroupCount(); ++g) {
      TCheckResultInput& group = engine.GroupByKey(engine.GroupKey(g));
      for (int i = 0; i < group.ResultList().Count(); ++i)
        if (TCheckResults* r = group.Result(i)) r->Descs();
    }
    engine.ProposeReCheckItems();
    RebuildSelection(engine.ProposedItems(), "900001;100003;000107;");
    bar = engine.RegisterReCheck("HT-01", notices_);
  }
  ASSERT_FALSE(bar.empty());

  std::set<std::string> statements;
  for (const std::string& sql : sent_)
    if (ReadsBigTable(sql)) statements.insert(sql);
  ASSERT_FALSE(statements.empty());

  std::set<std::string> searched;  // big tables some plan searches
  std::set<std::string> written;   // big tables a plain insert writes
  for (const std::string& sql : statements) {
    const std::string upper = Upper(sql);
    // A plain insert of values reads nothing.
    if (upper.find("INSERT") != std::string::npos && upper.find("SELECT") == std::string::npos) {
      static const std::regex into(R"(INSERT\s+(?:INTO\s+)?(\w+))");
      std::smatch m;
      if (std::regex_search(upper, m, into) && BigRelations().count(m[1])) written.insert(m[1]);
      continue;
    }
    const std::vector<std::string> plan = Plan(sql);
    if (std::getenv("KORVA_SHOW_PLANS")) std::printf("%s\n", (sql + "\n" + [&] {
      std::string t;
      for (const std::string& line : plan) t += "  " + line + "\n";
      return t;
    }()).c_str());
    std::string text;
    for (const std::string& line : plan) text += "  " + line + "\n";
    SCOPED_TRACE(sql + "\n" + text);
    const std::map<std::string, std::string> aliases = Aliases(sql);
    bool usesKey = false;
    static const std::regex step(R"(^(SCAN|SEARCH) (\w+)(?: AS (\w+))?( USING .*)?)");
    for (const std::string& line : plan) {
      std::smatch m;
      if (!std::regex_search(line, m, step)) continue;
      const std::string table = BigTableOf(m[2], aliases);
      if (table.empty()) continue;
      EXPECT_NE(m[1], "SCAN") << table << " is read in full";
      if (m[1] == "SEARCH" && m[4].matched) {
        usesKey = true;
        searched.insert(table);
      }
    }
    EXPECT_TRUE(usesKey) << "no key or index of a big table is used";
  }
  // The statements caught cover every big table: charge rows are only written.
  for (const char* table : {"TJPERSONRECS", "TJCHECKRESULTS", "TJCHECKRESULTSDESC", "TJSAMPLES", "TJPHOTO"})
    EXPECT_TRUE(searched.count(table)) << table << " is never searched";
  for (const char* table : {"TJPERSONRECS", "TJCHECKRESULTS", "TJPHOTO", "TJCHARGE"})
    EXPECT_TRUE(written.count(table)) << table << " is never written";
}

// The worklist reads every first visit concluded for re-check with one statement:
// the visits, their latest re-check, their notices and the "not to be done"
// records are each searched by a key or an index, with or without the filters.
TEST_F(RegistrationPlanTest, WorklistSearchesEveryTable) {
  Exec("update TJPersonRecs set NameOfUnits = '恒远化工', RegDate = '2025-03-01' where BarID = 'B0';"
       "insert into TJReCheckNotice(FirstBarID, PrintedAt) values ('B0', '2025-03-02');"
       "insert into TJReCheckWaiver(FirstBarID, Reason, RecordedAt) values ('B0', '本人拒绝', '2025-03-03');");
  CatchStatements();
  TWorkFilter narrow;
  narrow.employer = "恒远化工";
  narrow.from = EncodeDate(2025, 1, 1);
  narrow.to = EncodeDate(2025, 12, 31);
  EXPECT_EQ(TReCheckWorklist::List({}, EncodeDate(2025, 3, 5)).size(), 1u);
  EXPECT_EQ(TReCheckWorklist::List(narrow, EncodeDate(2025, 3, 5)).size(), 1u);
  int lists = 0;
  for (const std::string& sql : sent_) {
    if (Upper(sql).find("TJRECHECKWAIVER") == std::string::npos) continue;
    ++lists;
    std::string text;
    for (const std::string& line : Plan(sql)) text += "  " + line + "\n";
    SCOPED_TRACE(sql + "\n" + text);
    for (const char* table : {"p", "r", "x", "n", "w"}) {
      EXPECT_EQ(text.find(std::string("SCAN ") + table + "\n"), std::string::npos) << table;
      EXPECT_NE(text.find(std::string("SEARCH ") + table + " USING"), std::string::npos) << table;
    }
  }
  EXPECT_EQ(lists, 2);
}

}  // namespace
}  // namespace korva
