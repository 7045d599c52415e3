// The database definitions: the embedded schema run on a real SQLite database, the
// helper that makes a fresh database file, and the SQL Server script held against
// the embedded one.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "common/Exceptions.h"
#include "common/Strings.h"
#include "db/EmbeddedSchema.h"
#include "db/PgSchema.h"

namespace korva {
namespace {

namespace fs = std::filesystem;

// ---------------------------------------------------------------------------
// What the library reads and writes, written out by hand.

enum class Kind { Text, Int, Float, Bool, Date, Blob, Identity, Unknown };

// KindName gives each Kind a fixed lowercase name so that EXPECT_STREQ failures print readable
// kinds such as "text" against "int" rather than enum values; Unknown leaves the switch and
// reaches the final return, so every enumerator yields a non-null string.
const char* KindName(Kind kind) {
  switch (kind) {
    case Kind::Text: return "text";
    case Kind::Int: return "int";
    case Kind::Float: return "float";
    case Kind::Bool: return "bool";
    case Kind::Date: return "date";
    case Kind::Blob: return "blob";
    case Kind::Identity: return "identity";
    case Kind::Unknown: break;
  }
  return "unknown";
}

struct Column {
  std::string name;
  Kind kind;
};

// One expected table or view; isView decides both the sqlite_master type the test demands and
// whether extra declared columns are tolerated.
struct Relation {
  std::string name;
  bool isView;
  std::vector<Column> columns;  // a table has exactly these, a view at least these
};

// Short aliases keep the column lists below compact; they only name Kind values, with Id marking a
// column the database assigns itself.
constexpr Kind T = Kind::Text, I = Kind::Int, F = Kind::Float, B = Kind::Bool, D = Kind::Date,
               L = Kind::Blob, Id = Kind::Identity;

// Shared by TJPersonRecs and TJPersonBaseView, so the view must expose every column of the table
// with the same kinds; StoredValues inserts the columns in this order.
const std::vector<Column> kPersonColumns = {
    {"BarID", T}, {"Name", T}, {"AreaName", T}, {"BatchID", T}, {"Birthday", D},
    {"CardType", T}, {"CardYears", I}, {"ChkDt", D}, {"DeployDt", D}, {"Doctor", T},
    {"Evaluate", T}, {"FormPCount", I}, {"NameOfUnits", T}, {"Nationality", T},
    {"NoOfIDCard", T}, {"PassWord", T}, {"Rebate", T}, {"RegDate", D}, {"RegisterMan", T},
    {"SecDt", D}, {"Sex", T}, {"ShortNameOfUnits", T}, {"VerifyCode", T}, {"Status", T},
    {"Term", D}, {"TestID", I}, {"Trade", T}, {"TypeOfUnits", T}, {"TypeOfWork", T},
    {"SelItemType", I}, {"SelItemCodes", T}, {"ArchivesID", T}, {"ResultFlag", I},
    {"pxDeployDt", D}, {"pxTerm", D}, {"pxCardYears", I}, {"DefSetCodes", T},
    {"Vocational", B}, {"Appraise", T}, {"HazardName", T}, {"CareerName", T},
    {"ExportFlag", I}, {"ExportDate", D}, {"ImportFlag", I}, {"ImportDate", D},
    {"CountrysideFlag", T}, {"ReAppraise", T}, {"MarrStatus", T}, {"WorkDate", D},
    {"CountryName", T}, {"WorkAge", T}, {"MainDoc", T}, {"SectorID", T}, {"JinJiResult", T},
    {"JinJiYiJian", T}, {"OtherResult", T}, {"OtherResultYiJian", T}, {"Department", T},
    {"OccupationalDisease", B}, {"OccupationalJinJi", B}, {"IsReCheck", B},
    {"IsOtherResult", B}, {"IsCheckFlag", B}, {"ContractCode", T}, {"MainDate", D},
    {"FirstBarID", T}, {"CardPrintedFlag", B}, {"XId", T}, {"XIdDate", D}};

// Shared by TJCheckResults and its view; the Views tests index result rows by position in this
// list (ItemCode at 4, tijianjielun at 16) and count its 22 entries ahead of the joined columns,
// so reordering or adding entries shifts those indexes.
const std::vector<Column> kResultColumns = {
    {"BarID", T}, {"ChkDoc", T}, {"ChkDt", D}, {"ChkFlag", B}, {"ItemCode", T},
    {"Memo", T}, {"ResultValue", T}, {"TestID", I}, {"ResultFlag", I}, {"ChkSec", I},
    {"IsInstrument", I}, {"SampleFlag", I}, {"IsAddItem", I}, {"Rm", F}, {"Rebate", F},
    {"chuliyijian", T}, {"tijianjielun", T}, {"Propose", T}, {"HazardNames", T},
    {"ItemMustCheck", I}, {"IsAppraise", T}, {"Units", T}};

// Built once on first call as a function-local static and returned by reference; every entry
// becomes a RelationColumns case, each table also a StoredValues case, and
// HoldsNoOtherTablesOrViews admits only these names, so the schema and this list must change
// together.
const std::vector<Relation>& ExpectedRelations() {
  static const std::vector<Relation> relations = {
      {"TJPersonRecs", false, kPersonColumns},
      {"TJPersonBaseView", true, kPersonColumns},
      {"TJCheckResults", false, kResultColumns},
      {"TJCheckResultsBaseView", true, kResultColumns},
      {"TJCheckResultsDesc", false,
       {{"BarID", T}, {"ItemCode", T}, {"TestID", I}, {"CriterionID", I}}},
      {"TJPhoto", false,
       {{"BarID", T}, {"Operator", T}, {"Photo", L}, {"DateOfOperation", D},
        {"TypeOfPhoto", T}}},
      {"TJItemSendToInterface", false, {{"ItemCode", T}, {"SendToInterface", T}}},
      {"TJBInterface", false, {{"BarID", T}, {"ItemCode", T}, {"TestID", I}, {"SendTime", D}}},
      {"TJDict", false,
       {{"DictID", T}, {"ParentDictID", T}, {"DictName", T}, {"Grade", I}, {"Value", T},
        {"TypeOfValue", T}, {"PYCode", T}, {"WBCode", T}, {"IsDefault", B}, {"Remark", T}}},
      {"TJItem", false,
       {{"ItemID", I}, {"ItemCode", T}, {"ItemName", T}, {"AbCustom", T}, {"AbForPY", T},
        {"AbForWB", T}, {"AliasID", T}, {"CheckOrder", I}, {"DispOrder", I},
        {"HintForLower", T}, {"HintForUpper", T}, {"IsSecCheck", B}, {"IsInUse", B},
        {"IsRePorted", B}, {"ItemUnit", T}, {"LowerLimit", T}, {"UpLimit", T}, {"Max", T},
        {"Min", T}, {"NaturalResult", T}, {"ResultType", I}, {"SampleTypeID", I}, {"Sex", T},
        {"UnitPrice", F}, {"StandItemName", T}, {"CateId", I}, {"CateName", T},
        {"ChargeType", T}, {"ItemType", I}, {"ItemsString", T}, {"IsHaveExamProcess", B},
        {"IsInstrument", B}, {"ValueFormat", T}, {"ExcludeItems", T}}},
      {"TJCharge", false,
       {{"ID", Id}, {"BarID", T}, {"ItemName", T}, {"Rm", F}, {"Om", F}, {"Rebate", F},
        {"BFlag", B}, {"Memo", T}, {"BillType", T}, {"BillNo", T}, {"TestID", I},
        {"GetDt", D}, {"DeptNo", T}, {"ItemCode", T}, {"RebateName", T}}},
      {"TJSampleType", false, {{"ID", Id}, {"SampleTypeID", I}, {"SampleTypeName", T}}},
      {"TJSamples", false,
       {{"BarID", T}, {"SampleID", T}, {"SampleDT", D}, {"SampleDoc", T}, {"IsInUse", B},
        {"AddItemFlag", I}, {"InPutTime", D}, {"InPutMan", T}, {"TestID", I},
        {"SampleTypeID", I}}},
      {"TJReCheckItemRecords", false,
       {{"ID", Id}, {"ProcessName", T}, {"CheckItemNames", T}, {"reCheckItemcodes", T},
        {"PRI", I}}},
      {"TJSummaryItemSet", false, {{"ItemCode", T}, {"IsAppraise", B}}},
      {"TJHazardCheckItem", false, {{"HazardName", T}, {"CareerName", T}, {"ItemCode", T}}},
      {"TJHazardView", true, {{"HazardName", T}, {"CareerName", T}, {"ItemCode", T}}},
      {"TJContract", false,
       {{"ID", Id}, {"Code", T}, {"RegDate", D}, {"WriteDate", D}, {"UnitName", T}}},
      {"TJProcedures", false, {{"ProcName", T}, {"ProcBody", T}}},
      {"KorvaSchema", false, {{"Version", I}}},
      // The workstation host's own tables.
      {"HostUsers", false, {{"UserName", T}, {"AccountValue", T}, {"FunctionCodes", T}}},
      {"HostSysParams", false, {{"ParamOrder", I}, {"ParamName", T}, {"ParamValue", T}}},
      {"HostQueries", false,
       {{"UserName", T}, {"QuerySource", T}, {"QueryName", T}, {"QuerySQL", T},
        {"DispOrder", I}}},
      {"HostNumberRules", false, {{"RuleNo", I}, {"RuleName", T}}},
      {"HostNumberFields", false,
       {{"RuleNo", I}, {"Position", I}, {"CalcOrder", I}, {"FieldLength", I}, {"FieldKind", I},
        {"FieldFormat", T}, {"MaskPositions", T}}},
      {"HostSeqCounters", false, {{"CounterMask", T}, {"CounterValue", I}}},
  };
  return relations;
}

// Found through argument-dependent lookup, gtest calls this to print a parameter in test output,
// showing just the relation name instead of the raw bytes of the struct.
void PrintTo(const Relation& relation, std::ostream* out) { *out << relation.name; }

// Tables whose identity the database assigns; nothing else has one.
const std::set<std::string> kIdentityTables = {"TJCharge", "TJSampleType",
                                               "TJReCheckItemRecords", "TJContract"};

// The embedded database keeps its procedures as rows; SQL Server has real ones.
const std::set<std::string> kEmbeddedOnlyTables = {"TJProcedures"};

// Kind of a declared column type, in either dialect.
Kind KindOfType(std::string type, bool identity) {
  // Lowercasing first lets "INTEGER", "Int" and "int" compare alike in the checks below.
  std::transform(type.begin(), type.end(), type.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  // Cuts any length or precision suffix: "varchar(50)" becomes "varchar"; with no '(' find returns
  // npos and substr keeps the whole string.
  type = type.substr(0, type.find('('));
  // Identity is tested before the plain types; without the flag "integer" matches none of the
  // checks below and yields Unknown, since only "int" maps to Int.
  if (identity && (type == "integer" || type == "int")) return Kind::Identity;
  if (type == "varchar" || type == "nvarchar" || type == "char" || type == "text") return Kind::Text;
  if (type == "int") return Kind::Int;
  if (type == "float") return Kind::Float;
  if (type == "bit") return Kind::Bool;
  if (type == "datetime") return Kind::Date;
  // Any other declared type, such as "real" or "bigint", yields Unknown, which then fails the kind
  // comparison against the expected list.
  if (type == "blob" || type == "image" || type == "varbinary") return Kind::Blob;
  return Kind::Unknown;
}

// Each char is passed to tolower as unsigned char, because tolower takes only values representable
// as unsigned char or EOF, and the schema text holds non-ASCII bytes.
std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// Binary mode keeps the bytes unchanged so they can be compared with the compiled-in schema text;
// a missing or unreadable file yields "", which SchemaFiles::SetUp rejects.
std::string ReadFile(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// KORVA_SCHEMA_DIR must be defined at compile time as the folder holding embedded.sql,
// sqlserver.sql and postgres.sql.
const fs::path kSchemaDir = KORVA_SCHEMA_DIR;

// ---------------------------------------------------------------------------
// A real SQLite database holding the embedded schema.

using Row = std::vector<std::optional<std::string>>;

// Owns one sqlite3 connection for its lifetime; copying is deleted so the handle is closed exactly
// once by the destructor.
class Database {
 public:
  // The default ":memory:" gives every instance its own private, empty database, so each fixture
  // starts from nothing; a failed open records a test failure but still constructs the object.
  explicit Database(const std::string& file = ":memory:") {
    if (sqlite3_open(file.c_str(), &db_) != SQLITE_OK) {
      ADD_FAILURE() << "cannot open " << file << ": " << sqlite3_errmsg(db_);
    }
  }
  // sqlite3_close accepts a null handle as a no-op; every statement prepared in this file is
  // finalized before the connection goes away.
  ~Database() { sqlite3_close(db_); }
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;

  // Raw handle for tests that prepare, bind and step statements themselves or read
  // sqlite3_last_insert_rowid.
  sqlite3* Handle() const { return db_; }

  // Empty when the statements ran, otherwise sqlite's message.
  std::string Try(const std::string& sql) const {
    // sqlite3_exec runs each ';'-separated statement in turn and stops at the first error, so a
    // whole schema script can be passed at once.
    char* message = nullptr;
    if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &message) == SQLITE_OK) return {};
    // The message is allocated by sqlite and must be released with sqlite3_free; "failed" stands
    // in when sqlite reports an error without text, so success alone returns "".
    std::string error = message ? message : "failed";
    sqlite3_free(message);
    return error;
  }

  // ASSERT inside a helper returns only from Exec, not from the calling test: the test is marked
  // failed but goes on running its later lines.
  void Exec(const std::string& sql) const {
    const std::string error = Try(sql);
    ASSERT_EQ(error, "") << sql;
  }

  // sqlite3_prepare_v2 compiles only the first statement of sql and ignores the rest; a prepare
  // error is recorded and an empty list returned.
  std::vector<Row> Query(const std::string& sql) const {
    std::vector<Row> rows;
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) {
      ADD_FAILURE() << sql << ": " << sqlite3_errmsg(db_);
      return rows;
    }
    // Stepping stops at the first result other than SQLITE_ROW, normally SQLITE_DONE.
    while (sqlite3_step(stmt) == SQLITE_ROW) {
      Row row;
      for (int i = 0; i < sqlite3_column_count(stmt); ++i) {
        // Every column is read as text, so the integer 42 comes back as "42" and SQL NULL as
        // nullopt; the pointer lives only until the next step, hence the immediate copy into
        // std::string.
        const auto* text = sqlite3_column_text(stmt, i);
        row.push_back(text ? std::optional<std::string>(reinterpret_cast<const char*>(text))
                           : std::nullopt);
      }
      rows.push_back(std::move(row));
    }
    sqlite3_finalize(stmt);
    return rows;
  }

