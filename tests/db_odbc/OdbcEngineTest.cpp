// The ODBC engine against a real driver: SQLite's ODBC driver, loaded by path, on
// database files in a folder of the test's own.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "common/Exceptions.h"
#include "db/DataSet.h"
#include "db/OdbcEngine.h"
#include "db/SqlEngine.h"

namespace korva {
namespace {

namespace fs = std::filesystem;

// Given as a file path in DRIVER=, so the driver is loaded without being registered by name.
constexpr const char* kDriver = "/usr/lib/x86_64-linux-gnu/odbc/libsqlite3odbc.so";

std::string DriverString(const std::string& database) {
  return std::string("DRIVER=") + kDriver + ";Database=" + database;
}

bool Contains(std::string_view text, std::string_view part) {
  return text.find(part) != std::string_view::npos;
}

// Returns the message of the EDatabaseError that action raises; if none is raised, the test is
// marked failed and the empty result makes the caller's Contains checks fail too.
std::string ErrorOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const EDatabaseError& e) {
    return e.Message();
  }
  ADD_FAILURE() << "no EDatabaseError was raised";
  return {};
}

TBytes PatternBytes(size_t size, unsigned seed) {
  std::mt19937 gen(seed);
  TBytes b(size);
  // Every seventh byte, from index 0, is zero so that embedded NUL bytes are covered; the rest
  // come from a generator seeded with seed, so the same seed always gives the same bytes.
  for (size_t i = 0; i < size; ++i) b[i] = i % 7 == 0 ? 0 : static_cast<unsigned char>(gen());
  return b;
}

TBytes AsBytes(const std::string& s) { return TBytes(s.begin(), s.end()); }

class OdbcEngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::random_device rd;
    // Two random numbers make the folder name unique per run, so tests running at once never share
    // a database file.
    dir_ = fs::temp_directory_path() / ("korva-odbc-" + std::to_string(rd()) + "-" +
                                        std::to_string(rd()));
    fs::create_directories(dir_);
    path_ = File("t.db");
    engine_ = std::make_unique<OdbcEngine>(DriverString(path_));
    engine_->Connect();
    // Every test starts from a connected engine and an empty table T(a, b).
    Exec("create table T(a integer, b varchar(50))");
  }
  void TearDown() override {
    // The engine is destroyed first so that its connection closes before the folder and database
    // file are removed.
    engine_.reset();
    std::error_code ec;
    // The error_code overload keeps a failed removal from throwing out of TearDown.
    fs::remove_all(dir_, ec);
  }

  std::string File(const std::string& name) const { return (dir_ / name).string(); }
  void Exec(std::string_view sql, std::vector<TBytes> blobs = {}) {
    engine_->Execute(sql, blobs);
  }
  void Query(std::string_view sql, std::vector<TBytes> blobs = {}) {
    // Each Open replaces what ds_ held before, as the test of statements without rows shows.
    engine_->Open(sql, blobs, ds_);
  }
  int Count(const std::string& table) {
    // A local data set keeps ds_ untouched by the count.
    TDataSet ds;
    engine_->Open("select count(*) from " + table, {}, ds);
    return ds.Fields(0).AsInteger();
  }

  fs::path dir_;
  std::string path_;
  std::unique_ptr<OdbcEngine> engine_;
  TDataSet ds_;
};

TEST_F(OdbcEngineTest, ConnectsThroughTheDriverAndNamesTheDbms) {
  EXPECT_TRUE(engine_->Connected());
  // The name comes from the driver while connected and is empty after disconnecting.
  EXPECT_EQ(engine_->DbmsName(), "SQLite");
  engine_->Disconnect();
  EXPECT_FALSE(engine_->Connected());
  EXPECT_EQ(engine_->DbmsName(), "");
  engine_->Connect();  // again, on the same engine
  EXPECT_EQ(Count("T"), 0);
}

TEST_F(OdbcEngineTest, ABadDriverPathIsAClearError) {
  OdbcEngine bad(std::string("DRIVER=") + File("no-such-driver.so") + ";Database=" + path_);
  const std::string message = ErrorOf([&] { bad.Connect(); });
  // The message carries the SQLSTATE in brackets, the driver file name and the engine's own text.
  EXPECT_TRUE(Contains(message, "[01000]")) << message;
  EXPECT_TRUE(Contains(message, "no-such-driver.so")) << message;
  EXPECT_TRUE(Contains(message, "Cannot open the ODBC connection")) << message;
  EXPECT_FALSE(bad.Connected());
  // Statements on an engine that never connected raise the same error type.
  EXPECT_THROW(bad.Execute("select 1", {}), EDatabaseError);
}

