// Connections and statements against a real embedded database.
#include <gtest/gtest.h>

#include <sstream>

#include "common/Exceptions.h"
#include "db/DBConnection.h"
#include "db/DBStatement.h"
#include "support/SqliteFile.h"
#include "support/TempDir.h"

namespace korva {
namespace {

using test::MakeSqliteFile;
using test::QueryText;

// Every case runs on the embedded engine and on the ODBC engine through the SQLite
// ODBC driver; the engine is chosen by the Data Source alone.
enum class Engine { kEmbedded, kOdbc };

// Each case gets a new database file with three tables, and a connection opened through the Data
// Source for its engine parameter. It also gets one statement created on that connection.
class ConnectionTest : public ::testing::TestWithParam<Engine> {
 protected:
  bool Odbc() const { return GetParam() == Engine::kOdbc; }
  // An ODBC Data Source is "odbc:" followed by a driver connection string; NoCreat=1 keeps the
  // driver from creating an absent file, which OpenFailuresAreClear relies on.
  std::string DataSource(const std::string& db) const {
    return Odbc() ? "odbc:DRIVER=/usr/lib/x86_64-linux-gnu/odbc/libsqlite3odbc.so;NoCreat=1;"
                    "Database=" + db
                  : "embedded";
  }
  void SetUp() override {
    path_ = dir_.File("t.db");
    MakeSqliteFile(path_,
                   "create table T(ID INTEGER PRIMARY KEY AUTOINCREMENT, Name varchar(20) not null);"
                   "create table K(Code varchar(10) primary key, V int);"
                   "create table P(BarID varchar(20), Photo blob);");
    conn_ = TIntfPtr<IDBConnection>(new TDBConnection);
    conn_->SetConnectionInfo(path_, "", "", DataSource(path_));
    conn_->OpenConnection();
    st_ = conn_->CreateStatement();
  }
  // Reads through the file helper rather than through conn_, so the count is taken independently
  // of this connection and its statements.
  int Count(const std::string& table) {
    return std::stoi(QueryText(path_, "select count(*) from " + table));
  }