  // The first column of the first row; no row, no column and SQL NULL all give "<null>", which is
  // also ValueFor's readBack for an unknown kind.
  std::string Scalar(const std::string& sql) const {
    const auto rows = Query(sql);
    if (rows.empty() || rows[0].empty() || !rows[0][0]) return "<null>";
    return *rows[0][0];
  }

 private:
  sqlite3* db_ = nullptr;
};

// Fixture giving each test a fresh in-memory database with the whole embedded schema applied; a
// failing script stops the test before its body runs.
class SchemaDb : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(db_.Try(EmbeddedSchemaSql()), ""); }
  Database db_;
};

// Declared columns of a table or view, by name.
struct DeclaredColumn {
  std::string type;
  // Set when table_info's pk column is non-zero, i.e. the column is part of the primary key.
  bool primaryKey;
};

std::map<std::string, DeclaredColumn> DeclaredColumns(const Database& db,
                                                      const std::string& relation) {
  std::map<std::string, DeclaredColumn> columns;
  for (const auto& row : db.Query("PRAGMA table_info(" + relation + ")")) {
    columns[row[1].value_or("")] = {row[2].value_or(""), row[5].value_or("0") != "0"};
  }
  return columns;
}

// Reads the stored CREATE text from sqlite_master; for an unknown name Scalar returns "<null>",
// which holds no "autoincrement", so the result is false.
bool HasAutoincrement(const Database& db, const std::string& table) {
  const std::string sql = db.Scalar("SELECT sql FROM sqlite_master WHERE name = '" + table + "'");
  return Lower(sql).find("autoincrement") != std::string::npos;
}

// ---------------------------------------------------------------------------
// Every table and view the library uses exists with the columns it reads and writes.

class RelationColumns : public SchemaDb, public ::testing::WithParamInterface<Relation> {};

// For one expected relation: checks its sqlite_master type, that each expected column exists with
// the expected kind, and for tables that no undeclared column exists; views may carry more
// columns.
TEST_P(RelationColumns, ExistWithTheirTypes) {
  const Relation& expected = GetParam();
  const std::string type =
      db_.Scalar("SELECT type FROM sqlite_master WHERE name = '" + expected.name + "'");
  ASSERT_EQ(type, expected.isView ? "view" : "table");

  const auto declared = DeclaredColumns(db_, expected.name);
  // Identity is only possible in a table whose CREATE text says AUTOINCREMENT, so views never
  // report it.
  const bool identityTable = !expected.isView && HasAutoincrement(db_, expected.name);
  std::set<std::string> expectedNames;
  for (const Column& column : expected.columns) {
    expectedNames.insert(column.name);
    const auto found = declared.find(column.name);
    ASSERT_NE(found, declared.end()) << expected.name << "." << column.name << " is missing";
    // A column counts as identity only when it is an INTEGER key of an AUTOINCREMENT table,
    // matching the Id entries of the expected lists; any other INTEGER column falls to Unknown in
    // KindOfType and fails.
    const bool identity = identityTable && found->second.primaryKey &&
                          found->second.type == "INTEGER";
    EXPECT_STREQ(KindName(KindOfType(found->second.type, identity)), KindName(column.kind))
        << expected.name << "." << column.name << " is declared " << found->second.type;
  }
  // Only tables get the reverse check: a declared column missing from the expected list is
  // reported as extra.
  if (!expected.isView) {
    for (const auto& [name, column] : declared) {
      EXPECT_TRUE(expectedNames.count(name)) << expected.name << " has the extra column " << name;
    }
  }
}

// Becomes the test name suffix; gtest needs suffixes made of letters, digits and underscores and
// unique within the suite, which the relation names are.
std::string RelationName(const ::testing::TestParamInfo<Relation>& info) {
  return info.param.name;
}