TEST_F(OdbcEngineTest, TheDriverCreatesAMissingFileButNotAMissingFolder) {
  // The SQLite driver makes an empty database for a missing file in a folder that
  // exists, unless told NoCreat=1; a missing folder fails either way.
  OdbcEngine fresh(DriverString(File("new.db")));
  fresh.Connect();
  EXPECT_TRUE(fs::exists(File("new.db")));
  fresh.Disconnect();

  struct Case {
    std::string connection;
    std::string file;
  };
  const Case cases[] = {
      {DriverString(File("missing.db")) + ";NoCreat=1", File("missing.db")},
      {DriverString(File("no-folder/x.db")), File("no-folder/x.db")},
  };
  // Each failing connect must leave no file behind, whether creation was forbidden or the folder
  // is missing.
  for (const Case& c : cases) {
    OdbcEngine engine(c.connection);
    const std::string message = ErrorOf([&] { engine.Connect(); });
    EXPECT_TRUE(Contains(message, "[HY000]")) << c.connection << ": " << message;
    EXPECT_FALSE(engine.Connected());
    EXPECT_FALSE(fs::exists(c.file)) << c.file;
  }
}

TEST_F(OdbcEngineTest, ValuesComeBackWithTheirKinds) {
  Exec("create table V(i integer, f float, s varchar(40), d date, ts datetime, n integer)");
  // 1099511627776 is 2 to the 40th, too large for 32 bits, so the Integer kind must hold 64-bit
  // values; the doubled quote in 'O''Neil' stores a single quote.
  Exec("insert into V values(1099511627776, 2.5, 'O''Neil 体检', '2024-05-06', "
       "'2024-05-06 07:08:09', null)");
  Exec("insert into V values(-7, -0.125, '', null, null, 3)");
  // Ordering by i descending puts the large value first and -7 second.
  Query("select * from V order by i desc");
  ASSERT_EQ(ds_.FieldCount(), 6);
  ASSERT_EQ(ds_.RecordCount(), 2);
  EXPECT_EQ(ds_.FieldNameAt(2), "s");
  // A freshly opened data set stands on its first record.
  EXPECT_TRUE(ds_.Bof());

  const TValue& i = ds_.FieldByName("i").Value();
  EXPECT_EQ(i.kind, TValue::Kind::Integer);
  EXPECT_EQ(i.integer, 1099511627776);
  const TValue& f = ds_.FieldByName("f").Value();
  EXPECT_EQ(f.kind, TValue::Kind::Float);
  EXPECT_EQ(f.real, 2.5);
  const TValue& s = ds_.FieldByName("s").Value();
  EXPECT_EQ(s.kind, TValue::Kind::Text);
  EXPECT_EQ(s.text, "O'Neil 体检");
  // Date and datetime columns come back as Text kind holding the stored text, not as a separate
  // date kind.
  EXPECT_EQ(ds_.FieldByName("d").Value().kind, TValue::Kind::Text);
  EXPECT_EQ(ds_.FieldByName("d").AsString(), "2024-05-06");
  EXPECT_EQ(ds_.FieldByName("ts").AsString(), "2024-05-06 07:08:09");
  // n is NULL in the first row and 3 in the second, so IsNull follows the value, not the column.
  EXPECT_TRUE(ds_.FieldByName("n").IsNull());

  ds_.Next();
  EXPECT_EQ(ds_.FieldByName("i").AsLargeInt(), -7);
  EXPECT_EQ(ds_.FieldByName("f").AsFloat(), -0.125);
  EXPECT_EQ(ds_.FieldByName("s").Value().kind, TValue::Kind::Text);  // empty, not NULL
  EXPECT_EQ(ds_.FieldByName("s").AsString(), "");
  EXPECT_TRUE(ds_.FieldByName("d").IsNull());
  EXPECT_TRUE(ds_.FieldByName("ts").IsNull());
  EXPECT_EQ(ds_.FieldByName("n").AsInteger(), 3);
}

TEST_F(OdbcEngineTest, ADateColumnKeepsTheTextStoredInIt) {
  // SQLite keeps whatever text was written; the driver would turn it into NULL.
  Exec("create table D(d datetime)");
  Exec("insert into D values('not a date')");
  Query("select d from D");
  EXPECT_EQ(ds_.Fields(0).AsString(), "not a date");
}

