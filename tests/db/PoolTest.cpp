// The pool, thread binding and operators against a real embedded database.
#include <gtest/gtest.h>

#include <thread>

#include "common/Exceptions.h"
#include "db/DBConnPool.h"
#include "db/DBOperator.h"
#include "support/SqliteFile.h"
#include "support/TempDir.h"

namespace korva {
namespace {

// Each test gets a fresh temporary SQLite file holding table T and a pointer to the pool
// singleton; the tests call InitPoolWith with the embedded driver and varying minimum and maximum
// sizes.
class PoolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = dir_.File("p.db");
    test::MakeSqliteFile(path_, "create table T(ID INTEGER PRIMARY KEY AUTOINCREMENT, N int);");
    pool_ = TDBConnPool::GetDBConnPool();
  }
  // Releasing the singleton after every test keeps one test's settings and open connections from
  // reaching the next, which gets a new instance from GetDBConnPool.
  void TearDown() override { TDBConnPool::ReleaseInstance(); }

  // Runs `f` on a thread of its own and returns what it raised, if anything.
  template <class F>
  std::string OnOtherThread(F f) {
    std::string error;
    // The lambda captures `error` and `f` by reference, which holds only because the thread is
    // joined before returning. An exception not derived from std::exception would escape the
    // thread and terminate the program.
    std::thread t([&] {
      try {
        f();
      } catch (const std::exception& e) {
        error = e.what();
      }
    });
    t.join();
    // An empty result means `f` returned normally, though an exception with an empty what() looks
    // the same.
    return error;
  }

  test::TempDir dir_;
  std::string path_;
  TDBConnPool* pool_ = nullptr;
};

TEST_F(PoolTest, SingletonAccess) {
  EXPECT_EQ(TDBConnPool::GetDBConnPool(), pool_);
  // AccessInstance(0) returns the current instance without creating one; request 3 is rejected
  // with the message checked below.
  EXPECT_EQ(TDBConnPool::AccessInstance(0), pool_);
  try {
    TDBConnPool::AccessInstance(3);
    FAIL();
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "Illegal request 3 in AccessInstance");
  }
  try {
    TDBConnPool direct;
    FAIL();
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "Access class TDBConnPool through GetDBConnPool only");
  }
  // A name is set before the release so that the checks after GetDBConnPool show the settings did
  // not carry over.
  pool_->SetDBName("x");
  TDBConnPool::ReleaseInstance();
  EXPECT_EQ(TDBConnPool::AccessInstance(0), nullptr);
  pool_ = TDBConnPool::GetDBConnPool();
  EXPECT_EQ(pool_->GetDBName(), "");  // a new instance with empty settings
  EXPECT_EQ(pool_->GetMaxDBPoolSize(), 0);
}

TEST_F(PoolTest, SameThreadSameConnectionOtherThreadAnother) {
  // With minimum 0 and maximum 2, no connection is opened at initialisation.
  pool_->InitPoolWith(path_, "", "", "embedded", 0, 2);
  EXPECT_EQ(pool_->GetConnectionCount(), 0);
  const int me = CurrentThreadID();
  auto a = pool_->AcquireConnection(me);
  auto b = pool_->AcquireConnection(me);  // found in the first pass, though not free
  EXPECT_EQ(a.Get(), b.Get());
  EXPECT_EQ(a->GetThreadID(), me);
  IDBConnection* theirs = nullptr;
  // A second thread gets a connection of its own, so the count rises to the maximum of 2.
  EXPECT_EQ(OnOtherThread([&] { theirs = pool_->AcquireConnection(CurrentThreadID()).Get(); }),
            "");
  EXPECT_NE(theirs, a.Get());
  EXPECT_EQ(pool_->GetConnectionCount(), 2);
  // the maximum is reached: a third thread is refused
  EXPECT_EQ(OnOtherThread([&] { pool_->AcquireConnection(CurrentThreadID()); }),
            "No Available DB Connection");
  EXPECT_EQ(pool_->GetConnectionCount(), 2);
  // a released connection is taken in the second pass instead of a new one
  pool_->ReleaseConnection(a.Get());
  EXPECT_EQ(OnOtherThread([&] { theirs = pool_->AcquireConnection(CurrentThreadID()).Get(); }),
            "");
  EXPECT_EQ(theirs, a.Get());
  EXPECT_EQ(pool_->GetConnectionCount(), 2);
}