// One RelationColumns test per entry of ExpectedRelations.
INSTANTIATE_TEST_SUITE_P(Schema, RelationColumns, ::testing::ValuesIn(ExpectedRelations()),
                         RelationName);

// Any table or view not in the expected list fails; sqlite's own objects, such as sqlite_sequence
// created for AUTOINCREMENT tables, are left out by the name filter, and indexes and triggers are
// not examined here.
TEST_F(SchemaDb, HoldsNoOtherTablesOrViews) {
  std::set<std::string> expected;
  for (const Relation& relation : ExpectedRelations()) expected.insert(relation.name);
  for (const auto& row : db_.Query("SELECT name FROM sqlite_master WHERE type IN ('table', "
                                   "'view') AND name NOT LIKE 'sqlite_%'")) {
    EXPECT_TRUE(expected.count(*row[0])) << "unexpected " << *row[0];
  }
}

// Holds two rules: a table uses AUTOINCREMENT exactly when it is in kIdentityTables, and only the
// ID key of such a table may be declared "INTEGER", since in SQLite an INTEGER PRIMARY KEY makes
// the column an alias of the rowid.
TEST_F(SchemaDb, IdentityColumnsAreExactlyTheDatabaseAssignedKeys) {
  for (const Relation& relation : ExpectedRelations()) {
    if (relation.isView) continue;
    EXPECT_EQ(HasAutoincrement(db_, relation.name), kIdentityTables.count(relation.name) == 1)
        << relation.name;
    for (const auto& [name, column] : DeclaredColumns(db_, relation.name)) {
      // INTEGER PRIMARY KEY is what makes a column the identity; only ID columns of
      // identity tables may be declared so.
      if (column.type == "INTEGER") {
        EXPECT_TRUE(kIdentityTables.count(relation.name) && name == "ID" && column.primaryKey)
            << relation.name << "." << name;
      }
    }
  }
}

TEST_F(SchemaDb, IdentityIsAssignedOnInsertAndReportedAsTheLastRow) {
  // On the empty table the two inserts receive IDs 1 and 2.
  db_.Exec("INSERT INTO TJCharge (BarID, ItemName) VALUES ('B1', 'A')");
  db_.Exec("INSERT INTO TJCharge (BarID, ItemName) VALUES ('B1', 'B')");
  // sqlite3_last_insert_rowid reports the rowid of this connection's last successful insert, which
  // equals ID because ID aliases the rowid.
  EXPECT_EQ(sqlite3_last_insert_rowid(db_.Handle()), 2);
  EXPECT_EQ(db_.Scalar("SELECT ID FROM TJCharge WHERE ItemName = 'B'"), "2");
  // A deleted identity is not handed out again.
  db_.Exec("DELETE FROM TJCharge WHERE ID = 2");
  db_.Exec("INSERT INTO TJCharge (BarID, ItemName) VALUES ('B1', 'C')");
  EXPECT_EQ(db_.Scalar("SELECT ID FROM TJCharge WHERE ItemName = 'C'"), "3");
}

TEST_F(SchemaDb, LibraryDrawnItemIdIsAnOrdinaryColumn) {
  // ItemID is supplied by the caller: inserting 7 still leaves rowid 1, showing ItemID does not
  // alias the rowid.
  db_.Exec("INSERT INTO TJItem (ItemID, ItemCode, ItemName) VALUES (7, '000001', 'a')");
  EXPECT_EQ(db_.Scalar("SELECT rowid FROM TJItem"), "1");
  // The next-ID query yields MAX(7)+1 = 8; on an empty table MAX is NULL and the CASE yields 1.
  EXPECT_EQ(db_.Scalar("SELECT CASE WHEN MAX(ItemID) IS NULL THEN 1 ELSE "
                       "MAX(Cast(ItemID As Int)) + 1 END FROM TJItem"),
            "8");
}

// The schema seeds exactly one version row; BothRecordVersionOne checks the same insert in the
// three script files.
TEST_F(SchemaDb, RecordsItsVersion) {
  EXPECT_EQ(db_.Scalar("SELECT COUNT(*) FROM KorvaSchema"), "1");
  EXPECT_EQ(db_.Scalar("SELECT Version FROM KorvaSchema"), "1");
}

// ---------------------------------------------------------------------------
// Values keep their storage class: codes stay text with their leading zeros, dates
// stay the text they were written as, amounts written in quotes become numbers.

struct StoredValue {
  // SQL literal spliced verbatim into the INSERT built by StoredValues.
  const char* literal;
  // Storage class that typeof() must report after the insert.
  const char* storageClass;
  // Text that Query must read back from the column.
  const char* readBack;
};

// The quoted literals show SQLite's column affinity at work: '0042' into a column declared int
// (INTEGER affinity) is stored as integer 42, '12.50' into float (REAL affinity) becomes 12.5,
// '000123' into a char type keeps its zeros as text, and the date text into datetime (NUMERIC
// affinity) stays text because it is not a well-formed number.
StoredValue ValueFor(Kind kind) {
  switch (kind) {
    case Kind::Text: return {"'000123'", "text", "000123"};
    case Kind::Int: return {"'0042'", "integer", "42"};
    case Kind::Float: return {"'12.50'", "real", "12.5"};
    case Kind::Bool: return {"1", "integer", "1"};
    case Kind::Date: return {"'2024-01-05 08:30:00'", "text", "2024-01-05 08:30:00"};
    case Kind::Blob: return {"x'00ff10'", "blob", "<blob>"};
    // Reached for Identity and Unknown; StoredValues skips identity columns before calling this,
    // so NULL and "<null>" serve only unknown kinds.
    default: return {"NULL", "null", "<null>"};
  }
}

class StoredValues : public SchemaDb, public ::testing::WithParamInterface<Relation> {};

// Builds one INSERT giving every non-identity column its sample literal, then checks each column's
// storage class and, except for blobs, the value read back.
TEST_P(StoredValues, KeepTheirStorageClass) {
  const Relation& table = GetParam();
  std::string names, values;
  for (const Column& column : table.columns) {
    if (column.kind == Kind::Identity) continue;
    // The first name and the first value get no leading ", ", so the lists read "a, b, c".
    names += (names.empty() ? "" : ", ") + column.name;
    values += std::string(values.empty() ? "" : ", ") + ValueFor(column.kind).literal;
  }
  // Some tables start with seeded rows (KorvaSchema's version row, TJProcedures' procedure row);
  // emptying the table first leaves only the inserted row for the unfiltered SELECTs below.
  db_.Exec("DELETE FROM " + table.name);
  db_.Exec("INSERT INTO " + table.name + " (" + names + ") VALUES (" + values + ")");
  for (const Column& column : table.columns) {
    const std::string where = " FROM " + table.name;
    // Identity columns were left out of the INSERT, so the database must have filled them with an
    // integer.
    if (column.kind == Kind::Identity) {
      EXPECT_EQ(db_.Scalar("SELECT typeof(" + column.name + ")" + where), "integer");
      continue;
    }
    const StoredValue expected = ValueFor(column.kind);
    EXPECT_EQ(db_.Scalar("SELECT typeof(" + column.name + ")" + where), expected.storageClass)
        << table.name << "." << column.name;
    // Query reads every column through sqlite3_column_text, which does not return a blob's bytes
    // faithfully, so blobs are checked by storage class only; PhotoBlobRoundTrips compares their
    // bytes.
    if (column.kind != Kind::Blob) {
      EXPECT_EQ(db_.Scalar("SELECT " + column.name + where), expected.readBack)
          << table.name << "." << column.name;
    }
  }
}

// Views are left out because StoredValues inserts into each relation.
std::vector<Relation> Tables() {
  std::vector<Relation> tables;
  for (const Relation& relation : ExpectedRelations()) {
    if (!relation.isView) tables.push_back(relation);
  }
  return tables;
}

INSTANTIATE_TEST_SUITE_P(Schema, StoredValues, ::testing::ValuesIn(Tables()), RelationName);

// With text affinity '000123' and '123' are different values: the first lookup finds nothing, the
// exact code finds the row.
TEST_F(SchemaDb, CodesCompareAsText) {
  db_.Exec("INSERT INTO TJItem (ItemID, ItemCode, ItemName) VALUES (1, '000123', 'a')");
  EXPECT_EQ(db_.Scalar("SELECT COUNT(*) FROM TJItem WHERE ItemCode = '123'"), "0");
  EXPECT_EQ(db_.Scalar("SELECT COUNT(*) FROM TJItem WHERE ItemCode = '000123'"), "1");
  // The next code is worked out numerically from the text codes.
  EXPECT_EQ(db_.Scalar("SELECT CASE WHEN MAX(ItemCode) IS NULL THEN 1 ELSE MAX(ItemCode) + 1 "
                       "END FROM TJItem"),
            "124");
}

