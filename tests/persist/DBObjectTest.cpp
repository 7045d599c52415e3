// The persistent object base classes against a real embedded database.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sql.h>
#include <sqlext.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>

#include "common/Exceptions.h"
#include "common/Format.h"
#include "common/Log.h"
#include "db/DBConnPool.h"
#include "db/DBProvider.h"
#include "persist/CustomDBObject.h"
#include "plugin/SingleComm.h"
#include "support/SqliteFile.h"
#include "support/TempDir.h"

namespace korva {
namespace {

// A row of Things(ID identity, Code, Name).
class TThing : public TCustomDBObject {
 public:
  // ID receives the row's identity. failBuild makes BuildSQL throw so tests can see how the base
  // class passes a build error.
  int ID = 0;
  std::string Code, Name;
  bool failBuild = false;
  std::string deleteSQL;  // when set, BuildSQL(delete) yields it

  // The parameterless constructor gets its pool without an argument; with the provider unloaded it
  // throws EDBException, as ConstructionFailureWrapsTheCause checks.
  TThing() { InitObject(); }
  explicit TThing(TBaseDBConnPool& pool) : TCustomDBObject(pool) { InitObject(); }

  // The base setup runs first, then the table and clauses are set: a "1=1" filter so Open reads
  // every row, and ordering by ID so lists come back in insertion order.
  void InitObject() override {
    TCustomDBObject::InitObject();
    SetTableName("Things");
    SetFields("*");
    SetWhere("1=1");
    SetOrderBy("ID");
  }
  // Returns -1 without touching the fields for a null, empty or exhausted data set, and 0 after
  // copying the current row.
  int LoadFromDataSet(TDataSet* ds) override {
    if (!ds || ds->IsEmpty() || ds->Eof()) return -1;
    ID = ds->FieldByName("ID").AsInteger();
    Code = ds->FieldByName("Code").AsString();
    Name = ds->FieldByName("Name").AsString();
    return 0;
  }
  // Values go in through FormatSQL's %s. The insert of "O'Neil" in InsertUpdateDeleteWithIdentity
  // shows that a quote in a value still yields working SQL.
  void BuildSQL(int kind, std::string& sql) override {
    if (failBuild) throw Exception("build failed");
    switch (kind) {
      case skInsert:
        // ID is left out so the engine assigns it through AUTOINCREMENT.
        sql = FormatSQL("Insert Into %s (Code, Name) Values('%s', '%s')", GetTableName(), Code,
                        Name);
        break;
      case skDelete:
        sql = !deleteSQL.empty() ? deleteSQL : FormatSQL("Delete Things Where ID = %d", ID);
        break;
      // Every other kind builds an update keyed by ID.
      default:
        sql = FormatSQL("Update %s Set Code = '%s', Name = '%s' Where ID = %d", GetTableName(), Code,
                        Name, ID);
    }
  }
  // List items are created on TSingleComm's pool, which SetUp sets to the test's pool.
  TBaseDBObject* NewItem() override { return new TThing(*TSingleComm::Instance().Pool()); }
};

// A plain TDBObject on a table without identity.
class TPlain : public TDBObject {
 public:
  std::string Code;
  TPlain() { InitObject(); }
  explicit TPlain(TBaseDBConnPool& pool) : TDBObject(pool) { InitObject(); }
  // Codes has no identity column, so this object is used for the plain base class and for code
  // numbering.
  void InitObject() override {
    TDBObject::InitObject();
    SetTableName("Codes");
    SetFields("*");
    SetWhere("1=1");
  }
  int LoadFromDataSet(TDataSet* ds) override {
    if (!ds || ds->IsEmpty() || ds->Eof()) return -1;
    Code = ds->FieldByName("Code").AsString();
    return 0;
  }
  KORVA_NEW_INSTANCE(TPlain)
};

class DBObjectTest : public ::testing::Test {
 protected:
  // Each test gets a new database file with both tables. The pool is initialised on it with the
  // embedded engine and is registered with TSingleComm for objects built without a pool.
  void SetUp() override {
    path_ = dir_.File("o.db");
    test::MakeSqliteFile(path_,
                         "create table Things(ID INTEGER PRIMARY KEY AUTOINCREMENT, Code "
                         "varchar(10), Name varchar(40) not null);"
                         "create table Codes(Code varchar(10) primary key, Num varchar(10));");
    pool_ = TDBConnPool::GetDBConnPool();
    pool_->InitPoolWith(path_, "", "", "embedded", 0, 4);
    TSingleComm::Instance().SetPool(pool_);
  }
  // The singleton and the pool instance are released, so the next test starts from nothing.
  void TearDown() override {
    delete TSingleComm::AccessInstance(0);
    TDBConnPool::ReleaseInstance();
  }
  void Add(const std::string& code, const std::string& name) {
    TThing t(*pool_);
    t.Code = code;
    t.Name = name;
    t.Insert(true);
  }
  // Counts through a separate query on the file, independent of the pool's connections.
  int Count(const char* table) {
    return std::stoi(test::QueryText(path_, std::string("select count(*) from ") + table));
  }