  test::TempDir dir_;
  std::string path_;
  TIntfPtr<IDBConnection> conn_;
  TIntfPtr<IDBStatement> st_;
};

TEST_P(ConnectionTest, ConnectionStringFromTheTemplate) {
  if (Odbc()) GTEST_SKIP() << "the embedded engine's settings";
  // ConnectionString is only on the concrete class, so the interface pointer is cast down.
  auto* c = static_cast<TDBConnection*>(conn_.Get());
  c->SetConnectionInfo(path_, "user", "pw", "embedded");
  c->OpenConnection();
  // The password and user appear as given. The database file becomes Initial Catalog and the Data
  // Source is passed through last.
  EXPECT_EQ(c->ConnectionString(),
            "Provider=SQLOLEDB.1;Password=pw;Persist Security Info=True;User ID=user;"
            "Initial Catalog=" + path_ + ";Data Source=embedded");
  EXPECT_TRUE(conn_->GetConnected());
  EXPECT_EQ(conn_->GetThreadID(), -1);
  // stored only: takes effect at the next OpenConnection
  conn_->SetDBName(dir_.File("other.db"));
  EXPECT_EQ(c->ConnectionString().find("other.db"), std::string::npos);
  EXPECT_TRUE(conn_->GetConnected());
  // The open now uses the stored other.db, which does not exist, so it throws; the earlier
  // connection is kept rather than closed.
  EXPECT_THROW(conn_->OpenConnection(), EDatabaseError);  // that file does not exist
  EXPECT_TRUE(conn_->GetConnected());                     // the old connection stays
}

// A failed open leaves the connection closed and creates no file. A statement can still be created
// from it, but running SQL fails with EDatabaseError.
TEST_P(ConnectionTest, OpenFailuresAreClear) {
  TIntfPtr<IDBConnection> c(new TDBConnection);
  c->SetConnectionInfo(dir_.File("missing.db"), "", "", DataSource(dir_.File("missing.db")));
  EXPECT_THROW(c->OpenConnection(), EDatabaseError);
  EXPECT_FALSE(c->GetConnected());
  EXPECT_FALSE(std::filesystem::exists(dir_.File("missing.db")));  // never created empty
  TIntfPtr<IDBStatement> st = c->CreateStatement();
  EXPECT_THROW(st->ExecSQL("delete from T"), EDatabaseError);
}

TEST_P(ConnectionTest, ExecOpenAndIdentity) {
  st_->ExecSQL("Insert Into T(Name) Values('O''Neil')");
  int id = -5;
  // The T-SQL @@IDENTITY query is accepted on both engines, and the first AUTOINCREMENT row gets
  // 1; the -5 starting value shows the out parameter was written.
  st_->GetIdentity("SELECT @@IDENTITY AS IdentityID", id);
  EXPECT_EQ(id, 1);
  TDataSet* ds = st_->OpenSQL("select * from T");
  EXPECT_EQ(ds, st_->GetDataSet());
  // Field names match regardless of case, and the doubled quote in the literal is stored as one.
  EXPECT_EQ(ds->FieldByName("name").AsString(), "O'Neil");
  st_->ExecSQL("Insert K(Code, V) Values('001', 1)");  // T-SQL without INTO
  EXPECT_EQ(QueryText(path_, "select Code from K"), "001");
}

// With no identity to report, the embedded engine throws a plain Exception carrying the fixed
// message plus the SQL, and leaves the out value untouched. The EDBException handler comes first
// so that class is ruled out before the general handler.
TEST_P(ConnectionTest, IdentityNullAfterInsertWithoutIdentityColumn) {
  if (Odbc()) GTEST_SKIP() << "the SQLite ODBC driver always reports a rowid";
  st_->ExecSQL("insert into K(Code, V) values('a', 1)");
  int id = 77;
  const std::string sql = "SELECT @@IDENTITY AS IdentityID";
  try {
    st_->GetIdentity(sql, id);
    FAIL();
  } catch (const EDBException&) {
    FAIL() << "a plain error is expected";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "取自增字段信息出现异常！" + sql);
  }
  EXPECT_EQ(id, 77);
  // any other failure keeps its class with the SQL appended
  try {
    st_->GetIdentity("select nothing from nowhere", id);
    FAIL();
  } catch (const EDatabaseError& e) {
    EXPECT_NE(e.Message().find("select nothing from nowhere"), std::string::npos);
  }
}

TEST_P(ConnectionTest, BatchKeywordsAndMessages) {
  // A batch entry of only blanks makes ExecSQLs fail with its fixed empty-SQL message.
  st_->AddSQL("   ");
  try {
    st_->ExecSQLs(false);
    FAIL();
  } catch (const EDBException& e) {
    EXPECT_EQ(e.Message(), "SQL 语句空");
  }
  st_->AddSQL("  INSERT into T(Name) values('a')  ");
  st_->AddSQL("SELECT count(*) as N from T");
  EXPECT_EQ(static_cast<TDBStatement*>(st_.Get())->Batch()[0].sql,
            "  INSERT into T(Name) values('a')  ");  // kept unchanged until it runs
  // Returns true, leaves the last entry's result rows in the data set, and empties the queue.
  EXPECT_TRUE(st_->ExecSQLs(true));
  EXPECT_EQ(st_->GetDataSet()->FieldByName("N").AsInteger(), 1);  // the last entry's rows
  EXPECT_EQ(static_cast<TDBStatement*>(st_.Get())->SQLCount(), 0);
}

// The same failing batch is run with and without its own transaction. With one, the first insert
// is rolled back and 0 rows remain; without one, it stays and 1 row remains. Either way no
// transaction is left open, the queue is emptied, and the caller gets the fixed batch-failure
// message.
TEST_P(ConnectionTest, BatchFailingInTheMiddle) {
  struct Case {
    bool useTransaction;
    int rowsAfter;
  } cases[] = {{true, 0}, {false, 1}};
  for (const auto& c : cases) {
    st_->ExecSQL("delete from T");
    st_->AddSQL("insert into T(Name) values('first')");
    st_->AddSQL("merge into T values(1)");  // a keyword outside both lists
    st_->AddSQL("insert into T(Name) values('third')");
    try {
      st_->ExecSQLs(c.useTransaction);
      FAIL();
    } catch (const EDBException& e) {
      EXPECT_EQ(e.Message(), "ExecSQLs 失败");
    }
    EXPECT_EQ(Count("T"), c.rowsAfter) << c.useTransaction;
    EXPECT_FALSE(conn_->GetInTransaction());
    EXPECT_EQ(static_cast<TDBStatement*>(st_.Get())->SQLCount(), 0);
  }
  // a line break after the keyword is no keyword: the batch fails
  st_->AddSQL("select\n1");
  EXPECT_THROW(st_->ExecSQLs(false), EDBException);
  // a statement the database rejects
  st_->AddSQL("insert into T(Name) values(null)");
  EXPECT_THROW(st_->ExecSQLs(true), EDBException);
  EXPECT_FALSE(conn_->GetInTransaction());
}

// Asking ExecSQLs for its own transaction while one is already open throws and keeps the queued
// entry. Running the same queue without a transaction then executes it inside the caller's
// transaction, which the rollback undoes.
TEST_P(ConnectionTest, BatchInsideOpenTransactionIsRefusedAndKept) {
  conn_->BeginTrans();
  st_->AddSQL("insert into T(Name) values('x')");
  try {
    st_->ExecSQLs(true);
    FAIL();
  } catch (const EDBException& e) {
    EXPECT_EQ(e.Message(), "事务尚未结束，不能开始新事务");
  }
  EXPECT_EQ(static_cast<TDBStatement*>(st_.Get())->SQLCount(), 1);
  EXPECT_TRUE(conn_->GetInTransaction());
  EXPECT_TRUE(st_->ExecSQLs(false));  // runs inside the open transaction
  conn_->RollbackTrans();
  EXPECT_EQ(Count("T"), 0);
}

TEST_P(ConnectionTest, BlobsCopiedWholeWhenQueued) {
  // The explicit length of 10 is needed because the literal holds NUL bytes and would otherwise
  // end at the first one.
  std::string bytes("\xff\xd8\0JPEG\0\xff\xd9", 10);
  std::stringstream stream(bytes);
  stream.seekg(0, std::ios::end);  // positioned at its end: still queued whole
  st_->AddSQL("insert into P(BarID, Photo) values('B1', :P)");
  // The stream is read from its start regardless of its read position, and copied at once.
  st_->AddBlobParam(stream);
  stream.str("changed");  // the caller may reuse its stream at once
  EXPECT_TRUE(st_->ExecSQLs(true));
  TDataSet* ds = st_->OpenSQL("select Photo from P where BarID = 'B1'");
  TBytes got = ds->FieldByName("Photo").AsBytes();
  EXPECT_EQ(std::string(got.begin(), got.end()), bytes);
  // A new statement has no queued SQL for the blob to attach to, so AddBlobParam throws.
  EXPECT_THROW(TIntfPtr<IDBStatement>(conn_->CreateStatement())->AddBlobParam(stream), Exception);
}

// Statements of one connection see each other's uncommitted writes and are undone together. Each
// statement keeps its own result set.
TEST_P(ConnectionTest, StatementsShareTheConnectionsTransaction) {
  TIntfPtr<IDBStatement> other = conn_->CreateStatement();
  conn_->BeginTrans();
  st_->ExecSQL("insert into T(Name) values('a')");
  EXPECT_EQ(other->OpenSQL("select count(*) from T")->Fields(0).AsInteger(), 1);
  conn_->RollbackTrans();
  EXPECT_EQ(other->OpenSQL("select count(*) from T")->Fields(0).AsInteger(), 0);
  // another statement's result set is not closed by this one
  TDataSet* a = st_->OpenSQL("select 1 as x");
  other->OpenSQL("select 2 as x");
  EXPECT_EQ(a->Fields(0).AsInteger(), 1);
}

TEST_P(ConnectionTest, ValuesWithQuotesAndRejectedStatements) {
  // A statement the database rejects leaves no transaction open behind it.
  EXPECT_THROW(st_->ExecSQL("insert into Nowhere values(1)"), EDatabaseError);
  EXPECT_FALSE(conn_->GetInTransaction());
  // A doubled quote, a double quote, a semicolon and a comment marker inside the literal are
  // stored exactly as written.
  st_->ExecSQL("insert into T(Name) values('a''b\"c;--')");
  EXPECT_EQ(QueryText(path_, "select Name from T"), "a'b\"c;--");
}

// The name generator gives each instantiation a readable suffix instead of a parameter index.
INSTANTIATE_TEST_SUITE_P(Engines, ConnectionTest, ::testing::Values(Engine::kEmbedded, Engine::kOdbc),
                         [](const auto& info) {
                           return info.param == Engine::kOdbc ? std::string("Odbc")
                                                              : std::string("Embedded");
                         });

}  // namespace
}  // namespace korva