TEST_F(SchemaDb, PhotoBlobRoundTrips) {
  // The test bytes include zero bytes, which a path treating the value as a C string would cut
  // short; the full value is 11 + 4096 + 2 = 4109 bytes.
  std::vector<unsigned char> jpeg = {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10, 'J', 'F', 'I', 'F', 0x00};
  // The filler byte i*7 wraps modulo 256 through the cast to unsigned char.
  for (int i = 0; i < 4096; ++i) jpeg.push_back(static_cast<unsigned char>(i * 7));
  jpeg.push_back(0xFF);
  jpeg.push_back(0xD9);

  struct Case {
    const char* barID;
    std::vector<unsigned char> bytes;
  };
  // The second case stores an empty value, which must come back as a zero-length blob and not as
  // NULL.
  const std::vector<Case> cases = {{"B1", jpeg}, {"B2", {}}};
  for (const Case& c : cases) {
    sqlite3_stmt* stmt = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db_.Handle(),
                                 "insert into TJPhoto (BarID, Operator, Photo, DateOfOperation, "
                                 "TypeOfPhoto)  values(?1, 'op', ?2, '2024/1/5', '')",
                                 -1, &stmt, nullptr),
              SQLITE_OK);
    // SQLITE_TRANSIENT makes sqlite copy the data before the bind call returns, so the source may
    // change or go away afterwards.
    sqlite3_bind_text(stmt, 1, c.barID, -1, SQLITE_TRANSIENT);
    static const unsigned char kNothing = 0;
    // A null pointer passed to sqlite3_bind_blob binds SQL NULL rather than an empty blob, and
    // data() of an empty vector may be null, so kNothing supplies a non-null pointer with length
    // 0.
    sqlite3_bind_blob(stmt, 2, c.bytes.empty() ? &kNothing : c.bytes.data(),
                      static_cast<int>(c.bytes.size()), SQLITE_TRANSIENT);
    EXPECT_EQ(sqlite3_step(stmt), SQLITE_DONE);
    sqlite3_finalize(stmt);

    ASSERT_EQ(sqlite3_prepare_v2(db_.Handle(), "select Photo from TJPhoto where BarID = ?1", -1,
                                 &stmt, nullptr),
              SQLITE_OK);
    sqlite3_bind_text(stmt, 1, c.barID, -1, SQLITE_TRANSIENT);
    ASSERT_EQ(sqlite3_step(stmt), SQLITE_ROW);
    // The type is checked before the blob is read so a stored NULL or text value is reported as
    // such.
    EXPECT_EQ(sqlite3_column_type(stmt, 0), SQLITE_BLOB) << c.barID;
    // For a zero-length blob sqlite3_column_blob returns a null pointer; the range from null to
    // null plus 0 builds an empty vector, matching the empty case.
    const auto* data = static_cast<const unsigned char*>(sqlite3_column_blob(stmt, 0));
    const std::vector<unsigned char> back(data, data + sqlite3_column_bytes(stmt, 0));
    EXPECT_EQ(back, c.bytes) << c.barID;
    sqlite3_finalize(stmt);
  }
}

// ---------------------------------------------------------------------------
// Keys: each case runs `first`, then `second`, on a fresh database.

struct KeyCase {
  // Test name suffix, also printed by PrintTo.
  std::string name;
  // Statement that must succeed and sets up the existing row.
  std::string first;
  // Statement tried afterwards against that row.
  std::string second;
  // Whether the second statement must succeed or be refused by a constraint.
  bool accepted;
};

void PrintTo(const KeyCase& c, std::ostream* out) { *out << c.name; }

class Keys : public SchemaDb, public ::testing::WithParamInterface<KeyCase> {};

// The first statement runs through Exec and must succeed; the second is judged only by its error
// text, and an accepted case demands none while a refused one demands sqlite's "... constraint
// failed" wording, which covers UNIQUE, PRIMARY KEY and NOT NULL violations; any other error, such
// as a syntax error, fails either branch.
TEST_P(Keys, DecideOverDuplicates) {
  db_.Exec(GetParam().first);
  const std::string error = db_.Try(GetParam().second);
  if (GetParam().accepted) {
    EXPECT_EQ(error, "");
  } else {
    EXPECT_NE(error.find("constraint failed"), std::string::npos) << error;
  }
}

// Insert prefixes shared by the cases below; each case appends its own value tuple.
const std::string kResult = "INSERT INTO TJCheckResults (BarID, ItemCode, TestID) VALUES ";
const std::string kDesc =
    "INSERT INTO TJCheckResultsDesc (BarID, ItemCode, TestID, CriterionID) VALUES ";
const std::string kItem = "INSERT INTO TJItem (ItemID, ItemCode, ItemName) VALUES ";
const std::string kSample = "INSERT INTO TJSamples (BarID, SampleID, SampleTypeID) VALUES ";
const std::string kHazard =
    "INSERT INTO TJHazardCheckItem (HazardName, CareerName, ItemCode) VALUES ";

// "SELECT 1" as the first statement changes nothing, so the second runs against the bare schema,
// as in the NULL-key cases; the leading-zero cases show keys compare as text ('01' and '1',
// '000001' and '1' are different keys), and the last two cases show charges and re-check rules
// carry no key beyond their database-assigned ID.
INSTANTIATE_TEST_SUITE_P(
    Schema, Keys,
    ::testing::Values(
        KeyCase{"VisitBarCode", "INSERT INTO TJPersonRecs (BarID, Name) VALUES ('B1', 'a')",
                "INSERT INTO TJPersonRecs (BarID, Name) VALUES ('B1', 'b')", false},
        KeyCase{"VisitBarCodeWithLeadingZeros", "INSERT INTO TJPersonRecs (BarID) VALUES ('01')",
                "INSERT INTO TJPersonRecs (BarID) VALUES ('1')", true},
        KeyCase{"VisitWithoutBarCode", "SELECT 1",
                "INSERT INTO TJPersonRecs (BarID) VALUES (NULL)", false},
        KeyCase{"ResultOfSameItemAndExamination",
                "INSERT INTO TJCheckResults (BarID, ItemCode, TestID, ChkDoc, Memo) VALUES "
                "('B1', '000001', 0, 'a', 'a')",
                "INSERT INTO TJCheckResults (BarID, ItemCode, TestID, ChkDoc, Memo) VALUES "
                "('B1', '000001', 0, 'b', 'b')",
                false},
        KeyCase{"ResultOfAnotherExamination", kResult + "('B1', '000001', 0)",
                kResult + "('B1', '000001', 1)", true},
        KeyCase{"ResultOfAnotherItem", kResult + "('B1', '000001', 0)",
                kResult + "('B1', '000002', 0)", true},
        KeyCase{"ResultWithoutItem", "SELECT 1", kResult + "('B1', NULL, 0)", false},
        KeyCase{"DescriptionOfSameCriterion", kDesc + "('B1', '000001', 0, 5)",
                kDesc + "('B1', '000001', 0, 5)", false},
        KeyCase{"DescriptionOfAnotherCriterion", kDesc + "('B1', '000001', 0, 5)",
                kDesc + "('B1', '000001', 0, 6)", true},
        KeyCase{"SecondPhotoOfAVisit",
                "INSERT INTO TJPhoto (BarID, Operator) VALUES ('B1', 'a')",
                "INSERT INTO TJPhoto (BarID, Operator) VALUES ('B1', 'b')", false},
        KeyCase{"ItemID", kItem + "(1, '000001', 'a')", kItem + "(1, '000002', 'b')", false},
        KeyCase{"ItemCode", kItem + "(1, '000001', 'a')", kItem + "(2, '000001', 'b')", false},
        KeyCase{"ItemCodeDifferingInZeros", kItem + "(1, '000001', 'a')",
                kItem + "(2, '1', 'b')", true},
        KeyCase{"DictionaryEntry",
                "INSERT INTO TJDict (DictID, ParentDictID) VALUES ('0601', '06')",
                "INSERT INTO TJDict (DictID, ParentDictID) VALUES ('0601', '07')", false},
        KeyCase{"SampleOfSameType",
                "INSERT INTO TJSamples (BarID, SampleID, SampleTypeID, TestID) VALUES "
                "('B1', 'S1', 3, 0)",
                "INSERT INTO TJSamples (BarID, SampleID, SampleTypeID, TestID) VALUES "
                "('B1', 'S1', 3, 1)",
                false},
        KeyCase{"SampleNumberOfAnotherType", kSample + "('B1', 'S1', 3)",
                kSample + "('B1', 'S1', 4)", true},
        KeyCase{"HazardItem", kHazard + "('噪声', '在岗期间', '000001')",
                kHazard + "('噪声', '在岗期间', '000001')", false},
        KeyCase{"HazardItemOfAnotherCategory", kHazard + "('噪声', '在岗期间', '000001')",
                kHazard + "('噪声', '上岗前', '000001')", true},
        KeyCase{"InterfaceProcedureOfAnItem",
                "INSERT INTO TJItemSendToInterface VALUES ('000001', 'p_a')",
                "INSERT INTO TJItemSendToInterface VALUES ('000001', 'p_b')", false},
        KeyCase{"AppraisalItem", "INSERT INTO TJSummaryItemSet VALUES ('000001', 1)",
                "INSERT INTO TJSummaryItemSet VALUES ('000001', 0)", false},
        KeyCase{"ProcedureName",
                "INSERT INTO TJProcedures VALUES ('p_a', 'SELECT 1')",
                "INSERT INTO TJProcedures VALUES ('p_a', 'SELECT 2')", false},
        KeyCase{"TwoChargesOfAVisit",
                "INSERT INTO TJCharge (BarID, ItemName, TestID) VALUES ('B1', 'A', 1)",
                "INSERT INTO TJCharge (BarID, ItemName, TestID) VALUES ('B1', 'A', 1)", true},
        KeyCase{"TwoRulesForACode",
                "INSERT INTO TJReCheckItemRecords (reCheckItemcodes, PRI) VALUES ('000001;', 1)",
                "INSERT INTO TJReCheckItemRecords (reCheckItemcodes, PRI) VALUES ('000001;', 5)",
                true}),
    [](const ::testing::TestParamInfo<KeyCase>& info) { return info.param.name; });