  test::TempDir dir_;
  std::string path_;
  TDBConnPool* pool_ = nullptr;
};

TEST_F(DBObjectTest, NewObjectDefaults) {
  TThing t(*pool_);
  EXPECT_EQ(t.GetIdentitySQL(), "SELECT @@IDENTITY AS IdentityID");
  EXPECT_EQ(t.GetLastError(), "");
  EXPECT_EQ(t.GetTableName(), "Things");
  EXPECT_EQ(t.GetDataSet(), nullptr);
}

TEST_F(DBObjectTest, ConstructionFailureWrapsTheCause) {
  // A pool limit of 0 with no cached connections leaves nothing to hand out. The constructor wraps
  // that as EDBException, with its fixed text, the cause on the next line, an empty ErrorText and
  // tag 0.
  pool_->SetMaxDBPoolSize(0);
  TDBConnPool::ClearConnections();
  try {
    TThing t(*pool_);
    FAIL();
  } catch (const EDBException& e) {
    EXPECT_EQ(e.Message(), "连接数据库失败\r\nNo Available DB Connection");
    EXPECT_EQ(e.ErrorText(), "");
    EXPECT_EQ(e.ErrorTag(), 0);
  }
  // no provider: the parameterless construction fails clearly
  TDBProvider::Unload();
  EXPECT_THROW(TThing t, EDBException);
}

// Walks the ODBC driver manager's list of drivers and compares each description with `name`.
// Returns false when no environment handle can be allocated or when the list ends without a match.
bool OdbcDriverRegistered(const char* name) {
  SQLHENV env = SQL_NULL_HENV;
  if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env))) return false;
  // The environment declares ODBC 3 before it is used, as the driver manager expects.
  SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
  SQLCHAR description[256], attributes[1024];
  SQLSMALLINT descriptionLength = 0, attributesLength = 0;
  bool found = false;
  SQLUSMALLINT direction = SQL_FETCH_FIRST;
  while (!found && SQL_SUCCEEDED(SQLDrivers(env, direction, description, sizeof description,
                                            &descriptionLength, attributes, sizeof attributes,
                                            &attributesLength))) {
    found = std::string(reinterpret_cast<const char*>(description)) == name;
    direction = SQL_FETCH_NEXT;
  }
  SQLFreeHandle(SQL_HANDLE_ENV, env);
  return found;
}

// A port on this machine that nothing listens on (taken, then given back).
int ClosedLocalPort() {
  // Binding to port 0 lets the system pick a free loopback port, and getsockname reads which one.
  // Closing the socket frees the port, so a connection to it is refused.
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  close(fd);
  return ntohs(address.sin_port);
}

TEST_F(DBObjectTest, SqlServerThatRefusesTheConnection) {
  // The test needs the FreeTDS ODBC driver and is skipped without it.
  if (!OdbcDriverRegistered("FreeTDS")) GTEST_SKIP() << "no FreeTDS ODBC driver registered";
  TDBConnPool::ClearConnections();
  // The server is given as "host,port" aimed at the closed port; the password "pw" is later
  // checked to be absent from the message.
  pool_->InitPoolWith("TJ", "sa", "pw", "127.0.0.1," + std::to_string(ClosedLocalPort()), 0, 1);
  try {
    TThing t(*pool_);
    FAIL() << "connected to a closed port";
  } catch (const EDBException& e) {
    EXPECT_EQ(e.Message().rfind("连接数据库失败\r\n", 0), 0u) << e.Message();
    EXPECT_NE(e.Message().find("Unable to connect"), std::string::npos) << e.Message();
    EXPECT_EQ(e.Message().find("pw"), std::string::npos) << "the password is never shown";
  }
  // A refused connection must not stay counted in the pool.
  EXPECT_EQ(pool_->GetConnectionCount(), 0);
}