TEST_F(OdbcEngineTest, LongTextArrivesWhole) {
  std::string text;
  // Appends a four-character CJK chunk on every third step and one ASCII letter otherwise until
  // the text reaches 200 KiB, so the value mixes multibyte UTF-8 with single bytes.
  for (size_t i = 0; text.size() < 200 * 1024; ++i)
    text += i % 3 == 0 ? "复检登记" : std::string(1, static_cast<char>('a' + i % 26));
  Exec("create table L(t text)");
  Exec("insert into L values('" + text + "')");
  Query("select t from L");
  const TValue& v = ds_.Fields(0).Value();
  EXPECT_EQ(v.kind, TValue::Kind::Text);
  // The sizes are compared first so that a cut-off value shows as a length mismatch; the full
  // comparison uses EXPECT_TRUE so that a failure does not print 200 KiB.
  EXPECT_EQ(v.text.size(), text.size());
  EXPECT_TRUE(v.text == text);
}

TEST_F(OdbcEngineTest, BlobParametersRoundTripByteForByte) {
  Exec("create table B(id integer, note varchar(20), d blob)");
  const std::vector<TBytes> blobs = {
      {}, {0}, {0, 0, 0xff, 0}, PatternBytes(300 * 1024, 1), AsBytes("X'00' as text")};
  for (size_t k = 0; k < blobs.size(); ++k)
    Exec("insert into B(id, note, d) values(" + std::to_string(k) + ", 'a :X here', :P)",
         {blobs[k]});
  Query("select id, note, d, typeof(d) as kind, length(d) as size from B order by id");
  ASSERT_EQ(ds_.RecordCount(), static_cast<int>(blobs.size()));
  // The data set advances in the loop's increment, so row k is checked against blobs[k] in id
  // order.
  for (size_t k = 0; k < blobs.size(); ++k, ds_.Next()) {
    SCOPED_TRACE(k);
    EXPECT_EQ(ds_.FieldByName("note").AsString(), "a :X here");  // a marker in a literal stays
    EXPECT_EQ(ds_.FieldByName("kind").AsString(), "blob");      // empty is a blob, not NULL
    EXPECT_EQ(ds_.FieldByName("size").AsLargeInt(), static_cast<std::int64_t>(blobs[k].size()));
    EXPECT_EQ(ds_.FieldByName("d").Value().kind, TValue::Kind::Blob);
    EXPECT_TRUE(ds_.FieldByName("d").AsBytes() == blobs[k]);
  }
}

TEST_F(OdbcEngineTest, ABlobInAColumnDescribedAsTextStaysRaw) {
  // The driver describes an "image" column as varchar and would hand a blob in it
  // out as hex text.
  Exec("create table Photo(BarID varchar(20), Photo image)");
  const TBytes jpeg = {0xff, 0xd8, 0xff, 0xe0, 0, 0x10, 'J', 'F', 'I', 'F', 0};
  Exec("insert into Photo values('B1', :Photo)", {jpeg});
  Query("select Photo from Photo where BarID = 'B1'");
  EXPECT_TRUE(ds_.Fields(0).AsBytes() == jpeg);
}

TEST_F(OdbcEngineTest, BlobsGoToTheMarkersInOrder) {
  Exec("create table B2(x blob, y blob, z blob)");
  // Blobs are bound by position, not by the markers' names; with three markers and two blobs the
  // last marker gets none.
  Exec("insert into B2(x, y, z) values(:First, :Second, :Third)",
       {AsBytes("one"), AsBytes("two")});
  Query("select x, y, z from B2");
  EXPECT_EQ(ds_.Fields(0).AsString(), "one");
  EXPECT_EQ(ds_.Fields(1).AsString(), "two");
  EXPECT_TRUE(ds_.Fields(2).IsNull());  // a marker without a blob
}

TEST_F(OdbcEngineTest, RejectedStatementsCarryTheDriverMessageAndTheText) {
  struct Case {
    const char* sql;
    const char* driverSays;
  };
  const Case cases[] = {
      {"selec bogus", "syntax error"},
      {"select x from Missing", "no such table: Missing"},
      {"insert into T(nope) values(1)", "no column named nope"},
  };
  for (const Case& c : cases) {
    const std::string message = ErrorOf([&] { Query(c.sql); });
    EXPECT_TRUE(Contains(message, "[HY000]")) << message;
    EXPECT_TRUE(Contains(message, c.driverSays)) << message;
    // The message ends with CRLF and the statement text, so the failing SQL can be read from the
    // error alone.
    EXPECT_TRUE(message.ends_with(std::string("\r\n") + c.sql)) << message;
  }
  EXPECT_EQ(Count("T"), 0);  // the connection still works
}

