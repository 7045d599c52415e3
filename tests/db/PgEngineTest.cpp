// The PostgreSQL target: the dialect's pure rewrites, then the library's statements
// run on a real server (KORVA_PG; skipped with a clear line without one) on a
// database made from schema/postgres.sql.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "common/Exceptions.h"
#include "db/DBConnection.h"
#include "db/DBStatement.h"
#include "db/PgDialect.h"
#include "db/PgEngine.h"
#include "db/PgSchema.h"
#include "db/TsqlTranslator.h"
#include "support/PgDatabase.h"

namespace korva {
namespace {

TEST(PgDialect, MarkersIdentityAndCalls) {
  struct Case {
    const char* sql;
    bool identityKnown;
    const char* expected;
    int markers;
  } cases[] = {
      {"insert into P values('B1', :P, :Q)", false, "insert into P values('B1', $1, $2)", 2},
      {"select ':P', \":Q\" -- :R\n from T where a::text = b", false,
       "select ':P', \":Q\" -- :R\n from T where a::text = b", 0},
      {"SELECT korva_identity() AS IdentityID", true, "SELECT lastval() AS IdentityID", 0},
      {"SELECT korva_identity() AS IdentityID", false, "SELECT CAST(NULL AS bigint) AS IdentityID",
       0},
      {"select 'korva_identity()' from x_korva_identity()", true,
       "select 'korva_identity()' from x_korva_identity()", 0},
  };
  for (const Case& c : cases) {
    int markers = -1;
    EXPECT_EQ(PgStatementText(c.sql, c.identityKnown, &markers), c.expected) << c.sql;
    EXPECT_EQ(markers, c.markers) << c.sql;
  }
  EXPECT_EQ(PgProcedureCall("p_SendToBInterface", {"O'B", "000123", "-2"}),
            "SELECT p_SendToBInterface('O''B', '000123', '-2')");
  EXPECT_EQ(PgInsertTarget("  /* x */ Insert Into dbo.TJCharge (BarID) values ('a')"), "tjcharge");
  EXPECT_EQ(PgInsertTarget("insert TJCharge values (1)"), "");  // translated first: never seen
  EXPECT_EQ(PgInsertTarget("update TJCharge set Rm = 1"), "");
}

// Values come out only where the statement gives them their type, and the rest of
// the text stays as it was.
TEST(PgDialect, ValuesBecomeParametersWhereTheStatementTypesThem) {
  constexpr unsigned kText = 0, kInt4 = 23, kInt8 = 20, kNumeric = 1700;
  struct Case {
    const char* sql;
    const char* text;  // nullptr: left as it is
    std::vector<std::string> values;
    std::vector<unsigned> types;
  } cases[] = {
      {"Select * from V Where A.BarID = '2600' and B.ItemType = 0 Order By B.DispOrder",
       "Select * from V Where A.BarID = $1 and B.ItemType = 0 Order By B.DispOrder", {"2600"},
       {kText}},
      {"Insert Into T (A, B, C, D, E) Values('O''B', '', -3, 0.00, 5000000000)",
       "Insert Into T (A, B, C, D, E) Values($1, $2, $3, $4, $5)",
       {"O'B", "", "-3", "0.00", "5000000000"}, {kText, kText, kInt4, kNumeric, kInt8}},
      {"select a from T where HazardName in ('锰','二氧化硅') and CareerName = '在岗期间' order by a",
       "select a from T where HazardName in ($1,$2) and CareerName = $3 order by a",
       {"锰", "二氧化硅", "在岗期间"}, {kText, kText, kText}},
      // Left in the text: function arguments, select lists, LIMIT, constants compared
      // with each other, a value joined to others, a cast.
      {"Select * from R Where CharIndex('0018', Codes) > 0 Order by PRI LIMIT 1",
       "Select * from R Where CharIndex('0018', Codes) > 0 Order by PRI LIMIT 1", {}, {}},
      {"select 'x' as Said, 1 from T where 1=1 and N = 'a' || b and M = 'c'::citext",
       "select 'x' as Said, 1 from T where 1=1 and N = 'a' || b and M = 'c'::citext", {}, {}},
      {"select sum(case when F = 'a' then 1 else 0 end) from T where G >= -2 and H in (1, 'b')",
       "select sum(case when F = $1 then 1 else 0 end) from T where G >= -2 and H in (1, $2)",
       {"a", "b"}, {kText, kText}},
      {"insert into P (a, b) select 'x', max(b) + 1 from P where a = 'y'",
       "insert into P (a, b) select 'x', max(b) + 1 from P where a = $1", {"y"}, {kText}},
      // Not taken at all.
      {"update T set A = 'x'", nullptr, {}, {}},
      {"select * from T where a = $1", nullptr, {}, {}},
      {"select * from T where a = E'\\n'", nullptr, {}, {}},
      {"select * from T -- where a = 'x'", nullptr, {}, {}},
      {"select * from T where d = date '2025-01-01' and e = 'x'",
       "select * from T where d = date '2025-01-01' and e = $1", {"x"}, {kText}},
      {"select * from T where d = date'2025-01-01'", nullptr, {}, {}},
      {"select * from T where a = 'open", nullptr, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sql);
    const TPgParameterized p = PgParameterize(c.sql);
    EXPECT_EQ(p.done, c.text != nullptr);
    if (!c.text) continue;
    EXPECT_EQ(p.text, c.text);
    EXPECT_EQ(p.values, c.values);
    EXPECT_EQ(p.types, c.types);
  }
}

// The T-SQL functions of the schema (schema/postgres.sql) under the names it gives them.
TEST(PgDialect, TranslatorWritesPostgresFunctions) {
  struct Case {
    const char* tsql;
    const char* expected;
  } cases[] = {
      {"Select CharIndex('a', Name, 2) from T", "Select CharIndex('a', Name, 2) from T"},
      {"select Name + ' (' + BarID + ')' from T",
       "select Name + CAST(' (' AS citext) + BarID + CAST(')' AS citext) from T"},
      {"select top 1 + N'a' + Name", "select  CAST('a' AS citext) + Name LIMIT 1"},
      {"select 1 + 2, a + b from T", "select 1 + 2, a + b from T"},
      {"select IsNull(a, ''), Left(a, 2), Right(a, 1), SubString(a, 1, 2), Replace(a, 'x', 'y')",
       "select coalesce(a, ''), korva_left(a, 2), korva_right(a, 1), korva_substring(a, 1, 2), "
       "korva_replace(a, 'x', 'y')"},
      {"select Cast(x As Int), Cast(x As varchar(10)), Cast(x As datetime), Cast(x As date)",
       "select korva_cast_int(x, 'Int'), korva_cast_text(x, 'varchar(10)'), korva_datetime(x), "
       "CAST(korva_datetime(x) AS date)"},
      {"select Cast(x + 1 As decimal(10, 2)), Cast(x As float)",
       "select CAST(x + 1 AS numeric(10, 2)), CAST(x AS double precision)"},
      {"select Convert(varchar(7), RegDate, 120), Convert(int, '42'), Convert(datetime, d, 120)",
       "select korva_convert('varchar(7)', RegDate, 120), korva_cast_int('42', 'int'), "
       "korva_datetime(d)"},
      {"select DateAdd(day, 1, d), DateDiff(mm, a, b), DatePart('dw', d)",
       "select DateAdd('day', 1, d), DateDiff('mm', a, b), DatePart('dw', d)"},
      {"select [Name], [Odd]]\"Name] from T", "select \"name\", \"odd]\"\"name\" from T"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(TranslateTsql(c.tsql, TsqlTarget::kPostgres).sql, c.expected) << c.tsql;
  EXPECT_THROW(TranslateTsql("select Cast(1 As geography)", TsqlTarget::kPostgres), Exception);
  TTranslationCache cache(8, TsqlTarget::kPostgres);
  for (int i = 0; i < 2; ++i)  // the second answer comes from the cache
    EXPECT_EQ(
        cache.Translate("Select Top 1 Left('x" + std::to_string(i) + "', 1) + Name from T").sql,
        "Select korva_left('x" + std::to_string(i) + "', 1) + Name from T LIMIT 1");
}

class PgEngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!pg_.Available()) GTEST_SKIP() << pg_.Why();
    CreatePostgresSchema(pg_.Settings());
    conn_ = TIntfPtr<IDBConnection>(new TDBConnection);
    const TConnectionSettings s = pg_.Settings();
    conn_->SetConnectionInfo(s.initialCatalog, s.userID, s.password, s.dataSource);
    conn_->OpenConnection();
    st_ = conn_->CreateStatement();
  }
  std::string One(const std::string& sql) { return st_->OpenSQL(sql)->Fields(0).AsString(); }