// Example: with {3, 2} three connections open at init, above the maximum; the acquire from another
// thread succeeds and the count stays 3. With {0, 0} nothing is open and nothing may be added, so
// the acquire is refused.
TEST_F(PoolTest, SizesAtInitialisation) {
  struct Case {
    int min, max, afterInit, afterAcquire;
    bool refused;
  } cases[] = {
      {0, 0, 0, 0, true},   // the first request is refused
      {3, 2, 3, 3, false},  // more than the maximum opened; none added later
      {1, 4, 1, 1, false},
  };
  for (const auto& c : cases) {
    TDBConnPool::ReleaseInstance();
    pool_ = TDBConnPool::GetDBConnPool();
    pool_->InitPoolWith(path_, "", "", "embedded", c.min, c.max);
    EXPECT_EQ(pool_->GetConnectionCount(), c.afterInit);
    // The acquire runs on another thread so that the result does not depend on a connection
    // already bound to the main thread.
    std::string error = OnOtherThread([&] { pool_->AcquireConnection(CurrentThreadID()); });
    EXPECT_EQ(error.empty(), !c.refused) << error;
    EXPECT_EQ(pool_->GetConnectionCount(), c.afterAcquire);
  }
  // After the last case one connection is open; initialising again with minimum 1 brings the count
  // to 2, so the minimum is opened on top of existing connections.
  pool_->InitPoolWith(path_, "", "", "embedded", 1, 4);  // initialising again adds more
  EXPECT_EQ(pool_->GetConnectionCount(), 2);
}

TEST_F(PoolTest, UnreachableDatabaseKeepsEarlierConnections) {
  pool_->InitPoolWith(path_, "", "", "embedded", 1, 3);
  // The test expects a connection to this file to fail with EDatabaseError and the existing
  // connection to be kept.
  pool_->SetDBName(dir_.File("gone.db"));
  EXPECT_THROW(pool_->NewConnection(), EDatabaseError);
  EXPECT_EQ(pool_->GetConnectionCount(), 1);
  EXPECT_THROW(pool_->InitPoolWith(dir_.File("gone.db"), "", "", "embedded", 2, 3),
               EDatabaseError);
  EXPECT_EQ(pool_->GetConnectionCount(), 1);
}

TEST_F(PoolTest, OperatorsOfOneThreadShareTheTransaction) {
  pool_->InitPoolWith(path_, "", "", "embedded", 0, 4);
  auto a = pool_->CreateOperator();
  auto b = pool_->CreateOperator();
  // An operator must be connected before it can run SQL.
  EXPECT_THROW(a->ExecSQL("select 1"), Exception);  // not connected yet
  a->Connect(CurrentThreadID());
  b->Connect(CurrentThreadID());
  EXPECT_EQ(a->GetReservedText(), "");
  // Both operators were connected with the same thread id, so the transaction begun through `a` is
  // seen by `b`.
  a->BeginTrans();
  EXPECT_TRUE(b->GetInTransaction());
  b->AddSQL("insert into T(N) values(1)");
  try {
    b->ExecSQLs(true);
    FAIL();
  } catch (const EDBException& e) {
    EXPECT_EQ(e.Message(), "事务尚未结束，不能开始新事务");
  }
  // Clearing drops the queued insert so a later ExecSQLs does not run it.
  b->ClearSQLs();
  a->ExecSQL("insert into T(N) values(2)");
  // `b` counts 1 row because `a`'s uncommitted insert sits on the same connection.
  EXPECT_EQ(b->OpenSQL("select count(*) from T")->Fields(0).AsInteger(), 1);
  // Rolling back discards that row and ends the transaction for both operators.
  a->RollbackTrans();
  EXPECT_FALSE(b->GetInTransaction());
  // each has a statement of its own
  TDataSet* ra = a->OpenSQL("select 1 as v");
  TDataSet* rb = b->OpenSQL("select 2 as v");
  EXPECT_NE(ra, rb);
  EXPECT_EQ(ra->Fields(0).AsInteger(), 1);
  auto extra = a->CreateStatement();
  // CreateStatement returns a statement separate from the operator's own.
  EXPECT_NE(extra.Get(), static_cast<TDBOperator*>(a.Get())->Statement());
  // releasing an operator leaves the connection open and bound
  IDBConnection* conn = static_cast<TDBOperator*>(a.Get())->Connection();
  // Dropping the last references releases the operators.
  a.Reset();
  b.Reset();
  EXPECT_TRUE(conn->GetConnected());
  EXPECT_EQ(conn->GetThreadID(), CurrentThreadID());
}