// ---------------------------------------------------------------------------
// The views, read the way the library reads them.

class Views : public SchemaDb {
 protected:
  // The base schema is applied first, then the shared rows the view tests read.
  void SetUp() override {
    SchemaDb::SetUp();
    // Four visits: 0001 is a first visit, 0005 and 0007 point back to it through FirstBarID with
    // TestID 1 and 2, inserted out of TestID order so sorting is visible, and 0002 belongs to
    // another person.
    db_.Exec(
        "INSERT INTO TJPersonRecs (BarID, Name, TestID, FirstBarID, IsReCheck, IsCheckFlag) "
        "VALUES ('0001', '张三', 0, '', 1, 1), ('0007', '张三', 2, '0001', 0, 0), "
        "('0005', '张三', 1, '0001', 0, 1), ('0002', '李四', 0, '', 0, 1)");
    // Items 000011 to 000013 are single items (ItemType 0) with DispOrder putting 000012 first and
    // 000013 without an examination step; 000020 (ItemType 1) lists 000011 and 000012 in
    // ItemsString, and 000030 (ItemType 2) lists 000020.
    db_.Exec(
        "INSERT INTO TJItem (ItemID, ItemCode, ItemName, ItemType, ItemsString, DispOrder, "
        "IsHaveExamProcess) VALUES "
        "(1, '000011', '血压', 0, '', 2, 1), (2, '000012', '心率', 0, '', 1, 1), "
        "(3, '000013', '身高', 0, '', 3, 0), (4, '000020', '一般检查', 1, '000011;000012;', 0, 1), "
        "(5, '000030', '噪声套餐', 2, '000020;', 0, 0)");
    // Visit 0001 has results for the three single items and for the group 000020; 000011 carries
    // the conclusion '4'; visit 0002 has one result.
    db_.Exec(
        "INSERT INTO TJCheckResults (BarID, ItemCode, TestID, tijianjielun) VALUES "
        "('0001', '000011', 0, '4'), ('0001', '000012', 0, '1'), ('0001', '000013', 0, ''), "
        "('0001', '000020', 0, ''), ('0002', '000011', 0, '')");
    // Hazard links to 000030 and 000020, plus one to 000099, a code with no TJItem row.
    db_.Exec(
        "INSERT INTO TJHazardCheckItem (HazardName, CareerName, ItemCode) VALUES "
        "('噪声', '在岗期间', '000030'), ('噪声', '在岗期间', '000099'), "
        "('粉尘', '在岗期间', '000020')");
  }
};

// The re-check visits of 0001 come back as 0005 then 0007, ordered by TestID though inserted the
// other way.
TEST_F(Views, PersonBaseViewShowsTheVisitsOfAFirstBarCodeInExaminationOrder) {
  const auto rows = db_.Query(
      "select BarID, TestID, Name from TJPersonBaseView Where FirstBarID = '0001' Order By TestID");
  const std::vector<Row> expected = {{"0005", "1", "张三"}, {"0007", "2", "张三"}};
  EXPECT_EQ(rows, expected);
  EXPECT_EQ(db_.Scalar("Select Name from TJPersonBaseView Where BarID = '0002'"), "李四");
  // Only 0001 is a re-check candidate with an empty FirstBarID.
  EXPECT_EQ(db_.Query("select BarID from TJPersonBaseView where IsReCheck = 1 and "
                      "FirstBarID = '' "),
            (std::vector<Row>{{"0001"}}));
  // Among the visits pointing at 0001, only 0007 has IsCheckFlag 0; this query reads the table
  // itself.
  EXPECT_EQ(db_.Query("select BarID from TJPersonRecs where IsCheckFlag = 0 and "
                      "FirstBarID = '0001'"),
            (std::vector<Row>{{"0007"}}));
}

// Of 0001's four results, ItemType 0 drops the group 000020 and IsHaveExamProcess 1 drops 000013,
// leaving 000012 (DispOrder 1) before 000011 (DispOrder 2).
TEST_F(Views, ResultListJoinsResultsItemsAndExaminees) {
  const auto rows = db_.Query(
      "Select A.*,B.ItemName,B.SampleTypeID,B.CateID,C.Name, B.CateName, B.ItemType, "
      "B.ItemsString, B.LowerLimit, B.UpLimit from TJCheckResultsBaseView A left join TJitem B "
      "on A.Itemcode=B.ItemCode Left Join TJPersonBaseView C On A.BarID=C.BarID Where  "
      "B.ItemType = 0 AND A.BarID = '0001' and B.IsHaveExamProcess = 1 Order By B.DispOrder");
  ASSERT_EQ(rows.size(), 2u);  // 000013 has no examination step
  // A.* then the joined columns: ItemName is column 23, Name column 26.
  ASSERT_EQ(rows[0].size(), kResultColumns.size() + 9);
  EXPECT_EQ(rows[0][4], "000012");
  EXPECT_EQ(rows[0][22], "心率");
  EXPECT_EQ(rows[0][25], "张三");
  EXPECT_EQ(rows[1][4], "000011");
  // Index 16 of A.* is tijianjielun, holding the '4' seeded for 000011.
  EXPECT_EQ(rows[1][16], "4");
}

// The LIKE keeps single items whose code occurs in the group's ItemsString '000011;000012;', so
// 000013 drops out and the two members come back in DispOrder.
TEST_F(Views, GroupMembersAreFoundThroughTheCombinedItemsCodeList) {
  const auto rows = db_.Query(
      "Select A.ItemCode from TJCheckResultsBaseView A left join TJitem B on "
      "A.Itemcode=B.ItemCode Left Join TJPersonBaseView C On A.BarID=C.BarID Where "
      "A.BarID = '0001' and B.ItemType = 0 and  (select ItemsString from TJItem where ItemCode = "
      "'000020') Like '%' || B.ItemCode || '%' and B.IsHaveExamProcess = 1 Order By B.DispOrder");
  EXPECT_EQ(rows, (std::vector<Row>{{"000012"}, {"000011"}}));
}

// All three links share that CareerName, but the 000099 link has no catalogue row and is not
// returned; ItemName and ItemType come from TJItem, and rows are ordered by ItemCode.
TEST_F(Views, HazardViewJoinsTheCatalogueAndDropsUnknownCodes) {
  const auto rows = db_.Query(
      "select HazardName, ItemCode, ItemName, ItemType from TJHazardView where CareerName = "
      "'在岗期间' order by ItemCode");
  const std::vector<Row> expected = {{"粉尘", "000020", "一般检查", "1"},
                                     {"噪声", "000030", "噪声套餐", "2"}};
  EXPECT_EQ(rows, expected);
}

TEST_F(Views, HazardFlagsFindCombinedItemsInsideListedItems) {
  const auto direct = db_.Query(
      "select ItemCode from TJHazardCheckItem where HazardName in ('噪声','粉尘') and "
      "CareerName = '在岗期间' order by ItemCode");
  // Read directly from the link table, 000099 is still present.
  EXPECT_EQ(direct, (std::vector<Row>{{"000020"}, {"000030"}, {"000099"}}));
  // b is an item linked to the hazard through the view (000030, listing '000020;'), a is a group
  // item (ItemType 1) contained in b's list, so only 000020 results; '%%' in LIKE matches the same
  // as a single '%'.
  const auto members = db_.Query(
      " select a.ItemCode from TJItem a INNER JOIN TJItem b on   b.ItemsString like '%%' || "
      "a.ItemCode || '%%' and a.ItemType = 1 INNER JOIN TJHazardView c on   c.HazardName in "
      "('噪声') and c.CareerName='在岗期间' and b.ItemCode = c.ItemCode ");
  EXPECT_EQ(members, (std::vector<Row>{{"000020"}}));
}

// The procedure's body is stored as text and run as one prepared statement with three positional
// parameters, in the order BarID, ItemCode, TestID; prepare compiles only the first statement, so
// the body must be a single statement.
TEST_F(Views, InterfaceProcedureQueuesTheResult) {
  const std::string body =
      db_.Scalar("SELECT ProcBody FROM TJProcedures WHERE ProcName = 'p_SendToBInterface'");
  sqlite3_stmt* stmt = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(db_.Handle(), body.c_str(), -1, &stmt, nullptr), SQLITE_OK)
      << body;
  const char* args[] = {"B1", "000123", "1"};
  // SQLITE_STATIC is enough because the arguments are string literals that outlive the statement.
  for (int i = 0; i < 3; ++i) sqlite3_bind_text(stmt, i + 1, args[i], -1, SQLITE_STATIC);
  EXPECT_EQ(sqlite3_step(stmt), SQLITE_DONE);
  sqlite3_finalize(stmt);
  const auto rows = db_.Query(
      "SELECT BarID, ItemCode, typeof(TestID), TestID, SendTime IS NOT NULL FROM TJBInterface");
  // TestID bound as the text "1" is stored as integer through the column's affinity, and SendTime
  // is filled by the body itself since no argument supplies it.
  EXPECT_EQ(rows, (std::vector<Row>{{"B1", "000123", "integer", "1", "1"}}));
  // Queuing a result leaves the item-to-procedure table untouched.
  EXPECT_EQ(db_.Scalar("SELECT COUNT(*) FROM TJItemSendToInterface"), "0");
}