TEST_F(DBObjectTest, InsertUpdateDeleteWithIdentity) {
  TThing t(*pool_);
  t.Code = "001";
  t.Name = "O'Neil";
  // The first insert returns identity 1 and the second returns 2; update and delete return 0.
  // After the delete of ID 1 one row remains. With an empty identity SQL, the insert still writes
  // its row but returns -1.
  EXPECT_EQ(t.Insert(true), 1);
  t.Name = "second";
  EXPECT_EQ(t.Insert(false), 2);
  t.ID = 1;
  t.Name = "张三";
  EXPECT_EQ(t.Update(true), 0);
  EXPECT_EQ(test::QueryText(path_, "select Name from Things where ID = 1"), "张三");
  EXPECT_EQ(t.Delete(true), 0);
  EXPECT_EQ(Count("Things"), 1);
  t.SetIdentitySQL("");
  EXPECT_EQ(t.Insert(false), -1);  // no identity asked for
  EXPECT_EQ(Count("Things"), 2);
}

TEST_F(DBObjectTest, FailingWritesRollBackWithFixedMessages) {
  // The engine's words behind each fixed text go to the log, for support.
  test::TempDir logs;
  // The log is pointed at a temporary folder and reopened. RestoreLog's destructor puts the old
  // variable back and reopens the log on every exit from the test, including a failed ASSERT.
  const char* oldLogDir = std::getenv("KORVA_LOG_DIR");
  const std::string restore = oldLogDir ? oldLogDir : "";
  setenv("KORVA_LOG_DIR", logs.Path().c_str(), 1);
  TLog::Reopen();
  struct RestoreLog {
    std::string dir;
    ~RestoreLog() {
      if (dir.empty())
        unsetenv("KORVA_LOG_DIR");
      else
        setenv("KORVA_LOG_DIR", dir.c_str(), 1);
      TLog::Reopen();
    }
  } restoreLog{restore};
  TThing t(*pool_);
  t.Name = "x";
  struct Case {
    const char* what;
    const char* table;
    const char* identitySQL;
    bool update;
    const char* message;
  } cases[] = {
      {"rejected insert", "Nowhere", TBaseDBObject::kDefaultIdentitySQL, false, "插入信息报错！"},
      {"identity read fails", "Things", "select nothing", false, "插入信息报错！"},
      {"rejected update", "Nowhere", "", true, "更新信息报错！"},
  };
  for (const auto& c : cases) {
    TThing bad(*pool_);
    bad.Name = "n";
    bad.SetTableName(c.table);
    bad.SetIdentitySQL(c.identitySQL);
    try {
      c.update ? bad.Update(true) : bad.Insert(true);
      FAIL() << c.what;
    } catch (const EBaseException&) {
      FAIL() << "a plain error is expected: " << c.what;
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(), c.message) << c.what;
      EXPECT_FALSE(e.Cause().empty()) << c.what;  // shown on the line after the fixed text
      EXPECT_EQ(std::string(e.what()), std::string(c.message) + "\n" + e.Cause()) << c.what;
    }
    // After each failure the thread's connection must be out of its transaction, so the write was
    // rolled back.
    EXPECT_FALSE(pool_->AcquireConnection(CurrentThreadID())->GetInTransaction()) << c.what;
  }
  EXPECT_EQ(Count("Things"), 0);  // the insert whose identity read failed was rolled back
  t.deleteSQL = "Delete Nowhere Where 1=1";
  try {
    t.Delete(true);
    FAIL();
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "删除信息报错！");
  }
  // The whole log file is read. Each fixed text must appear followed by ": " and the engine's own
  // words.
  std::ifstream logFile(TLog::FileName());
  const std::string log((std::istreambuf_iterator<char>(logFile)), std::istreambuf_iterator<char>());
  for (const char* entry : {"插入信息报错！: ", "更新信息报错！: ", "删除信息报错！: "})
    EXPECT_NE(log.find(entry), std::string::npos) << entry << " missing in\n" << log;
  EXPECT_NE(log.find("Nowhere"), std::string::npos) << log;  // the engine names the table
  t.deleteSQL = "  \r\n ";
  EXPECT_EQ(t.Delete(true), -1);  // blank: nothing runs, no transaction left open
  EXPECT_FALSE(pool_->AcquireConnection(CurrentThreadID())->GetInTransaction());
  // an error of BuildSQL itself passes unchanged, and no write leaves the thread's
  // transaction open behind it
  t.failBuild = true;
  // Delete(false) runs alongside the true variants. In every variant the BuildSQL exception passes
  // unchanged and no transaction is left open.
  for (auto write : {std::function<void()>([&] { t.Delete(false); }),
                     std::function<void()>([&] { t.Insert(true); }),
                     std::function<void()>([&] { t.Update(true); }),
                     std::function<void()>([&] { t.Delete(true); })}) {
    try {
      write();
      ADD_FAILURE() << "no error";
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(), "build failed");
    }
    EXPECT_FALSE(pool_->AcquireConnection(CurrentThreadID())->GetInTransaction());
  }
}