TEST_F(OdbcEngineTest, AnUpdateOfNoRowsSucceeds) {
  // An update or delete that matches no row is not an error.
  EXPECT_NO_THROW(Exec("update T set b = 'x' where a = 42"));
  EXPECT_NO_THROW(Exec("delete from T where a = 42"));
}

TEST_F(OdbcEngineTest, SeveralStatementsRunInTurn) {
  // The ';' inside 'x; y' belongs to the literal and does not split the statement.
  Exec("insert into T(a, b) values(1, 'x; y'); insert into T(a, b) values(2, 'z')");
  EXPECT_EQ(Count("T"), 2);
  // The insert runs first, so the select sees three rows, and a = 3 leads in descending order.
  Query("insert into T(a) values(3); select a from T order by a desc");
  ASSERT_EQ(ds_.FieldCount(), 1);
  EXPECT_EQ(ds_.RecordCount(), 3);
  EXPECT_EQ(ds_.Fields(0).AsInteger(), 3);
  // The last result that has columns is the one kept.
  Query("select b from T where a = 1; select a, b from T where a = 2; delete from T where a = 3");
  ASSERT_EQ(ds_.FieldCount(), 2);
  EXPECT_EQ(ds_.FieldByName("b").AsString(), "z");
}

TEST_F(OdbcEngineTest, OpenOfAStatementWithoutRowsGivesAnEmptyOpenDataSet) {
  Query("select a from T");
  // The insert has no result set, so ds_ is left active with no fields and no rows, not holding
  // the earlier select's columns.
  Query("insert into T(a) values(1)");
  EXPECT_TRUE(ds_.Active());
  EXPECT_EQ(ds_.FieldCount(), 0);
  EXPECT_TRUE(ds_.IsEmpty());
  // A select that matches nothing still describes its columns and is at Eof at once.
  Query("select a, b from T where a = 2");
  EXPECT_EQ(ds_.FieldCount(), 2);
  EXPECT_TRUE(ds_.IsEmpty());
  EXPECT_TRUE(ds_.Eof());
}

TEST_F(OdbcEngineTest, TransactionsCommitAndRollBack) {
  // A second connection on the same file sees only committed rows, which shows what the first
  // engine really committed.
  OdbcEngine other(DriverString(path_));
  other.Connect();
  auto countFromOther = [&] {
    TDataSet ds;
    other.Open("select count(*) from T", {}, ds);
    return ds.Fields(0).AsInteger();
  };

  EXPECT_FALSE(engine_->InTransaction());
  engine_->BeginTrans();
  EXPECT_TRUE(engine_->InTransaction());
  Exec("insert into T(a) values(1)");
  EXPECT_EQ(Count("T"), 1);  // seen inside the transaction
  engine_->RollbackTrans();
  EXPECT_FALSE(engine_->InTransaction());
  EXPECT_EQ(Count("T"), 0);

  engine_->BeginTrans();
  Exec("insert into T(a) values(2)");
  engine_->CommitTrans();
  EXPECT_FALSE(engine_->InTransaction());
  EXPECT_EQ(countFromOther(), 1);

  // Back in autocommit: each statement is kept at once.
  Exec("insert into T(a) values(3)");
  EXPECT_EQ(countFromOther(), 2);
}

TEST_F(OdbcEngineTest, ANestedBeginIsRefusedAndTheOpenTransactionStays) {
  engine_->BeginTrans();
  Exec("insert into T(a) values(1)");
  // A second BeginTrans while one is open raises EDatabaseError without ending the open
  // transaction, so the rollback still discards the insert.
  EXPECT_THROW(engine_->BeginTrans(), EDatabaseError);
  EXPECT_TRUE(engine_->InTransaction());
  engine_->RollbackTrans();
  EXPECT_EQ(Count("T"), 0);
  EXPECT_THROW(engine_->CommitTrans(), EDatabaseError);  // nothing open
  EXPECT_THROW(engine_->RollbackTrans(), EDatabaseError);
}