// ---------------------------------------------------------------------------
// Lookups of a registration and of loading an examinee use an index on the big tables.

struct PlanCase {
  // Test name suffix.
  std::string name;
  // Statement whose plan is examined.
  std::string sql;
  std::vector<std::string> searched;  // plan names that must be searched through an index
};

// Prints the SQL so a failing case shows the full query.
void PrintTo(const PlanCase& c, std::ostream* out) { *out << c.sql; }

class QueryPlans : public SchemaDb, public ::testing::WithParamInterface<PlanCase> {};

// Every plan line must avoid a full scan, and each listed name must be searched through an index
// or a primary key.
TEST_P(QueryPlans, UseAnIndexAndScanNothing) {
  std::vector<std::string> details;
  for (const auto& row : db_.Query("EXPLAIN QUERY PLAN " + GetParam().sql)) {
    // EXPLAIN QUERY PLAN rows hold id, parent, notused and detail, so index 3 is the readable plan
    // line.
    details.push_back(row[3].value_or(""));
  }
  std::string plan;
  // The joined plan is attached to every failure message to show the whole plan.
  for (const auto& detail : details) plan += detail + "\n";
  for (const auto& detail : details) {
    // rfind with position 0 is a prefix test; a line beginning with "SCAN " marks a full scan of a
    // table, including tables reached through a view.
    EXPECT_NE(detail.rfind("SCAN ", 0), 0u) << plan;
  }
  for (const std::string& name : GetParam().searched) {
    const bool found = std::any_of(details.begin(), details.end(), [&](const std::string& d) {
      // The label must match the plan's wording exactly, including case: the table name when the
      // query gives no alias, the alias otherwise, and the base table for a flattened view.
      if (d.rfind("SEARCH " + name + " USING ", 0) != 0) return false;
      // An automatic index that sqlite builds at query time is reported as "USING AUTOMATIC ..."
      // and matches none of these forms, so only indexes declared in the schema satisfy the check.
      return d.find("USING INDEX") != std::string::npos ||
             d.find("USING COVERING INDEX") != std::string::npos ||
             d.find("USING PRIMARY KEY") != std::string::npos ||
             d.find("USING INTEGER PRIMARY KEY") != std::string::npos;
    });
    EXPECT_TRUE(found) << name << " is not searched through an index:\n" << plan;
  }
}

// Select list shared by the result-list cases, the same one the Views tests run.
const std::string kResultJoin =
    "Select A.*,B.ItemName,B.SampleTypeID,B.CateID,C.Name, B.CateName, B.ItemType, "
    "B.ItemsString, B.LowerLimit, B.UpLimit ";

// For view queries the searched name is the base table, such as TJPersonRecs for TJPersonBaseView,
// while aliased tables are named by their alias, such as "b" or "B".
INSTANTIATE_TEST_SUITE_P(
    Schema, QueryPlans,
    ::testing::Values(
        PlanCase{"VisitByBarCode", "Select * from TJPersonRecs Where BarID = 'B1'",
                 {"TJPersonRecs"}},
        PlanCase{"VisitExists", "select * from TJPersonRecs where barid='B1'", {"TJPersonRecs"}},
        PlanCase{"VisitUpdate", "Update TJPersonRecs Set Name = 'x' where Barid = 'B1' ",
                 {"TJPersonRecs"}},
        PlanCase{"BaseViewByBarCode", "Select * from TJPersonBaseView Where BarID = 'B1'",
                 {"TJPersonRecs"}},
        PlanCase{"BaseViewByFirstBarCode",
                 "select * from TJPersonBaseView Where FirstBarID = 'B1' Order By TestID",
                 {"TJPersonRecs"}},
        PlanCase{"OpenReCheck",
                 "select * from TJPersonRecs where IsCheckFlag = 0 and FirstBarID = 'B1'",
                 {"TJPersonRecs"}},
        PlanCase{"ReCheckCandidates",
                 "select * from TJPersonBaseView Where IsReCheck = 1 and FirstBarID = ''  and "
                 "NameOfUnits like '%x%' Order By 1 Desc",
                 {"TJPersonRecs"}},
        PlanCase{"VisitBySampleNumber",
                 "Select a.* from TJPersonBaseView a, TjSamples b  Where  b.SampleID = 'S1' and "
                 "a.BarID = b.BarID",
                 {"b", "TJPersonRecs"}},
        PlanCase{"ResultListOfAVisit",
                 kResultJoin +
                     "from TJCheckResultsBaseView A left join TJitem B on A.Itemcode=B.ItemCode "
                     "Left Join TJPersonBaseView C On A.BarID=C.BarID Where  B.ItemType = 1 AND "
                     "A.BarID = 'B1' and B.IsHaveExamProcess = 1 Order By B.DispOrder",
                 {"TJCheckResults", "B", "TJPersonRecs"}},
        PlanCase{"GroupMembersOfAVisit",
                 kResultJoin +
                     "from TJCheckResultsBaseView A left join TJitem B on A.Itemcode=B.ItemCode "
                     "Left Join TJPersonBaseView C On A.BarID=C.BarID Where A.BarID = 'B1' and "
                     "B.ItemType = 0 and  (select ItemsString from TJItem where ItemCode = "
                     "'000020') Like '%' || B.ItemCode || '%' and B.IsHaveExamProcess = 1 "
                     "Order By B.DispOrder",
                 {"TJCheckResults", "B", "TJPersonRecs", "TJItem"}},
        PlanCase{"ResultsOfBarCodeAndExamination",
                 kResultJoin +
                     " from TJCheckResults A left join TJitem B on A.Itemcode=B.ItemCode Left "
                     "Join TJPersonRecs C On A.BarID=C.BarID  Where A.BarID = 'B1' and "
                     "A.TestID = 1 Order By 1 ASC",
                 {"A", "B", "C"}},
        PlanCase{"ResultUpdate",
                 "update TJCheckResults set Memo = 'x' where BarID = 'B1' and ItemCode = "
                 "'000001' and TestID = 1 ",
                 {"TJCheckResults"}},
        PlanCase{"ResultDelete",
                 "DELETE FROM TJCheckResults WHERE BarID='B1' and ItemCode='000001' and "
                 "TestID=1 ",
                 {"TJCheckResults"}},
        PlanCase{"DescriptionsOfAResult",
                 "Select * from TJCheckResultsDesc Where BarID = 'B1' and ItemCode = '000001' "
                 "and TestID = 1",
                 {"TJCheckResultsDesc"}},
        PlanCase{"DescriptionsDelete",
                 "Delete from TJCheckResultsDesc where BarID = 'B1' and ItemCode = '000001' and "
                 "TestID = 1",
                 {"TJCheckResultsDesc"}},
        PlanCase{"PhotoByBarCode", "select * from TJPhoto where BarID='B1'", {"TJPhoto"}},
        PlanCase{"PhotoUpdate",
                 "Update TJPhoto set Operator = 'x', photo = ?1, DateOfOperation = '2024/1/5', "
                 "TypeOfPhoto = '' where Barid = 'B1'",
                 {"TJPhoto"}},
        PlanCase{"SamplesOfAVisit",
                 "Select * from TJSamples Where BarID = 'B1' Order By  SampleDT DESC,SampleID DESC",
                 {"TJSamples"}},
        PlanCase{"LatestSample",
                 "Select * from TJSamples Where SampleTypeID = 3 and TestID = 1 and BarID = 'B1' "
                 "Order by InputTime Desc LIMIT 1",
                 {"TJSamples"}},
        PlanCase{"ChargesOfAVisit", "Select * from TJCharge Where BarID = 'B1' Order By 1 Desc",
                 {"TJCharge"}},
        PlanCase{"HazardItems",
                 "select ItemCode from TJHazardCheckItem where HazardName in ('噪声','粉尘') and "
                 "CareerName = '在岗期间'",
                 {"TJHazardCheckItem"}},
        PlanCase{"HazardViewItems",
                 " select a.ItemCode from TJItem a INNER JOIN TJItem b on   b.ItemsString like "
                 "'%%' || a.ItemCode || '%%' and a.ItemType = 1 INNER JOIN TJHazardView c on   "
                 "c.HazardName in ('噪声','粉尘') and c.CareerName='在岗期间' and "
                 "b.ItemCode = c.ItemCode ",
                 {"h", "b"}},
        PlanCase{"InterfaceProcedureOfAnItem",
                 "SELECT SendToInterface FROM TJItemSendToInterface WHERE ItemCode = '000001'",
                 {"TJItemSendToInterface"}},
        PlanCase{"DictionaryGroup",
                 "Select * From TJDict Where ParentDictID = '06' Order By Dictid ASC",
                 {"TJDict"}},
        PlanCase{"ItemByCode", "select * from TJItem where ItemCode = '000001' ", {"TJItem"}},
        PlanCase{"SampleTypeName",
                 "select SampleTypeName from TJSampleType where SampleTypeID = 3",
                 {"TJSampleType"}},
        PlanCase{"ContractByCode", "Select * from TJContract Where Code = 'C1'", {"TJContract"}}),
    [](const ::testing::TestParamInfo<PlanCase>& info) { return info.param.name; });

// ---------------------------------------------------------------------------
// Making a fresh database file.