  test::PgDatabase pg_;
  TIntfPtr<IDBConnection> conn_;
  TIntfPtr<IDBStatement> st_;
};

// The library's T-SQL forms, as its templates fill them, run as written.
TEST_F(PgEngineTest, RunsTheLibrarysStatements) {
  const char* const writes[] = {
      "Insert Into TJItem (ItemID, ItemCode, ItemName, ItemType, ItemsString, DispOrder) Values "
      "(1, '000123', '血压', 0, '', 1)",
      "Insert TJItem (ItemID, ItemCode, ItemName, ItemType, ItemsString, DispOrder) Values "
      "(2, '000200', '组合', 1, '000123;', 2)",
      "Insert Into TJPersonRecs (BarID, Name, FirstBarID, TestID, IsReCheck, RegDate) Values "
      "('2301050001', 'O''Neil', '', 0, 1, '2024-1-5')",
      "insert into TJCheckResults (BarID, ItemCode, TestID, ChkDt) values ('2301050001', "
      "'000123', 0, '1899-12-30')",
      "Insert Into TJDict (DictID, ParentDictID, DictName) Values ('0601', '06', '正常')",
      "UPDATE TJContract SET Code='HT-01', RegDate='2024-01-05', UnitName='某某机械厂'WHERE ID = "
      "4 ",
      "exec p_SendToBInterface '2301050001', '000123', '1'",
  };
  for (const char* sql : writes) {
    SCOPED_TRACE(sql);
    EXPECT_NO_THROW(st_->ExecSQL(sql));
  }
  EXPECT_EQ(One("SELECT CASE WHEN MAX(ItemID) IS NULL THEN 1 ELSE MAX(Cast(ItemID As Int)) + 1 "
                "END FROM TJItem"),
            "3");
  EXPECT_EQ(One("SELECT CASE WHEN MAX(ItemCode) IS NULL THEN 1 ELSE MAX(ItemCode) + 1 END FROM "
                "TJItem"),
            "201");  // text plus a number is a number, as on SQL Server
  EXPECT_EQ(One("Select Name + ' (' + BarID + ')' from TJPersonRecs"), "O'Neil (2301050001)");
  EXPECT_EQ(One("Select A.BarID + B.ItemCode from TJCheckResults A, TJItem B where B.ItemID = 1"),
            "2301050001000123");  // text plus text joins
  EXPECT_EQ(One("select count(*) from TJItem a INNER JOIN TJItem b on b.ItemsString like '%' + "
                "a.ItemCode + '%' and b.ItemType = 1"),
            "1");
  EXPECT_EQ(One("Select CharIndex(';', ItemsString) from TJItem where ItemCode = '000200'"), "7");
  EXPECT_EQ(One("select Name from TJPersonBaseView Where IsReCheck = 1 and FirstBarID = ''  and "
                "BarID = '2301050001' Order By TestID"),
            "O'Neil");
  // Text compares without regard to case, as on SQL Server.
  EXPECT_EQ(One("select count(*) from TJPersonRecs where Name = 'o''neil'"), "1");
  EXPECT_EQ(One("select count(*) from TJPersonRecs where Name like 'O''N%'"), "1");
  EXPECT_EQ(One("select ChkDt from TJCheckResults"), "1899-12-30 00:00:00");
  EXPECT_EQ(One("select count(*) from TJBInterface where BarID = '2301050001' and TestID = 1"),
            "1");
  st_->ExecSQL("Delete TJDict Where ParentDictID = '06' And DictID = '0601'");
  EXPECT_EQ(One("select count(*) from TJDict"), "0");
  EXPECT_THROW(st_->ExecSQL("exec p_send '2301050001', '000123', '1'"), EDatabaseError);
}

TEST_F(PgEngineTest, IdentityOfTheLastInsert) {
  int id = 0;
  for (int expected : {1, 2}) {
    st_->ExecSQL("Insert Into TJCharge (BarID, ItemName, TestID) Values ('B1', '检查费', 0)");
    st_->GetIdentity("SELECT @@IDENTITY AS IdentityID", id);
    EXPECT_EQ(id, expected);
  }
}

// A refused insert inside a transaction leaves the transaction usable, as on SQL
// Server (a key another workstation took first is something callers recover from).
TEST_F(PgEngineTest, RefusedInsertLeavesTheTransactionUsable) {
  st_->ExecSQL("insert into HostSeqCounters (CounterMask, CounterValue) values ('M', 1)");
  conn_->BeginTrans();
  EXPECT_THROW(
      st_->ExecSQL("insert into HostSeqCounters (CounterMask, CounterValue) values ('m', 1)"),
      EDatabaseError);  // the key ignores case
  st_->ExecSQL(
      "update HostSeqCounters set CounterValue = CounterValue + 1 where CounterMask = 'M'");
  st_->ExecSQL("insert into HostSeqCounters (CounterMask, CounterValue) values ('N', 5)");
  conn_->CommitTrans();
  EXPECT_EQ(pg_.Query("select CounterValue from HostSeqCounters where CounterMask = 'M'"), "2");
  EXPECT_EQ(pg_.Query("select CounterValue from HostSeqCounters where CounterMask = 'N'"), "5");
  // Rolled back whole when asked.
  conn_->BeginTrans();
  st_->ExecSQL("insert into HostSeqCounters (CounterMask, CounterValue) values ('O', 1)");
  conn_->RollbackTrans();
  EXPECT_EQ(pg_.Query("select count(*) from HostSeqCounters"), "2");
}

// Queued statements inside a transaction go to the server together: BEGIN with them,
// one round trip for the lot, COMMIT after; each in order, reading the identity of
// the insert before it, the last one's rows in the data set.
TEST_F(PgEngineTest, BatchInATransactionTakesOneRoundTrip) {
  auto* engine = dynamic_cast<PgEngine*>(static_cast<TDBConnection*>(conn_.Get())->Engine());
  ASSERT_NE(engine, nullptr);
  long before = engine->RoundTrips();
  conn_->BeginTrans();
  conn_->CommitTrans();
  EXPECT_EQ(engine->RoundTrips() - before, 0);  // nothing to begin or commit

  before = engine->RoundTrips();
  st_->AddSQL("insert into HostSeqCounters (CounterMask, CounterValue) values ('A', 1)");
  st_->AddSQL("update HostSeqCounters set CounterValue = CounterValue + 1 where CounterMask = 'A'");
  st_->AddSQL("Insert Into TJCharge (BarID, ItemName, TestID) Values ('B1', '检查费', 0)");
  st_->AddSQL("SELECT @@IDENTITY AS IdentityID");
  EXPECT_TRUE(st_->ExecSQLs(true));
  EXPECT_EQ(engine->RoundTrips() - before, 2);  // the batch with its BEGIN, then COMMIT
  EXPECT_EQ(st_->GetDataSet()->FieldByName("IdentityID").AsInteger(), 1);
  EXPECT_EQ(pg_.Query("select CounterValue from HostSeqCounters where CounterMask = 'A'"), "2");

  // A statement alone in a transaction: BEGIN travels with it.
  before = engine->RoundTrips();
  conn_->BeginTrans();
  st_->ExecSQL("update HostSeqCounters set CounterValue = 7 where CounterMask = 'A'");
  conn_->CommitTrans();
  EXPECT_EQ(engine->RoundTrips() - before, 2);
  EXPECT_EQ(pg_.Query("select CounterValue from HostSeqCounters where CounterMask = 'A'"), "7");
}

// Under READ COMMITTED a read transaction costs no round trip of its own; a write
// inside one begins the real transaction first, so rolling back undoes it. Under a
// stricter isolation the selects share the transaction's snapshot, BEGIN and COMMIT
// included.
TEST_F(PgEngineTest, AReadTransactionBeginsOnTheServerOnlyWhenItMatters) {
  auto engineOf = [](IDBConnection& c) {
    return dynamic_cast<PgEngine*>(static_cast<TDBConnection&>(c).Engine());
  };
  PgEngine* engine = engineOf(*conn_);
  ASSERT_NE(engine, nullptr);
  st_->ExecSQL("insert into HostSeqCounters (CounterMask, CounterValue) values ('A', 1)");
  long before = engine->RoundTrips();
  st_->AddSQL("select CounterValue from HostSeqCounters where CounterMask = 'A'");
  EXPECT_TRUE(st_->ExecSQLs(true));
  EXPECT_EQ(st_->GetDataSet()->Fields(0).AsString(), "1");
  EXPECT_EQ(engine->RoundTrips() - before, 1);
  EXPECT_FALSE(conn_->GetInTransaction());

  engine->BeginReadTrans();
  EXPECT_TRUE(conn_->GetInTransaction());
  EXPECT_EQ(One("select count(*) from HostSeqCounters"), "1");
  st_->ExecSQL("insert into HostSeqCounters (CounterMask, CounterValue) values ('B', 1)");
  EXPECT_EQ(One("select count(*) from HostSeqCounters"), "2");
  conn_->RollbackTrans();
  EXPECT_EQ(pg_.Query("select count(*) from HostSeqCounters"), "1") << "the write went back";
  EXPECT_FALSE(conn_->GetInTransaction());

  pg_.Exec("ALTER DATABASE " + pg_.Name() + " SET default_transaction_isolation = 'repeatable read'");
  TIntfPtr<IDBConnection> strict(new TDBConnection);
  const TConnectionSettings s = pg_.Settings();
  strict->SetConnectionInfo(s.initialCatalog, s.userID, s.password, s.dataSource);
  strict->OpenConnection();
  TIntfPtr<IDBStatement> st = strict->CreateStatement();
  before = engineOf(*strict)->RoundTrips();
  st->AddSQL("select CounterValue from HostSeqCounters where CounterMask = 'A'");
  EXPECT_TRUE(st->ExecSQLs(true));
  EXPECT_EQ(engineOf(*strict)->RoundTrips() - before, 2) << "BEGIN with the select, then COMMIT";
}

// Selects read ahead go to the server in one message; each is then answered without
// a round trip, as often as it is asked, and nothing stale outlives a write or a
// transaction.
TEST_F(PgEngineTest, SelectsReadAheadTakeOneRoundTrip) {
  auto* engine = dynamic_cast<PgEngine*>(static_cast<TDBConnection*>(conn_.Get())->Engine());
  ASSERT_NE(engine, nullptr);
  st_->ExecSQL("insert into HostSeqCounters (CounterMask, CounterValue) values ('A', 1)");
  const std::string count = "select count(*) from HostSeqCounters";
  const std::string value = "Select Top 1 CounterValue from HostSeqCounters where CounterMask = 'a'";
  const std::string missing = "select * from TJNoSuchTable";
  const std::string later = "select 'after the failure' as Said";

  long before = engine->RoundTrips();
  const std::vector<std::string> selects = {count, value};
  engine->ReadAhead(selects);
  EXPECT_EQ(engine->RoundTrips() - before, 1);
  EXPECT_EQ(One(value), "1");
  EXPECT_EQ(One("select 'another select' as Said"), "another select");  // leaves the answers
  EXPECT_EQ(One(count), "1");
  EXPECT_EQ(One(value), "1");
  EXPECT_EQ(One(count), "1");
  EXPECT_EQ(engine->RoundTrips() - before, 2) << "two answers read ahead, one other select";
  // A read transaction that never reaches the server keeps them.
  engine->BeginReadTrans();
  EXPECT_EQ(One(count), "1");
  conn_->CommitTrans();
  EXPECT_EQ(One(count), "1");
  EXPECT_EQ(engine->RoundTrips() - before, 2);

  struct Case {
    const char* what;
    std::function<void()> between;
    std::string expected;
  } cases[] = {
      {"a write",
       [&] { st_->ExecSQL("insert into HostSeqCounters (CounterMask, CounterValue) values ('B', 1)"); },
       "2"},
      {"a transaction",
       [&] {
         conn_->BeginTrans();
         st_->ExecSQL("insert into HostSeqCounters (CounterMask, CounterValue) values ('C', 1)");
         conn_->CommitTrans();
       },
       "3"},
      {"a queued batch",
       [&] {
         st_->AddSQL("insert into HostSeqCounters (CounterMask, CounterValue) values ('D', 1)");
         st_->ExecSQLs(false);
       },
       "4"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<std::string> again = {count, value};
    engine->ReadAhead(again);
    c.between();
    EXPECT_EQ(One(count), c.expected) << "read after it, not before";
  }

  // A failing select is not kept, nor anything after it; each runs when opened and
  // fails with its own words there.
  const std::vector<std::string> failing = {value, missing, later};
  engine->ReadAhead(failing);
  before = engine->RoundTrips();
  EXPECT_EQ(One(value), "1");
  EXPECT_EQ(engine->RoundTrips() - before, 0);
  try {
    st_->OpenSQL(missing);
    ADD_FAILURE() << "no error";
  } catch (const EDatabaseError& e) {
    EXPECT_NE(std::string(e.what()).find("tjnosuchtable"), std::string::npos) << e.what();
  }
  EXPECT_EQ(One(later), "after the failure");
  EXPECT_EQ(engine->RoundTrips() - before, 2);

  // An empty list drops what was read.
  engine->ReadAhead(selects);
  engine->ReadAhead({});
  before = engine->RoundTrips();
  EXPECT_EQ(One(count), "4");
  EXPECT_EQ(engine->RoundTrips() - before, 1);
}

// Inside a transaction: the reads travel with BEGIN and the savepoints set before
// them, a failing one leaves the transaction usable, the reads after COMMIT travel
// with it, and what a rollback ends is not answered from.
TEST_F(PgEngineTest, InsideATransactionReadsTravelWithWhatSurroundsThem) {
  auto* engine = dynamic_cast<PgEngine*>(static_cast<TDBConnection*>(conn_.Get())->Engine());
  ASSERT_NE(engine, nullptr);
  const std::string count = "select count(*) from HostSeqCounters";
  const std::string masks =
      "select string_agg(CounterMask, ',' order by CounterMask) from HostSeqCounters";
  auto insert = [&](const char* mask) {
    st_->ExecSQL(std::string("insert into HostSeqCounters (CounterMask, CounterValue) values ('") +
                 mask + "', 1)");
  };
  insert("A");

  conn_->BeginTrans();
  long before = engine->RoundTrips();
  st_->ExecSQL("SAVE TRANSACTION First");
  EXPECT_EQ(engine->RoundTrips() - before, 0) << "the savepoint waits for the next message";
  engine->ReadAhead(std::vector<std::string>{count, masks});
  EXPECT_EQ(engine->RoundTrips() - before, 1) << "BEGIN, the savepoint and the reads at once";
  EXPECT_EQ(One(count), "1");
  EXPECT_EQ(One(masks), "A");
  EXPECT_EQ(engine->RoundTrips() - before, 1);
  insert("B");
  EXPECT_EQ(One(count), "2") << "a write drops what was read before it";
  // A failing read: rolled back to its own savepoint, the transaction goes on.
  engine->ReadAhead(std::vector<std::string>{count, "select * from TJNoSuchTable", masks});
  EXPECT_EQ(One(count), "2");
  insert("C");
  st_->ExecSQL("ROLLBACK TRANSACTION First");
  EXPECT_EQ(One(count), "1") << "back to the savepoint set before the reads";
  insert("D");
  before = engine->RoundTrips();
  engine->ReadAfterCommit(std::vector<std::string>{count, masks});
  conn_->CommitTrans();
  EXPECT_EQ(engine->RoundTrips() - before, 1) << "COMMIT and the reads at once";
  EXPECT_EQ(One(masks), "A,D");
  EXPECT_EQ(One(count), "2");
  EXPECT_EQ(engine->RoundTrips() - before, 1);
  EXPECT_EQ(pg_.Query(masks), "A,D");

  // Reads meant to follow a batch go in its pipeline and see what it wrote; one that
  // fails there leaves the batch written and the transaction usable.
  auto* statement = static_cast<TDBStatement*>(st_.Get());
  auto queue = [&](const char* a, const char* b) {
    st_->AddSQL(std::string("insert into HostSeqCounters (CounterMask, CounterValue) values ('") +
                a + "', 1)");
    st_->AddSQL(std::string("insert into HostSeqCounters (CounterMask, CounterValue) values ('") +
                b + "', 1)");
  };
  conn_->BeginTrans();
  insert("G");
  engine->ReadWithNextBatch(std::vector<std::string>{count, masks});
  queue("H", "I");
  before = engine->RoundTrips();
  statement->ExecQueued();
  EXPECT_EQ(One(masks), "A,D,G,H,I");
  EXPECT_EQ(One(count), "5");
  EXPECT_EQ(engine->RoundTrips() - before, 1) << "the batch and the reads at once";
  engine->ReadWithNextBatch(std::vector<std::string>{count, "select * from TJNoSuchTable"});
  queue("J", "K");
  statement->ExecQueued();
  EXPECT_EQ(One(count), "7");
  engine->ReadWithNextBatch(std::vector<std::string>{count, masks});
  insert("L");  // anything written first: they are not read with a later batch
  queue("M", "N");
  statement->ExecQueued();
  before = engine->RoundTrips();
  EXPECT_EQ(One(count), "10");
  EXPECT_EQ(engine->RoundTrips() - before, 1);
  conn_->CommitTrans();
  EXPECT_EQ(pg_.Query(masks), "A,D,G,H,I,J,K,L,M,N");
  pg_.Exec("delete from HostSeqCounters where CounterMask not in ('A', 'D')");

  // A rollback drops the reads meant for after the COMMIT.
  conn_->BeginTrans();
  insert("E");
  engine->ReadAfterCommit(std::vector<std::string>{count, masks});
  conn_->RollbackTrans();
  before = engine->RoundTrips();
  EXPECT_EQ(One(count), "2");
  EXPECT_EQ(engine->RoundTrips() - before, 1);

  // An insert with a parameter goes with its savepoint in one round trip, and a
  // savepoint set before it goes along.
  conn_->BeginTrans();
  insert("F");
  st_->ExecSQL("SAVE TRANSACTION Photo");
  before = engine->RoundTrips();
  auto insertPhoto = [&] {
    st_->AddSQL("insert into TJPhoto (BarID, Photo) values ('P1', :P)");
    std::stringstream bytes(std::string("\x01\x02\x00\x03", 4));
    st_->AddBlobParam(bytes);
    statement->ExecQueued();
  };
  insertPhoto();
  EXPECT_EQ(engine->RoundTrips() - before, 1);
  try {
    insertPhoto();
    ADD_FAILURE() << "the same key twice";
  } catch (const EDatabaseError&) {
  }
  st_->ExecSQL("ROLLBACK TRANSACTION Photo");
  conn_->CommitTrans();
  EXPECT_EQ(pg_.Query(masks), "A,D,F");
  EXPECT_EQ(pg_.Query("select count(*) from TJPhoto"), "0");

  // A transaction the server has failed: its COMMIT rolls back and says so, and the
  // reads meant for after it are not answered from.
  conn_->BeginTrans();
  insert("G");
  EXPECT_THROW(st_->ExecSQL("update HostSeqCounters set NoSuchColumn = 1"), EDatabaseError);
  engine->ReadAfterCommit(std::vector<std::string>{count, masks});
  try {
    conn_->CommitTrans();
    ADD_FAILURE() << "a failed transaction committed";
  } catch (const EDatabaseError& e) {
    EXPECT_NE(std::string(e.what()).find("rolled back"), std::string::npos) << e.what();
  }
  EXPECT_FALSE(conn_->GetInTransaction());
  before = engine->RoundTrips();
  EXPECT_EQ(One(masks), "A,D,F");
  EXPECT_EQ(engine->RoundTrips() - before, 1) << "read from the server";
}

// Inserts of a batch and selects read ahead that differ only in their values share
// one prepared statement from the second time on; the values arrive as written, and a
// prepared select that a changed table no longer fits is prepared afresh.
TEST_F(PgEngineTest, RepeatedTextsRunAsPreparedStatements) {
  auto* engine = dynamic_cast<PgEngine*>(static_cast<TDBConnection*>(conn_.Get())->Engine());
  ASSERT_NE(engine, nullptr);
  auto* statement = static_cast<TDBStatement*>(st_.Get());
  const std::string prepared = "select count(*) from pg_prepared_statements";
  auto batch = [&](const std::vector<std::string>& masks) {
    conn_->BeginTrans();
    for (const std::string& mask : masks)
      st_->AddSQL("insert into HostSeqCounters (CounterMask, CounterValue) values ('" + mask +
                  "', -" + std::to_string(mask.size()) + ")");
    statement->ExecQueued();
    conn_->CommitTrans();
  };
  batch({"A", "B", "C", "D"});
  EXPECT_EQ(One(prepared), "1") << "prepared the second time the text came, once";
  batch({"O''Brien", "张三", "%_x"});
  EXPECT_EQ(One(prepared), "1") << "the same prepared statement";
  EXPECT_EQ(pg_.Query("select string_agg(CounterMask || ':' || CounterValue, ',' order by "
                      "CounterMask) from HostSeqCounters"),
            "%_x:-3,A:-1,B:-1,C:-1,D:-1,O'Brien:-8,张三:-6");

  const std::string byMask = "select * from HostSeqCounters where CounterMask = 'a'";
  const std::string count = "select count(*) from HostSeqCounters";
  for (int round = 0; round < 2; ++round) {
    engine->ReadAhead(std::vector<std::string>{byMask, count});
    EXPECT_EQ(One("select CounterValue from HostSeqCounters where CounterMask = 'a'"), "-1");
    EXPECT_EQ(st_->OpenSQL(byMask)->FieldByName("CounterValue").AsString(), "-1");
    engine->ReadAhead({});
  }
  EXPECT_EQ(One(prepared), "3");
  // The table changes under the prepared "select *": the read ahead fails, the
  // select runs as it is when opened, and the next read ahead prepares it again.
  pg_.Exec("ALTER TABLE HostSeqCounters ADD COLUMN Note text DEFAULT 'n'");
  for (int round = 0; round < 2; ++round) {
    engine->ReadAhead(std::vector<std::string>{byMask, count});
    EXPECT_EQ(st_->OpenSQL(byMask)->FieldByName("Note").AsString(), "n");
    EXPECT_EQ(One(count), "7");
    engine->ReadAhead({});
  }
}

// A connection the server dropped comes back as a new session, which holds none of
// the old one's prepared statements: a batch after it prepares them again.
TEST_F(PgEngineTest, PreparedStatementsDoNotOutliveTheSession) {
  auto* statement = static_cast<TDBStatement*>(st_.Get());
  auto batch = [&](const std::string& prefix) {
    conn_->BeginTrans();
    for (int k = 0; k < 3; ++k)
      st_->AddSQL("insert into HostSeqCounters (CounterMask, CounterValue) values ('" + prefix +
                  std::to_string(k) + "', 1)");
    statement->ExecQueued();
    conn_->CommitTrans();
  };
  batch("A");
  const std::string pid = One("select pg_backend_pid()");
  pg_.Exec("select pg_terminate_backend(" + pid + ")");
  EXPECT_THROW(
      {
        conn_->BeginTrans();
        try {
          st_->AddSQL("insert into HostSeqCounters (CounterMask, CounterValue) values ('X', 1)");
          st_->AddSQL("insert into HostSeqCounters (CounterMask, CounterValue) values ('Y', 1)");
          statement->ExecQueued();
        } catch (...) {
          try {
            conn_->RollbackTrans();
          } catch (...) {
          }
          throw;
        }
      },
      EDatabaseError);
  EXPECT_NE(One("select pg_backend_pid()"), pid) << "a new session";
  batch("B");
  EXPECT_EQ(pg_.Query("select string_agg(CounterMask, ',' order by CounterMask) from "
                      "HostSeqCounters"),
            "A0,A1,A2,B0,B1,B2");
}

// A statement failing in the middle of a batch: nothing after it runs, its own cause
// (the server's words and the statement) is what the caller hears, and the
// transaction ends as it would have with the statements sent one by one.
TEST_F(PgEngineTest, BatchFailingInTheMiddle) {
  auto* statement = static_cast<TDBStatement*>(st_.Get());
  auto queue = [&] {
    st_->AddSQL("insert into HostSeqCounters (CounterMask, CounterValue) values ('A', 1)");
    st_->AddSQL("insert into HostSeqCounters (CounterMask, CounterValue) values ('m', 1)");
    st_->AddSQL("insert into HostSeqCounters (CounterMask, CounterValue) values ('B', 1)");
  };
  st_->ExecSQL("insert into HostSeqCounters (CounterMask, CounterValue) values ('M', 1)");

  // Its own transaction: rolled back whole.
  queue();
  try {
    st_->ExecSQLs(true);
    FAIL() << "the batch went through a failing insert";
  } catch (const EDBException&) {
  }
  EXPECT_FALSE(conn_->GetInTransaction());
  EXPECT_EQ(pg_.Query("select string_agg(CounterMask, ',' order by CounterMask) from "
                      "HostSeqCounters"),
            "M");

  // The caller's transaction: the refused insert is undone alone, as when it runs
  // alone, and the caller decides.
  conn_->BeginTrans();
  queue();
  try {
    statement->ExecQueued();
    FAIL() << "the batch went through a failing insert";
  } catch (const EDatabaseError& e) {
    const std::string message = e.what();
    EXPECT_NE(message.find("duplicate key"), std::string::npos) << message;
    EXPECT_NE(message.find("values ('m', 1)"), std::string::npos) << message;
  }
  EXPECT_EQ(statement->SQLCount(), 0);
  st_->ExecSQL("insert into HostSeqCounters (CounterMask, CounterValue) values ('C', 1)");
  conn_->CommitTrans();
  EXPECT_EQ(pg_.Query("select string_agg(CounterMask, ',' order by CounterMask) from "
                      "HostSeqCounters"),
            "A,C,M");

  // A failing update fails the caller's transaction: nothing of it is written.
  conn_->BeginTrans();
  st_->AddSQL("insert into HostSeqCounters (CounterMask, CounterValue) values ('D', 1)");
  st_->AddSQL("update HostSeqCounters set NoSuchColumn = 1");
  st_->AddSQL("insert into HostSeqCounters (CounterMask, CounterValue) values ('E', 1)");
  try {
    statement->ExecQueued();
    FAIL() << "the batch went through a failing update";
  } catch (const EDatabaseError& e) {
    EXPECT_NE(std::string(e.what()).find("nosuchcolumn"), std::string::npos) << e.what();
  }
  conn_->RollbackTrans();
  EXPECT_EQ(pg_.Query("select string_agg(CounterMask, ',' order by CounterMask) from "
                      "HostSeqCounters"),
            "A,C,M");
}

// Another workstation holding the row: the second writer gives up after lock_timeout
// with the busy message instead of hanging, and its transaction rolls back cleanly.
TEST_F(PgEngineTest, ALockWaitEndsAsBusy) {
  st_->ExecSQL("insert into HostSeqCounters (CounterMask, CounterValue) values ('M', 1)");
  EXPECT_EQ(One("select current_setting('lock_timeout')"), "5s");  // the default
  TIntfPtr<IDBConnection> other(new TDBConnection);
  const TConnectionSettings s = pg_.Settings();
  other->SetConnectionInfo(s.initialCatalog, s.userID, s.password, s.dataSource);
  other->OpenConnection();
  static_cast<PgEngine*>(static_cast<TDBConnection&>(*other).Engine())->SetLockTimeout(200);
  TIntfPtr<IDBStatement> st2 = other->CreateStatement();

  conn_->BeginTrans();
  st_->ExecSQL("update HostSeqCounters set CounterValue = 2 where CounterMask = 'M'");
  const std::string busy = "数据库正忙，请稍后再试（canceling statement due to lock timeout";
  try {
    st2->ExecSQL("update HostSeqCounters set CounterValue = 3 where CounterMask = 'M'");
    ADD_FAILURE() << "the second writer did not wait";
  } catch (const EDatabaseBusy& e) {
    EXPECT_EQ(std::string(e.what()).rfind(busy, 0), 0u) << e.what();
  }
  st2->AddSQL("update HostSeqCounters set CounterValue = 3 where CounterMask = 'M'");
  try {
    st2->ExecSQLs(true);
    ADD_FAILURE() << "the second writer's batch ran";
  } catch (const EDBException& e) {
    EXPECT_EQ(std::string(e.what()).rfind("ExecSQLs 失败：" + busy, 0), 0u) << e.what();
  }
  EXPECT_FALSE(other->GetInTransaction());
  conn_->CommitTrans();
  st2->ExecSQL("update HostSeqCounters set CounterValue = 3 where CounterMask = 'M'");
  EXPECT_EQ(pg_.Query("select CounterValue from HostSeqCounters where CounterMask = 'M'"), "3");
}

// Two workstations each waiting for the other: the server cancels one of them, which
// hears the busy message; the other goes on.
TEST_F(PgEngineTest, ADeadlockEndsAsBusyForOneSide) {
  st_->ExecSQL("insert into HostSeqCounters (CounterMask, CounterValue) values ('A', 0), ('B', 0)");
  TIntfPtr<IDBConnection> other(new TDBConnection);
  const TConnectionSettings s = pg_.Settings();
  other->SetConnectionInfo(s.initialCatalog, s.userID, s.password, s.dataSource);
  other->OpenConnection();
  TIntfPtr<IDBStatement> st2 = other->CreateStatement();
  conn_->BeginTrans();
  other->BeginTrans();
  st_->ExecSQL("update HostSeqCounters set CounterValue = 1 where CounterMask = 'A'");
  st2->ExecSQL("update HostSeqCounters set CounterValue = 2 where CounterMask = 'B'");
  std::string firstError;
  std::atomic<bool> firstDone{false};
  std::thread first([&] {
    try {
      st_->ExecSQL("update HostSeqCounters set CounterValue = 1 where CounterMask = 'B'");
    } catch (const Exception& e) {
      firstError = e.what();
    }
    firstDone = true;
  });
  // Waits until the first is blocked on B, so this one closes the cycle.
  while (!firstDone && pg_.Query("select count(*) from pg_locks where not granted") == "0")
    std::this_thread::yield();
  std::string secondError;
  try {
    st2->ExecSQL("update HostSeqCounters set CounterValue = 2 where CounterMask = 'A'");
  } catch (const Exception& e) {
    secondError = e.what();
  }
  first.join();
  EXPECT_NE(firstError.empty(), secondError.empty()) << firstError << "|" << secondError;
  const std::string& error = firstError.empty() ? secondError : firstError;
  EXPECT_EQ(error.rfind("数据库正忙，请稍后再试（deadlock detected", 0), 0u) << error;
  (firstError.empty() ? conn_ : other)->CommitTrans();
  (firstError.empty() ? other : conn_)->RollbackTrans();
}

// An administrator's lock_timeout for the database stands over the default.
TEST_F(PgEngineTest, TheServersLockTimeoutStands) {
  pg_.Exec("ALTER DATABASE " + pg_.Name() + " SET lock_timeout = '12s'");
  TIntfPtr<IDBConnection> later(new TDBConnection);
  const TConnectionSettings s = pg_.Settings();
  later->SetConnectionInfo(s.initialCatalog, s.userID, s.password, s.dataSource);
  later->OpenConnection();
  EXPECT_EQ(later->CreateStatement()->OpenSQL("select current_setting('lock_timeout')")
                ->Fields(0).AsString(),
            "12s");
}

TEST(PgEngine, ConnectionSettingsForms) {
  struct Case {
    TConnectionSettings settings;
    std::vector<std::string> keys, values;
  } cases[] = {
      {{"korva", "u", "p;w", "postgres:db.example:6543"},
       {"port", "host", "dbname", "user", "password"},
       {"6543", "db.example", "korva", "u", "p;w"}},
      {{"korva", "", "", "postgres:/run/postgresql"},
       {"host", "dbname"},
       {"/run/postgresql", "korva"}},
      {{"", "", "", "postgres"}, {}, {}},
      {{"other", "", "", "postgresql://u@h/korva?sslmode=disable"},
       {"dbname", "dbname"},
       {"postgresql://u@h/korva?sslmode=disable", "other"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.settings.dataSource);
    EXPECT_TRUE(IsPostgresSource(c.settings.dataSource));
    const TPgConnectionParams p = PgConnectionParams(c.settings);
    // The fixed options follow what the settings give.
    ASSERT_EQ(p.keywords.size(), c.keys.size() + 3);
    EXPECT_EQ(std::vector<std::string>(p.keywords.begin(), p.keywords.begin() + c.keys.size()),
              c.keys);
    EXPECT_EQ(std::vector<std::string>(p.values.begin(), p.values.begin() + c.values.size()),
              c.values);
  }
  for (const char* other : {"embedded", "odbc:DSN", "postgresx", "server\\inst", "pg:host"})
    EXPECT_FALSE(IsPostgresSource(other)) << other;
}

}  // namespace
}  // namespace korva