TEST_F(OdbcEngineTest, DisconnectRollsBackAnOpenTransaction) {
  engine_->BeginTrans();
  Exec("insert into T(a) values(1)");
  // Disconnecting with a transaction open discards its insert.
  engine_->Disconnect();
  EXPECT_FALSE(engine_->InTransaction());
  engine_->Connect();
  EXPECT_EQ(Count("T"), 0);
  Exec("insert into T(a) values(2)");  // autocommit again on the new connection
  // The other connection sees the row, so it was committed, which shows the new connection is in
  // autocommit.
  OdbcEngine other(DriverString(path_));
  other.Connect();
  TDataSet ds;
  other.Open("select a from T", {}, ds);
  EXPECT_EQ(ds.RecordCount(), 1);
}

TEST_F(OdbcEngineTest, ExecRunsTheStoredProcedureBodyWithItsArguments) {
  Exec("create table TJProcedures(ProcName varchar(50), ProcBody text)");
  // Procedure bodies are stored in TJProcedures by name, with ?1 and ?2 as numbered places for the
  // arguments; AddTwo uses ?1 twice.
  Exec("insert into TJProcedures values('AddPair', 'insert into T(a,b) values(?1, ?2)')");
  Exec("insert into TJProcedures values('AddTwo', "
       "'insert into T(a,b) values(?1, ''one''); insert into T(a,b) values(?1, ?2)')");
  // The arguments after the name fill ?1 and ?2 in order, and a doubled quote inside an argument
  // stays a single quote.
  Exec("exec AddPair 5, 'O''Neil'");
  Exec("exec addtwo 6, '体检'");  // names are found without regard to case
  // Ordered by a then b, the rows are (5, O'Neil), (6, one), (6, 体检); 'one' sorts first because
  // SQLite compares bytes, and ASCII bytes are lower than UTF-8 multibyte lead bytes.
  Query("select a, b from T order by a, b");
  ASSERT_EQ(ds_.RecordCount(), 3);
  EXPECT_EQ(ds_.Fields(0).AsInteger(), 5);
  EXPECT_EQ(ds_.Fields(1).AsString(), "O'Neil");
  ds_.Next();
  EXPECT_EQ(ds_.Fields(1).AsString(), "one");
  ds_.Next();
  EXPECT_EQ(ds_.Fields(0).AsInteger(), 6);
  EXPECT_EQ(ds_.Fields(1).AsString(), "体检");

  const std::string message = ErrorOf([&] { Exec("exec NoSuchProc 1"); });
  // An unknown procedure name raises EDatabaseError that names it.
  EXPECT_TRUE(Contains(message, "NoSuchProc")) << message;
}

TEST_F(OdbcEngineTest, TsqlIsTranslatedForSqlite) {
  // SQLite needs INTO after INSERT and has no TOP, so the engine rewrites both forms before
  // running them.
  Exec("Insert T(a, b) Values(2, 'second')");
  Exec("Insert T(a, b) Values(1, 'first')");
  Query("Select Top 1 a, b From T Order By a");
  ASSERT_EQ(ds_.RecordCount(), 1);
  EXPECT_EQ(ds_.FieldByName("b").AsString(), "first");
}

TEST_F(OdbcEngineTest, IdentityIsTheLastInsertedRowid) {
  Exec("create table I(ID integer primary key autoincrement, Name varchar(10))");
  Exec("insert into I(Name) values('a')");
  Query("insert into I(Name) values('b'); select @@IDENTITY as IdentityID");
  // @@IDENTITY reads the last rowid inserted on this connection, and the second insert got ID 2.
  EXPECT_EQ(ds_.FieldByName("IdentityID").AsInteger(), 2);
  Query("select @@IDENTITY as IdentityID");  // the same connection remembers it
  EXPECT_EQ(ds_.FieldByName("IdentityID").AsInteger(), 2);
}

TEST_F(OdbcEngineTest, AShortCommandTimeoutStillRunsQuickStatements) {
  // A timeout of 1 still lets quick statements finish; the row is there after reconnecting, so it
  // was committed.
  engine_->SetCommandTimeout(1);
  Exec("insert into T(a) values(1)");
  engine_->Disconnect();
  engine_->Connect();
  EXPECT_EQ(Count("T"), 1);
}

// Braces wrap the value and each '}' is doubled, so a '}' inside cannot close it early; "}}"
// becomes "{", then four '}', then the closing "}".
TEST(OdbcBraced, QuotesSoNothingCanEndTheValue) {
  struct Case {
    const char* value;
    const char* braced;
  };
  const Case cases[] = {
      {"", "{}"},
      {"secret", "{secret}"},
      {"a;b", "{a;b}"},
      {"a}b", "{a}}b}"},
      {"x};Database=/tmp/other.db;{", "{x}};Database=/tmp/other.db;{}"},
      {"}}", "{}}}}}"},
  };
  for (const Case& c : cases) EXPECT_EQ(OdbcBraced(c.value), c.braced) << c.value;
}

