// Two workstations on one embedded database: a read never takes the write lock, so a
// long search and a registration go on side by side, and a database that stays
// locked past the busy timeout is told in words. Each case works by the order of
// events (a writer that had to wait for a reader would fail), never by a stopwatch.
#include <gtest/gtest.h>

#include "common/Exceptions.h"
#include "db/DBConnection.h"
#include "db/DBStatement.h"
#include "db/SqliteEngine.h"
#include "support/SqliteFile.h"
#include "support/TempDir.h"

namespace korva {
namespace {

class LockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = dir_.File("t.db");
    test::MakeSqliteFile(path_, "PRAGMA journal_mode=WAL; create table T(Name varchar(20));");
    for (auto* c : {&reader_, &writer_}) {
      *c = TIntfPtr<IDBConnection>(new TDBConnection);
      (*c)->SetConnectionInfo(path_, "", "", "embedded");
      (*c)->OpenConnection();
      // A connection that had to wait gives up after a second instead of a minute.
      Engine(**c).SetCommandTimeout(1);
    }
  }
  static SqliteEngine& Engine(IDBConnection& c) {
    return *static_cast<SqliteEngine*>(static_cast<TDBConnection&>(c).Engine());
  }
  std::string Count(IDBStatement& st) {
    return st.OpenSQL("select count(*) from T")->Fields(0).AsString();
  }

  test::TempDir dir_;
  std::string path_;
  TIntfPtr<IDBConnection> reader_, writer_;
};

TEST_F(LockTest, AReadBatchDoesNotWaitForAWriter) {
  TIntfPtr<IDBStatement> w = writer_->CreateStatement();
  writer_->BeginTrans();  // holds the write lock
  w->ExecSQL("insert into T values ('a')");

  TIntfPtr<IDBStatement> r = reader_->CreateStatement();
  r->AddSQL("select count(*) from T");
  ASSERT_NO_THROW(r->ExecSQLs(true));  // a writing transaction would have waited and failed
  EXPECT_EQ(r->GetDataSet()->Fields(0).AsString(), "0");  // what was committed
  EXPECT_FALSE(reader_->GetInTransaction());
  writer_->CommitTrans();
}

TEST_F(LockTest, AWriterGoesOnWhileAReadTransactionIsOpen) {
  // The long search: a read transaction holding its snapshot.
  Engine(*reader_).BeginReadTrans();
  TIntfPtr<IDBStatement> r = reader_->CreateStatement();
  EXPECT_EQ(Count(*r), "0");

  // The registration of another workstation, start to end, while the search reads.
  TIntfPtr<IDBStatement> w = writer_->CreateStatement();
  ASSERT_NO_THROW(writer_->BeginTrans());
  w->ExecSQL("insert into T values ('a')");
  ASSERT_NO_THROW(writer_->CommitTrans());

  EXPECT_EQ(Count(*r), "0");  // the search goes on with its snapshot
  reader_->CommitTrans();
  EXPECT_EQ(Count(*r), "1");
}

TEST_F(LockTest, ABusyDatabaseIsToldInWords) {
  TIntfPtr<IDBStatement> w = writer_->CreateStatement();
  writer_->BeginTrans();
  w->ExecSQL("insert into T values ('a')");

  TIntfPtr<IDBStatement> other = reader_->CreateStatement();
  const std::string busy = "数据库正忙，请稍后再试（database is locked";
  try {
    reader_->BeginTrans();
    ADD_FAILURE() << "a second writer began";
  } catch (const EDatabaseBusy& e) {
    EXPECT_EQ(std::string(e.what()).rfind(busy, 0), 0u) << e.what();
  }
  try {
    other->ExecSQL("insert into T values ('b')");
    ADD_FAILURE() << "a second writer wrote";
  } catch (const EDatabaseBusy& e) {
    EXPECT_EQ(std::string(e.what()).rfind(busy, 0), 0u) << e.what();
  }
  other->AddSQL("insert into T values ('b')");
  try {
    other->ExecSQLs(true);
    ADD_FAILURE() << "a second writer's batch ran";
  } catch (const EDBException& e) {
    EXPECT_EQ(std::string(e.what()).rfind("ExecSQLs 失败：" + busy, 0), 0u) << e.what();
  }
  // Other failures of a batch keep the batch's own words as the message, the
  // engine's following on the next line.
  other->AddSQL("insert into Missing values ('b')");
  writer_->CommitTrans();
  try {
    other->ExecSQLs(true);
    ADD_FAILURE() << "ran";
  } catch (const EDBException& e) {
    EXPECT_EQ(e.Message(), "ExecSQLs 失败");
    EXPECT_EQ(std::string(e.what()).rfind("ExecSQLs 失败\n", 0), 0u) << e.what();
    EXPECT_NE(e.Cause().find("Missing"), std::string::npos) << e.Cause();
  }
  EXPECT_EQ(Count(*other), "1");
}

}  // namespace
}  // namespace korva