TEST_F(DBObjectTest, OpenFindAndLastError) {
  Add("a", "1");
  Add("b", "2");
  TThing t(*pool_);
  EXPECT_EQ(t.Open(), 0);
  TDataSet* first = t.GetDataSet();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->RecordCount(), 2);
  t.SetOrderBy("");
  EXPECT_THROW(t.Open(), EDatabaseError);  // "ORDER BY " with nothing after it
  EXPECT_NE(t.GetLastError(), "");
  // A failed Open records the last error and keeps the previous data set.
  EXPECT_EQ(t.GetDataSet(), first);
  t.SetWhere("Code = 'b'");
  // Find loads the first matching row and returns 0. It returns -1 when nothing matches, and
  // throws EDatabaseError with its fixed prefix on an SQL error.
  EXPECT_EQ(t.Find(), 0);
  EXPECT_EQ(t.Name, "2");
  t.SetWhere("Code = 'zz'");
  EXPECT_EQ(t.Find(), -1);
  t.SetWhere("Nope = 1");
  try {
    t.Find();
    FAIL();
  } catch (const EDatabaseError& e) {
    EXPECT_EQ(e.Message().rfind("查找错误!\r\n", 0), 0u);
  }
  t.SetTableName("");
  // With an empty table name, UpdateFields does not throw: it returns -2 and sets the last error.
  EXPECT_EQ(t.UpdateFields("Name = 'x'", "1=1"), -2);
  EXPECT_EQ(t.GetLastError(), "No table defined.");
}

TEST_F(DBObjectTest, CustomLoadListEmptiesAndCounts) {
  for (int i = 0; i < 5; ++i) Add(std::to_string(i), "n" + std::to_string(i));
  TThing t(*pool_);
  TDBObjectList list;
  // The count caps the rows taken: 2 takes two, -1 takes all five, and 0 takes none. A filter that
  // matches nothing returns -1 and leaves the list empty.
  EXPECT_EQ(t.LoadList("1=1", list, 2), 0);
  EXPECT_EQ(list.Count(), 2);
  EXPECT_EQ(t.LoadList("1=1", list, -1), 0);
  EXPECT_EQ(list.Count(), 5);  // emptied first
  EXPECT_EQ(list.ItemAs<TThing>(4)->Code, "4");
  EXPECT_EQ(t.LoadList("1=1", list, 0), 0);  // rows exist, none taken
  EXPECT_EQ(list.Count(), 0);
  EXPECT_EQ(t.LoadList("Code = 'none'", list, -1), -1);
  EXPECT_EQ(list.Count(), 0);
}