// The server value is trimmed, and the part after a comma becomes PORT only when it reads as a
// port number, as 1533 does; "host,x1" stays whole, and every value is braced.
TEST(FreeTdsConnectionString, ServerValuesAreBracedAndThePortSplitOff) {
  struct Case {
    TConnectionSettings settings;
    const char* expected;
  };
  // Every string ends with the same fixed charset and protocol version.
  const char* tail = ";ClientCharset=UTF-8;TDS_Version=7.4";
  const Case cases[] = {
      {{"TJ", "sa", "pw", "dbhost"},
       "DRIVER={FreeTDS};SERVER={dbhost};DATABASE={TJ};UID={sa};PWD={pw}"},
      {{"TJ", "sa", "pw", " dbhost\\SQLEXPRESS "},
       "DRIVER={FreeTDS};SERVER={dbhost\\SQLEXPRESS};DATABASE={TJ};UID={sa};PWD={pw}"},
      {{"TJ", "sa", "pw", "10.0.0.5,1533"},
       "DRIVER={FreeTDS};SERVER={10.0.0.5};PORT=1533;DATABASE={TJ};UID={sa};PWD={pw}"},
      {{"TJ", "sa", "pw", "host,x1"},  // not a port: left to the server name
       "DRIVER={FreeTDS};SERVER={host,x1};DATABASE={TJ};UID={sa};PWD={pw}"},
      {{"", "", "", "h"}, "DRIVER={FreeTDS};SERVER={h};DATABASE={};UID={};PWD={}"},
      // a password cannot end its value and add keywords of its own
      {{"TJ", "sa", "a;DATABASE=master", "h"},
       "DRIVER={FreeTDS};SERVER={h};DATABASE={TJ};UID={sa};PWD={a;DATABASE=master}"},
      {{"TJ", "sa", "p}w};UID=x", "h"},
       "DRIVER={FreeTDS};SERVER={h};DATABASE={TJ};UID={sa};PWD={p}}w}};UID=x}"},
      {{"T;J", "s}a", "", "h;DRIVER=x"},
       "DRIVER={FreeTDS};SERVER={h;DRIVER=x};DATABASE={T;J};UID={s}}a};PWD={}"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(FreeTdsConnectionString(c.settings), std::string(c.expected) + tail)
        << c.settings.dataSource;
}

// Reuses the ODBC fixture's database file and table T.
class CreateOdbcEngineTest : public OdbcEngineTest {};

TEST_F(CreateOdbcEngineTest, AnOdbcDataSourceWithADriverStringGivesAWorkingEngine) {
  Exec("insert into T(a, b) values(1, 'from the test')");
  engine_->Disconnect();  // one writer at a time on the file

  TConnectionSettings s;
  // The "odbc:" prefix selects the ODBC engine, and the rest is used as its connection string.
  s.dataSource = "odbc:" + DriverString(path_);
  std::unique_ptr<ISqlEngine> engine = CreateSqlEngine(s);
  ASSERT_NE(dynamic_cast<OdbcEngine*>(engine.get()), nullptr);
  // The factory returns an engine that is not yet connected.
  EXPECT_FALSE(engine->Connected());
  engine->Connect();
  TDataSet ds;
  engine->Open("Select Top 1 b From T", {}, ds);
  EXPECT_EQ(ds.Fields(0).AsString(), "from the test");
}

TEST_F(CreateOdbcEngineTest, APasswordWithSeparatorsStillOpensTheNamedDatabase) {
  engine_->Disconnect();
  TConnectionSettings s;
  s.dataSource = "odbc:" + DriverString(path_);
  // The user and password carry ';', '}' and a Database= keyword; they must not change which file
  // is opened.
  s.userID = "u;v";
  s.password = "p}w;Database=" + File("other.db") + ";x";
  std::unique_ptr<ISqlEngine> engine = CreateSqlEngine(s);
  engine->Connect();
  engine->Execute("insert into T(a) values(9)", {});
  engine->Disconnect();
  // Nothing was created at other.db, and the fixture's engine sees the row, so the insert went to
  // the named database.
  EXPECT_FALSE(fs::exists(File("other.db")));
  engine_->Connect();
  EXPECT_EQ(Count("T"), 1);
}

}  // namespace
}  // namespace korva