class FreshDatabase : public ::testing::Test {
 protected:
  // The folder name joins the process id with a counter shared by all tests of the process, so
  // parallel test processes and successive tests never share files; leftovers of an earlier run
  // with the same id are removed first.
  void SetUp() override {
    static std::atomic<int> counter{0};
    dir_ = fs::temp_directory_path() /
           ("korva_schema_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  // The error_code overload keeps a cleanup failure from throwing out of TearDown.
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }

  // The message of the EDBException that CreateEmbeddedDatabase raises, or "".
  static std::string CreateFails(const fs::path& file) {
    // Only EDBException is caught; any other exception leaves CreateFails and fails the test, and
    // a successful creation returns "".
    try {
      CreateEmbeddedDatabase(file.string());
    } catch (const EDBException& e) {
      return e.what();
    }
    return {};
  }

  static void WriteFile(const fs::path& file, const std::string& content) {
    // The temporary stream is flushed and closed at the end of the statement, so the file holds
    // its content before the next line runs; empty content leaves a zero-length file.
    std::ofstream(file, std::ios::binary) << content;
  }

  // Per-test scratch folder, removed again in TearDown.
  fs::path dir_;
};

// The target sits under two folders that do not exist yet, so CreateEmbeddedDatabase must create
// them.
TEST_F(FreshDatabase, HoldsTheWholeSchemaInWalMode) {
  const fs::path file = dir_ / "new" / "folders" / "korva.db";
  ASSERT_NO_THROW(CreateEmbeddedDatabase(file.string()));
  ASSERT_TRUE(fs::is_regular_file(file));

  Database db(file.string());
  EXPECT_EQ(db.Scalar("PRAGMA journal_mode"), "wal");
  EXPECT_EQ(db.Scalar("SELECT Version FROM KorvaSchema"), "1");
  Database reference;
  reference.Exec(EmbeddedSchemaSql());
  // Ordering by name lets the object lists of the file and of an in-memory reference built from
  // the same SQL be compared as plain vectors, covering tables, views, indexes and triggers.
  const std::string objects = "SELECT type, name FROM sqlite_master ORDER BY name";
  EXPECT_EQ(db.Query(objects), reference.Query(objects));
  EXPECT_EQ(db.Scalar("SELECT COUNT(*) FROM TJProcedures"), "1");
}

// A zero-length file counts as empty and is turned into a full database rather than refused.
TEST_F(FreshDatabase, TakesOverAnEmptyFile) {
  const fs::path file = dir_ / "empty.db";
  WriteFile(file, "");
  ASSERT_NO_THROW(CreateEmbeddedDatabase(file.string()));
  Database db(file.string());
  EXPECT_EQ(db.Scalar("SELECT Version FROM KorvaSchema"), "1");
}

// Covers a file of plain text and a database already made by CreateEmbeddedDatabase; both must be
// refused with the path and "not empty" in the message, and their bytes must be unchanged
// afterwards.
TEST_F(FreshDatabase, RefusesAFileThatHoldsSomething) {
  struct Case {
    const char* name;
    bool makeDatabase;
  };
  for (const Case c : {Case{"other.txt", false}, Case{"made.db", true}}) {
    const fs::path file = dir_ / c.name;
    if (c.makeDatabase) {
      CreateEmbeddedDatabase(file.string());
    } else {
      WriteFile(file, "keep me");
    }
    const std::string before = ReadFile(file);
    const std::string message = CreateFails(file);
    EXPECT_NE(message.find(file.string()), std::string::npos) << message;
    EXPECT_NE(message.find("not empty"), std::string::npos) << message;
    EXPECT_EQ(ReadFile(file), before) << c.name;
  }
}

// Three bad paths: a folder that cannot be made because a plain file stands in the way, a path
// naming an existing folder, and an empty path.
TEST_F(FreshDatabase, ReportsABadPathWithThePathAndTheCause) {
  WriteFile(dir_ / "plain-file", "x");
  fs::create_directories(dir_ / "a-folder");
  struct Case {
    fs::path file;
    const char* cause;
  };
  const std::vector<Case> cases = {
      {dir_ / "plain-file" / "sub" / "korva.db", "cannot create the folder"},
      {dir_ / "a-folder", "names a folder"},
      {"", "no file name"},
  };
  for (const Case& c : cases) {
    const std::string message = CreateFails(c.file);
    // The path must appear inside single quotes, so for the empty path the message must contain
    // ''.
    EXPECT_NE(message.find("'" + c.file.string() + "'"), std::string::npos) << message;
    EXPECT_NE(message.find(c.cause), std::string::npos) << message;
  }
  // The refusal must happen before anything is created, leaving the plain file untouched.
  EXPECT_FALSE(fs::exists(dir_ / "plain-file" / "sub"));
  EXPECT_EQ(ReadFile(dir_ / "plain-file"), "x");
}

// ---------------------------------------------------------------------------
// The schema files themselves.

// Text with -- comments blanked out (quotes respected).
std::string WithoutComments(const std::string& sql) {
  // Each comment is replaced by its line break, so line structure survives for ParseSqlServer's GO
  // detection; "a -- x\nb" becomes "a \nb".
  std::string out;
  bool quoted = false;
  for (size_t i = 0; i < sql.size(); ++i) {
    // A doubled quote inside a string toggles twice, leaving the quoted state as it was.
    if (sql[i] == '\'') quoted = !quoted;
    // At the last character compare sees one char and does not match, so no read goes past the
    // end.
    if (!quoted && sql.compare(i, 2, "--") == 0) {
      while (i < sql.size() && sql[i] != '\n') ++i;
      // The inner loop stops on the '\n', which is emitted here; the loop's ++i then steps past
      // it, and a comment at the end of the text still gets a closing '\n'.
      out += '\n';
      continue;
    }
    out += sql[i];
  }
  return out;
}

// Splits on `separator` outside quotes and parentheses.
std::vector<std::string> SplitTopLevel(const std::string& text, char separator) {
  // Starting with one empty piece means empty text yields {""} and a trailing separator yields a
  // trailing blank piece; callers skip pieces with no words.
  std::vector<std::string> pieces(1);
  int depth = 0;
  bool quoted = false;
  for (char c : text) {
    // The quote is toggled before the parenthesis checks, so parentheses inside strings do not
    // change depth.
    if (c == '\'') quoted = !quoted;
    if (!quoted && c == '(') ++depth;
    if (!quoted && c == ')') --depth;
    // The separator itself is dropped: "a int, b decimal(10,2)" on ',' gives "a int" and " b
    // decimal(10,2)".
    if (!quoted && depth == 0 && c == separator) {
      pieces.emplace_back();
    } else {
      pieces.back() += c;
    }
  }
  return pieces;
}

std::vector<std::string> Words(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> words;
  // Splits on any whitespace, so line breaks and tabs separate words just as spaces do.
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

// Columns keep declaration order for the order comparisons; kinds are looked up by column name.
struct ParsedTable {
  std::vector<std::string> columns;
  std::map<std::string, Kind> kinds;
};

// Statements are kept as text for the later searches on indexes, batches and the version insert.
struct ParsedSchema {
  std::map<std::string, ParsedTable> tables;
  std::set<std::string> views;
  std::set<std::string> procedures;
  std::vector<std::string> statements;
};

// Reads one statement (comments removed) into the schema.
void ParseStatement(const std::string& statement, ParsedSchema& schema) {
  const std::vector<std::string> words = Words(statement);
  // Only CREATE statements of at least three words count; inserts are ignored, and "create unique
  // index" gives "unique" as the object type and is skipped below.
  if (words.size() < 3 || Lower(words[0]) != "create") return;
  const std::string what = Lower(words[1]);
  // The name is cut at '(', so "TJItem(" written without a space still yields "TJItem".
  std::string name = words[2].substr(0, words[2].find('('));
  if (what == "view") schema.views.insert(name);
  // Both spellings of a procedure are counted.
  if (what == "procedure" || what == "proc") schema.procedures.insert(name);
  if (what != "table") return;

  // The column list lies between the first '(' and the last ')', so an inner "varchar(20)" does
  // not end it.
  const size_t open = statement.find('(');
  const size_t close = statement.rfind(')');
  ASSERT_NE(open, std::string::npos) << statement;
  ASSERT_NE(close, std::string::npos) << statement;
  ParsedTable& table = schema.tables[name];
  for (const std::string& piece : SplitTopLevel(statement.substr(open + 1, close - open - 1), ',')) {
    const std::vector<std::string> parts = Words(piece);
    // Pieces of fewer than two words, such as blank ones, carry no column.
    if (parts.size() < 2) continue;
    const std::string first = Lower(parts[0]);
    // Table-level constraints are skipped so only column definitions are recorded.
    if (first == "constraint" || first == "primary" || first == "unique" || first == "foreign" ||
        first == "check" || first == "index") {
      continue;
    }
    const std::string lowered = Lower(piece);
    // AUTOINCREMENT (SQLite) and IDENTITY( (SQL Server) both mark identity: "ID int IDENTITY(1,1)"
    // becomes KindOfType("int", true), which is Identity.
    const bool identity = lowered.find("autoincrement") != std::string::npos ||
                          lowered.find("identity(") != std::string::npos;
    table.columns.push_back(parts[0]);
    // parts[1] is the type word; "varchar(20)" arrives whole and KindOfType drops the suffix.
    table.kinds[parts[0]] = KindOfType(parts[1], identity);
  }
}

ParsedSchema ParseEmbedded(const std::string& sql) {
  ParsedSchema schema;
  // Statements end at ';' outside quotes and parentheses once comments are gone; the blank piece
  // after the final ';' is dropped.
  for (const std::string& statement : SplitTopLevel(WithoutComments(sql), ';')) {
    if (Words(statement).empty()) continue;
    schema.statements.push_back(statement);
    ParseStatement(statement, schema);
  }
  return schema;
}

// SQL Server batches end at a line holding only GO; a statement of a batch may hold
// ';' of its own (procedure bodies), so batches are read whole.
ParsedSchema ParseSqlServer(const std::string& sql) {
  ParsedSchema schema;
  std::istringstream in(WithoutComments(sql));
  std::string batch;
  for (std::string line; std::getline(in, line);) {
    // A line ends a batch only when its single word is GO, in any case; GO inside other text does
    // not.
    if (Lower(Words(line).empty() ? "" : Words(line)[0]) == "go" && Words(line).size() == 1) {
      // Batches of no words, such as two GO lines in a row, are dropped.
      if (!Words(batch).empty()) schema.statements.push_back(batch);
      batch.clear();
    } else {
      // getline strips the '\n', so it is put back to keep words of adjacent lines apart.
      batch += line + "\n";
    }
  }
  // Text after the last GO would never be sent as a batch, so it is reported.
  EXPECT_TRUE(Words(batch).empty()) << "statements after the last GO:\n" << batch;
  // Parsing runs after all batches are collected; ParseStatement only adds tables, views and
  // procedures, so the statements list is not changed while iterated.
  for (const std::string& statement : schema.statements) ParseStatement(statement, schema);
  return schema;
}

class SchemaFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    // A missing file reads as "", which the assertions below turn into a failure before any
    // parsing.
    embeddedText_ = ReadFile(kSchemaDir / "embedded.sql");
    sqlServerText_ = ReadFile(kSchemaDir / "sqlserver.sql");
    postgresText_ = ReadFile(kSchemaDir / "postgres.sql");
    ASSERT_FALSE(embeddedText_.empty());
    ASSERT_FALSE(sqlServerText_.empty());
    ASSERT_FALSE(postgresText_.empty());
    embedded_ = ParseEmbedded(embeddedText_);
    sqlServer_ = ParseSqlServer(sqlServerText_);
    // Plain statements too: its function bodies are quoted and hold no ';'.
    postgres_ = ParseEmbedded(postgresText_);
  }