// A NUL byte cannot be stored as text: the statement holding one is refused before
// it runs, and the work around it (committed or still open) is unharmed.
TEST_F(PoolTest, OperatorRefusesAStatementHoldingNul) {
  test::MakeSqliteFile(path_, "create table S(Name varchar(20));");
  // A maximum of 1 means every call below uses the single connection.
  pool_->InitPoolWith(path_, "", "", "embedded", 0, 1);
  TIntfPtr<IDBOperator> op = pool_->CreateOperator();
  op->Connect(CurrentThreadID());
  op->ExecSQL("insert into S values('kept')");
  op->BeginTrans();
  op->ExecSQL("insert into S values('open')");
  using namespace std::string_literals;
  // The `s` suffix keeps the embedded NUL; a plain literal would end at the first \0.
  const std::string statements[] = {
      "insert into S values('a\0b')"s,
      "update S set Name = 'x\0' where Name = 'kept'"s,
      "select * from S where Name = '\0'"s,
      "insert into S values('a') \0"s,
  };
  for (const std::string& sql : statements) {
    try {
      op->ExecSQL(sql);
      ADD_FAILURE() << "ran: " << sql;
    } catch (const EDatabaseError& e) {
      EXPECT_NE(e.Message().find("NUL"), std::string::npos) << e.Message();
    }
  }
  EXPECT_THROW(op->OpenSQL(statements[2]), EDatabaseError);
  // None of the refused statements ended the open transaction, so 'open' is still pending here.
  ASSERT_TRUE(op->GetInTransaction());
  op->CommitTrans();
  // Both the row committed before the transaction and the one inside it are kept, and no refused
  // statement wrote anything.
  EXPECT_EQ(test::QueryText(path_, "select group_concat(Name, ',') from S"), "kept,open");
  EXPECT_EQ(test::QueryText(path_, "select count(*) from S where instr(Name, char(0)) > 0"), "0");
}

TEST_F(PoolTest, TwoThreadsWriteThroughTheirOwnConnections) {
  pool_->InitPoolWith(path_, "", "", "embedded", 0, 4);
  // Each thread creates its own operator and connects with its own thread id, so the two threads
  // write through separate connections.
  auto work = [&] {
    auto op = pool_->CreateOperator();
    op->Connect(CurrentThreadID());
    for (int i = 0; i < 20; ++i) {
      op->AddSQL("insert into T(N) values(" + std::to_string(i) + ")");
      op->ExecSQLs(true);
    }
  };
  std::string e1, e2;
  // The threads must run together, so OnOtherThread, which joins at once, cannot be used.
  std::thread t1([&] {
    try {
      work();
    } catch (const std::exception& e) {
      e1 = e.what();
    }
  });
  std::thread t2([&] {
    try {
      work();
    } catch (const std::exception& e) {
      e2 = e.what();
    }
  });
  t1.join();
  t2.join();
  EXPECT_EQ(e1, "");
  EXPECT_EQ(e2, "");
  // Two threads × 20 inserts = 40 rows.
  EXPECT_EQ(test::QueryText(path_, "select count(*) from T"), "40");
}

}  // namespace
}  // namespace korva