TEST_F(DBObjectTest, PlainLoadListNeedsTheProvider) {
  TPlain p(*pool_);
  // The row is written straight to the file after the object was constructed.
  test::MakeSqliteFile(path_, "insert into Codes values('x', '1');");
  TDBObjectList list;
  // With the provider unloaded, LoadList throws and the list stays empty. Delete still removes the
  // row.
  TDBProvider::Unload();
  EXPECT_THROW(p.LoadList("1=1", list, -1), EDBException);
  EXPECT_EQ(list.Count(), 0);
  p.SetWhere("Code = 'x'");
  EXPECT_EQ(p.Delete(false), -1);  // -1 also when it deleted rows
  EXPECT_EQ(Count("Codes"), 0);
}

TEST_F(DBObjectTest, NextCodeAndNextID) {
  TPlain p(*pool_);
  // On an empty table, the code is the pattern's width with value 1, "000001", and the next ID is
  // 1.
  EXPECT_EQ(p.NextCode("000000", "Code"), "000001");
  EXPECT_EQ(p.NextID("Num"), 1);
  test::MakeSqliteFile(path_, "insert into Codes values('000041', '9'), ('1234567', '41');");
  // Codes '000041' and '1234567' give 1234567 as the numeric maximum. The result has more digits
  // than the six-wide pattern, so it is printed as digits alone. The Num values '9' and '41' give
  // 41, where a text maximum would give '9'.
  EXPECT_EQ(p.NextCode("000000", "Code"), "1234568");  // as long or longer: digits alone
  EXPECT_EQ(p.NextID("Num"), 42);                      // numeric, not text, maximum
  test::MakeSqliteFile(path_, "delete from Codes where Code = '1234567';");
  // With 1234567 gone the maximum is 41, padded back to the pattern's width.
  EXPECT_EQ(p.NextCode("000000", "Code"), "000042");
}

// A code that is no number cannot be counted on: SQL Server's conversion fails, and so
// does the embedded engine's, rather than answering a code that exists already.
TEST_F(DBObjectTest, NextCodeAndNextIDOverANonNumericCodeRaise) {
  TPlain p(*pool_);
  // 'A-7' cannot be converted, and it must make both calls raise an error instead of returning a
  // value.
  test::MakeSqliteFile(path_, "insert into Codes values('000001', '1'), ('A-7', 'x');");
  for (auto next : {std::function<void()>([&] { p.NextCode("000000", "Code"); }),
                    std::function<void()>([&] { p.NextID("Num"); })}) {
    try {
      next();
      ADD_FAILURE() << "no error";
    } catch (const Exception& e) {
      EXPECT_NE(std::string(e.what()).find("Conversion failed when converting the varchar value"),
                std::string::npos)
          << e.what();
    }
  }
}

TEST_F(DBObjectTest, AssignCopiesPartsAndLastErrorButNotIdentity) {
  TThing a(*pool_), b(*pool_);
  a.SetWhere("Code = 'q'");
  a.SetOrderBy("Name");
  a.SetLastError("boom");
  // b's identity SQL must survive Assign, while where, order-by and last error are copied from a.
  b.SetIdentitySQL("select 5 as IdentityID");
  b.Assign(a);
  EXPECT_EQ(b.GetWhere(), "Code = 'q'");
  EXPECT_EQ(b.GetOrderBy(), "Name");
  EXPECT_EQ(b.GetLastError(), "boom");
  EXPECT_EQ(b.GetIdentitySQL(), "select 5 as IdentityID");
}

TEST_F(DBObjectTest, InterfaceReferenceOwnsTheObject) {
  auto* t = new TThing(*pool_);
  IBaseDBObjectIntf* intf = nullptr;
  // QueryInterface with the interface's IID returns 0 and fills `intf`. The object comes from new
  // and is never deleted directly; Release ends it.
  ASSERT_EQ(t->QueryInterface(IBaseDBObjectIntf::kIID, reinterpret_cast<void**>(&intf)), 0);
  intf->SetWhere("Code = 'x'");  // reaches the virtual operation
  EXPECT_EQ(intf->GetWhere(), "Code = 'x'");
  EXPECT_EQ(intf->Reserved(), 0);
  EXPECT_EQ(intf->Find(), -1);
  intf->Release();  // the last reference destroys the object
}

}  // namespace
}  // namespace korva