  // Raw file texts, compared byte for byte with the library's compiled-in copies.
  std::string embeddedText_, sqlServerText_, postgresText_;
  // Parsed forms of the three files.
  ParsedSchema embedded_, sqlServer_, postgres_;
};

TEST_F(SchemaFiles, LibraryCarriesTheCurrentPostgresFile) {
  // The library's Postgres text must equal the file byte for byte, so the two have to change
  // together.
  EXPECT_EQ(std::string(PostgresSchemaSql()), postgresText_);
}

TEST_F(SchemaFiles, PostgresHasTheSameTablesColumnsAndViews) {
  // Maps from table to ordered column list, so names and order must match; TJProcedures is left
  // out and kinds are not compared for Postgres.
  std::map<std::string, std::vector<std::string>> embedded, postgres;
  for (const auto& [name, table] : embedded_.tables)
    if (!kEmbeddedOnlyTables.count(name)) embedded[name] = table.columns;
  for (const auto& [name, table] : postgres_.tables) postgres[name] = table.columns;
  EXPECT_EQ(postgres, embedded);
  EXPECT_EQ(postgres_.views, embedded_.views);
}

TEST_F(SchemaFiles, LibraryCarriesTheCurrentEmbeddedFile) {
  // Same byte-for-byte rule for the embedded schema.
  EXPECT_EQ(std::string(EmbeddedSchemaSql()), embeddedText_);
}

TEST_F(SchemaFiles, EmbeddedFileIsPlainStatements) {
  // rfind at position 0 is a prefix test: the file must begin with a "-- " comment line.
  EXPECT_EQ(embeddedText_.rfind("-- ", 0), 0u) << "the first line says what the file is";
  std::istringstream in(embeddedText_);
  for (std::string line; std::getline(in, line);) {
    EXPECT_NE(Lower(line).find("pragma"), 0u) << line;
    EXPECT_NE(Lower(Trim(line)), "go") << "GO belongs to the SQL Server file";
  }
  // The parser sees what sqlite sees.
  Database db;
  db.Exec(EmbeddedSchemaSql());
  // Counting sqlite's tables catches any CREATE TABLE the parser fails to read, such as one it
  // cannot split.
  EXPECT_EQ(db.Scalar("SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name NOT "
                      "LIKE 'sqlite_%'"),
            std::to_string(embedded_.tables.size()));
}

// Table names are compared as sets with TJProcedures left out, views must match, and each table
// found in both must list the same columns in the same order.
TEST_F(SchemaFiles, SqlServerHasTheSameTablesAndColumns) {
  std::set<std::string> embeddedNames, sqlServerNames;
  for (const auto& [name, table] : embedded_.tables) {
    if (!kEmbeddedOnlyTables.count(name)) embeddedNames.insert(name);
  }
  for (const auto& [name, table] : sqlServer_.tables) sqlServerNames.insert(name);
  EXPECT_EQ(sqlServerNames, embeddedNames);
  EXPECT_EQ(sqlServer_.views, embedded_.views);

  for (const auto& [name, table] : sqlServer_.tables) {
    const auto embedded = embedded_.tables.find(name);
    if (embedded == embedded_.tables.end()) continue;
    EXPECT_EQ(table.columns, embedded->second.columns) << name;
    for (const auto& [column, kind] : embedded->second.kinds) {
      const auto found = table.kinds.find(column);
      // A column on one side only skips the kind comparison; the column-order check above already
      // reports it.
      if (found == table.kinds.end()) continue;
      EXPECT_STREQ(KindName(found->second), KindName(kind)) << name << "." << column;
    }
  }
}

// Each procedure row of the embedded database must have a CREATE PROCEDURE or CREATE PROC in the
// SQL Server file.
TEST_F(SchemaFiles, SqlServerDefinesTheEmbeddedProcedures) {
  Database db;
  db.Exec(EmbeddedSchemaSql());
  const auto rows = db.Query("SELECT ProcName FROM TJProcedures");
  // An empty procedure table would let the loop pass without checking anything.
  ASSERT_FALSE(rows.empty());
  for (const auto& row : rows) {
    EXPECT_TRUE(sqlServer_.procedures.count(*row[0])) << *row[0];
  }
}

// SQL Server requires CREATE VIEW and CREATE PROCEDURE to be the first statement of their batch;
// with comments already removed, the text before the first occurrence must hold no words.
TEST_F(SchemaFiles, SqlServerViewsAndProceduresStartTheirBatch) {
  for (const std::string& batch : sqlServer_.statements) {
    const std::string lowered = Lower(batch);
    for (const char* kind : {"create view", "create procedure"}) {
      const size_t at = lowered.find(kind);
      if (at == std::string::npos) continue;
      EXPECT_TRUE(Words(batch.substr(0, at)).empty()) << batch;
    }
  }
}

TEST_F(SchemaFiles, OneReCheckVisitPerExaminationNumberOfAFirstVisit) {
  Database db;
  db.Exec(EmbeddedSchemaSql());
  // The first visits B0 and C0 share FirstBarID '' and TestID 0 and are both accepted, so first
  // visits stay outside the uniqueness rule.
  db.Exec(
      "insert into TJPersonRecs (BarID, FirstBarID, TestID) values ('B0', '', 0), ('C0', '', 0),"
      "('B1', 'B0', 1), ('C1', 'C0', 1), ('B2', 'B0', 2)");
  // B1b repeats B0's TestID 1, which B1 already holds, and must be refused with a UNIQUE error.
  const std::string error =
      db.Try("insert into TJPersonRecs (BarID, FirstBarID, TestID) values ('B1b', 'B0', 1)");
  EXPECT_NE(error.find("UNIQUE"), std::string::npos) << error;
  // On SQL Server the same index, filtered to re-check visits.
  auto normal = [](const std::string& text) {
    std::string out;
    for (const std::string& word : Words(text)) out += (out.empty() ? "" : " ") + word;
    return Lower(out);
  };
  const bool found = std::any_of(
      sqlServer_.statements.begin(), sqlServer_.statements.end(), [&](const std::string& s) {
        return normal(s) ==
               "create unique index ux_tjpersonrecs_recheck on tjpersonrecs (firstbarid, testid) "
               "where firstbarid <> '';";
      });
  EXPECT_TRUE(found);
}

TEST_F(SchemaFiles, BothRecordVersionOne) {
  // Runs over all three parsed files; matching is on lowercased text with spacing as written, so
  // the insert must be spelled with exactly these single spaces.
  for (const ParsedSchema* schema : {&embedded_, &sqlServer_, &postgres_}) {
    const bool found = std::any_of(
        schema->statements.begin(), schema->statements.end(), [](const std::string& s) {
          return Lower(s).find("insert into korvaschema (version) values (1)") !=
                 std::string::npos;
        });
    EXPECT_TRUE(found);
  }
}

}  // namespace
}  // namespace korva
