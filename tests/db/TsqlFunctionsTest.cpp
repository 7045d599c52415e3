// Saved conditions as SQL Server runs them, on the embedded engine and on PostgreSQL
// (KORVA_PG; skipped with a clear line without one): each expected value is what SQL
// Server documents for the expression (default collation, which ignores the case of
// letters; DATEFIRST 7). One table serves both engines.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "common/Exceptions.h"
#include "db/EmbeddedSchema.h"
#include "db/PgEngine.h"
#include "db/PgSchema.h"
#include "db/SqlEngine.h"
#include "db/SqliteEngine.h"
#include "db/TsqlFunctions.h"
#include "support/PgDatabase.h"
#include "support/SqliteFile.h"
#include "support/TempDir.h"

namespace korva {
namespace {

enum class Engine { kEmbedded, kPostgres };

class TsqlFunctions : public ::testing::TestWithParam<Engine> {
 protected:
  // Builds a fresh database for each test on the chosen engine and connects engine_, so no rows
  // carry over between tests.
  void SetUp() override {
    if (OnPostgres()) {
      pg_ = std::make_unique<test::PgDatabase>();
      // GTEST_SKIP leaves SetUp and the test body is not run; Conditions::SetUp checks IsSkipped
      // for this case.
      if (!pg_->Available()) GTEST_SKIP() << pg_->Why();
      // The schema is created on the server before the engine connects to it.
      CreatePostgresSchema(pg_->Settings());
      engine_ = CreateUntracedEngine(pg_->Settings());
    } else {
      // The file sits in dir_, so it lasts as long as the fixture; path_ is kept so Exec can write
      // to the same file.
      path_ = dir_.File("korva.db");
      CreateEmbeddedDatabase(path_);
      engine_ = std::make_unique<SqliteEngine>(path_);
    }
    // Runs once for both engines, after either branch has set engine_.
    engine_->Connect();
  }
  bool OnPostgres() const { return GetParam() == Engine::kPostgres; }

  // The first column of each row; "NULL" for a null. The server shows a timestamp at
  // midnight with its time, the embedded engine as the date alone.
  std::vector<std::string> Column(const std::string& sql) {
    TDataSet ds;
    engine_->Open(sql, {}, ds);
    std::vector<std::string> out;
    for (ds.First(); !ds.Eof(); ds.Next()) {
      // The null check comes before AsString, so a null reads "NULL" and an empty text stays "".
      std::string v = ds.Fields(0).IsNull() ? "NULL" : ds.Fields(0).AsString();
      // Only exactly 19 characters with '-' at index 4 and " 00:00:00" from index 10 are cut. For
      // example "2024-01-05 00:00:00" becomes "2024-01-05", while "2024-01-05 10:00:00" stays, so
      // one expected value serves both engines.
      if (OnPostgres() && v.size() == 19 && v[4] == '-' && v.compare(10, 9, " 00:00:00") == 0)
        v.resize(10);
      out.push_back(std::move(v));
    }
    return out;
  }
  std::string Value(const std::string& expression) {
    auto rows = Column("select " + expression);
    // Runs "select <expression>" with no FROM. "<no row>" marks a select that returned nothing, so
    // it can never equal an expected value.
    return rows.empty() ? "<no row>" : rows.front();
  }
  // Gives the message of a korva Exception raised while opening, or "<no error>" when the
  // statement succeeded; any other exception type escapes and fails the test.
  std::string ErrorOf(const std::string& sql) {
    try {
      TDataSet ds;
      engine_->Open(sql, {}, ds);
    } catch (const Exception& e) {
      return e.what();
    }
    return "<no error>";
  }
  // Fixture rows, written past the library.
  void Exec(const std::string& sql) {
    // A non-null pg_ means the server run. Otherwise MakeSqliteFile writes straight into the file,
    // so fixture rows never pass through engine_, its translation or its condition check.
    if (pg_)
      pg_->Exec(sql);
    else
      test::MakeSqliteFile(path_, sql);
  }

  // Members are destroyed in reverse order, so engine_ goes first, before the temporary directory
  // and the server database it uses.
  std::unique_ptr<test::PgDatabase> pg_;
  test::TempDir dir_;
  std::string path_;
  std::unique_ptr<ISqlEngine> engine_;
};

TEST_P(TsqlFunctions, FunctionsGiveSqlServersValues) {
  struct Case {
    const char* expression;
    const char* expected;
    // Left as nullptr, the case runs on both engines; set, it holds the reason and the case runs
    // on the embedded engine only.
    const char* notOnPostgres = nullptr;  // why the server cannot give SQL Server's value
  } cases[] = {
      // '+' decided by the values
      {"'徐永刚' + '男'", "徐永刚男"},
      {"'1' + 1", "2"},
      {"1 + '1'", "2"},
      {"' 12 ' + 1", "13"},
      {"'' + 1", "1"},
      {"'1.5' + 1.0", "2.5"},
      {"1 + 2 + '3'", "6"},
      {"'1' + '2' + 3", "15"},
      {"'a' + NULL", "NULL"},
      {"N'张' + N'三'", "张三"},
      // IsNull, Len, trims, SubString, Left, Right, Upper, Lower, Replace
      {"IsNull(NULL, 'x')", "x"},
      {"IsNull('a', 'x')", "a"},
      {"Len('abc  ')", "3"},
      {"Len('  abc')", "5"},
      {"Len('徐永刚')", "3"},
      {"Len('')", "0"},
      {"Len(NULL)", "NULL"},
      {"LTrim('  a ')", "a "},
      {"RTrim('  a ')", "  a"},
      {"SubString('abcdef', 2, 3)", "bcd"},
      {"SubString('abcdef', 0, 3)", "ab"},
      {"SubString('abcdef', -1, 3)", "a"},
      {"SubString('abcdef', 5, 10)", "ef"},
      {"SubString('abcdef', 10, 2)", ""},
      {"SubString('徐永刚男', 2, 2)", "永刚"},
      {"Left('abcdef', 2)", "ab"},
      {"Left('abc', 10)", "abc"},
      {"Right('abcdef', 2)", "ef"},
      {"Right('徐永刚', 1)", "刚"},
      {"Left(NULL, 2)", "NULL"},
      {"Upper('abc')", "ABC"},
      {"Lower('ABC')", "abc"},
      {"Replace('abcABC', 'b', 'x')", "axcAxC"},
      {"Replace('abc', '', 'x')", "abc"},
      // CharIndex ignores the case of letters, counts characters, starts where told
      {"CharIndex('abc', 'xABCx')", "2"},
      {"CharIndex('刚', '徐永刚')", "3"},
      {"CharIndex('z', 'abc')", "0"},
      {"CharIndex('a', 'abcabc', 2)", "4"},
      {"CharIndex('a', 'abc', 0)", "1"},
      {"CharIndex('', 'abc')", "0"},
      {"CharIndex(NULL, 'abc')", "NULL"},
      // dates
      {"DateAdd(day, 1, '2024-01-05')", "2024-01-06"},
      {"DateAdd(dd, -5, '2024-03-01')", "2024-02-25"},
      {"DateAdd(month, 1, '2024-01-31')", "2024-02-29"},
      {"DateAdd(year, 1, '2024-02-29')", "2025-02-28"},
      {"DateAdd(quarter, 1, '2024-11-30')", "2025-02-28"},
      {"DateAdd(week, 2, '2024-01-01')", "2024-01-15"},
      {"DateAdd(hour, 25, '2024-01-05')", "2024-01-06 01:00:00"},
      {"DateAdd(minute, 90, '2024-01-05 23:00:00')", "2024-01-06 00:30:00"},
      {"DateAdd(second, 1, '2024-01-05 10:00:00.250')", "2024-01-05 10:00:01.250",
       "the engine reads a timestamp in whole seconds"},
      {"Convert(varchar, DateAdd(second, 1, '2024-01-05 10:00:00.250'), 121)",
       "2024-01-05 10:00:01.250"},
      {"DateAdd(day, 1, '20240105')", "2024-01-06"},
      {"DateAdd(day, 0, '2024-1-5')", "2024-01-05"},
      {"DateDiff(day, '2024-01-05', '2024-03-01')", "56"},
      {"DateDiff(month, '2024-01-31', '2024-02-01')", "1"},
      {"DateDiff(year, '2023-12-31', '2024-01-01')", "1"},
      {"DateDiff(year, '2024-01-01', '2024-12-31')", "0"},
      {"DateDiff(week, '2024-01-06', '2024-01-07')", "1"},  // Saturday to Sunday
      {"DateDiff(week, '2024-01-07', '2024-01-13')", "0"},
      {"DateDiff(hour, '2024-01-05 23:59:59', '2024-01-06 00:00:00')", "1"},
      {"DateDiff(day, '2024-03-01', '2024-01-05')", "-56"},
      {"DatePart(year, '2024-01-05')", "2024"},
      {"DatePart(quarter, '2024-08-05')", "3"},
      {"DatePart(dayofyear, '2024-03-01')", "61"},
      {"DatePart(weekday, '2024-01-07')", "1"},  // a Sunday
      {"DatePart(weekday, '2024-01-05')", "6"},  // a Friday
      {"DatePart(week, '2024-01-06')", "1"},
      {"DatePart(week, '2024-01-07')", "2"},
      {"DatePart(hour, '2024-01-05 13:45:00')", "13"},
      {"Year('2024-01-05')", "2024"},
      {"Month('2024-01-05 10:00:00')", "1"},
      {"Day('2024-01-05')", "5"},
      {"Year(NULL)", "NULL"},
      // Convert and Cast
      {"Convert(varchar(10), '2024-01-05 10:11:12', 120)", "2024-01-05"},
      {"Convert(varchar(19), '2024-01-05 10:11:12', 120)", "2024-01-05 10:11:12"},
      {"Convert(varchar, '2024-01-05 10:11:12.5', 121)", "2024-01-05 10:11:12.500"},
      {"Convert(varchar(8), '2024-01-05', 112)", "20240105"},
      {"Convert(varchar(10), '2024-01-05', 111)", "2024/01/05"},
      {"Convert(varchar(10), '2024-01-05', 23)", "2024-01-05"},
      {"Convert(varchar(10), '2024-01-05', 102)", "2024.01.05"},
      {"Convert(varchar(8), '2024-01-05 10:11:12', 108)", "10:11:12"},
      {"Convert(varchar(30), '2024-01-05 13:05:00', 100)", "Jan  5 2024  1:05PM"},
      {"Convert(varchar(3), 'abcdef')", "abc"},
      {"Convert(int, '42')", "42"},
      {"Convert(datetime, '2024-01-05')", "2024-01-05"},
      {"Convert(nvarchar(max), N'徐永刚')", "徐永刚"},
      {"Cast('2024-01-05 10:00' As datetime)", "2024-01-05 10:00:00"},
      {"Cast(12.9 As int)", "12"},
      {"Cast(' 7 ' As int)", "7"},
      {"Cast('' As int)", "0"},
      {"Cast(123 As varchar(10))", "123"},
      {"Cast('abcdef' As varchar(2))", "ab"},
      {"Cast('ab' As char(4)) + '|'", "ab  |"},
      {"Cast(2.345 As decimal(10, 2))", "2.35"},
      {"Cast(NULL As int)", "NULL"},
      {"Cast('2024-01-05' As date)", "2024-01-05"},
      {"Cast(1 As datetime)", "1900-01-02"},
  };
  // The expected values follow SQL Server's left-to-right typing of '+'. In "'1' + '2' + 3", the
  // two texts join to '12' and then '12' + 3 adds as numbers to 15. In "1 + 2 + '3'", 3 + '3'
  // gives 6.
  for (const auto& c : cases) {
    // Skipped only on the server; the embedded engine still checks these cases.
    if (OnPostgres() && c.notOnPostgres) continue;  // each reason is in the table
    EXPECT_EQ(Value(c.expression), c.expected) << c.expression;
  }
}

// TOP's number is not the first operand of the select list after it.
TEST_P(TsqlFunctions, TopNumberIsNoOperandOfASignedSelectList) {
  // The 1 is the row count, and "+ 'a' + 'b'" is the select list, a unary plus on 'a' joined to
  // 'b', so the single row is "ab".
  EXPECT_EQ(Column("select top 1 + 'a' + 'b'"), (std::vector<std::string>{"ab"}));
  // Here the list is "-1 + '3'", which adds as numbers to 2.
  EXPECT_EQ(Column("select top (2) -1 + '3'"), (std::vector<std::string>{"2"}));
  // TJPersonRecs has no rows in this fixture; the statement must still parse with +TestID as a
  // signed column, and it gives an empty result.
  EXPECT_EQ(Column("select top 1 +TestID from TJPersonRecs"), (std::vector<std::string>{}));
}

TEST_P(TsqlFunctions, GetDateIsNowInTheLibrarysDateForm) {
  const std::string now = Value("GetDate()");
  // At least 19 characters, in the 'YYYY-MM-DD hh:mm:ss' layout checked by the two positions
  // below.
  ASSERT_GE(now.size(), 19u) << now;
  EXPECT_EQ(now[4], '-');
  EXPECT_EQ(now[10], ' ');
  EXPECT_EQ(Value("DateDiff(day, GetDate(), DateAdd(day, 3, GetDate()))"), "3");
  // The year prefix from style 120 must equal Year() as text; a true comparison reads "1" on both
  // engines.
  EXPECT_EQ(Value("Convert(varchar(4), GetDate(), 120) = Cast(Year(GetDate()) As varchar)"), "1");
}

TEST_P(TsqlFunctions, ConversionsSqlServerRefusesRaise) {
  struct Case {
    const char* sql;
    const char* message;
    // When set, the server still has to refuse the statement, but in its own words (see the loop).
    const char* notOnPostgres = nullptr;
  } cases[] = {
      {"select 'abc' + 1",
       "Conversion failed when converting the varchar value 'abc' to data type int"},
      {"select '1.5' + 1",
       "Conversion failed when converting the varchar value '1.5' to data type int"},
      {"select 'x' + 1.5", "Error converting data type varchar to float"},
      {"select Cast('12a' As int)", "Conversion failed when converting the varchar value '12a'"},
      {"select Cast('3000000000' As int)",
       "Arithmetic overflow error converting expression to data type int"},
      {"select Cast(300 As tinyint)", "Arithmetic overflow"},
      {"select Cast('2024-02-30' As datetime)",
       "Conversion failed when converting date and/or time"},
      {"select Cast('yesterday' As datetime)",
       "Conversion failed when converting date and/or time"},
      {"select DateAdd(fortnight, 1, '2024-01-05')",
       "'fortnight' is not a recognized dateadd option"},
      {"select DateAdd(year, 9000, '2024-01-05')", "overflow"},
      {"select Left('abc', -1)", "Invalid length parameter passed to the left function"},
      {"select SubString('abc', 1, -1)",
       "Invalid length parameter passed to the substring function"},
      {"select Convert(varchar(10), '2024-01-05', 999)", "999 is not a valid style number"},
      {"select Cast(1 As geography)", "is not supported by Cast and Convert"},
      // forms the translator refuses rather than guess at
      {"select Convert(Cast(1 As int), 2)", "Convert needs a type"},
      {"select Cast(1 As varchar(a + b))", "Cast needs 'expression As type'"},
      {"select Cast(1 As @@IDENTITY)", "Cast needs 'expression As type'"},
      {"select DateAdd(@@IDENTITY, 1, '2024-01-05')", "needs a date part"},
      {"select 9223372036854775807 + Cast('1' As int) + 0", "Arithmetic overflow",
       "the server's own bigint '+' says \"bigint out of range\""},
  };
  for (const auto& c : cases) {
    if (OnPostgres() && c.notOnPostgres) {
      EXPECT_NE(ErrorOf(c.sql), "<no error>") << c.sql;  // fails all the same, in its words
      continue;
    }
    // ErrorOf runs a second time only to show the actual message when the fragment is missing.
    EXPECT_NE(ErrorOf(c.sql).find(c.message), std::string::npos) << c.sql << "\n" << ErrorOf(c.sql);
  }
}

// A small fixture: two examinees, one of them the re-check of the other; three contracts.
class Conditions : public TsqlFunctions {
 protected:
  // Adds three persons, three contracts and one host user on top of the base fixture; the
  // HostUsers row holds the text the refusal test checks never leaks.
  void SetUp() override {
    TsqlFunctions::SetUp();
    // Without this return, the inserts would go to a server the base SetUp found unavailable.
    if (IsSkipped()) return;
    Exec(
        "insert into TJPersonRecs (BarID, Name, Sex, TestID, FirstBarID, RegDate) values "
        "('2301050001', '徐永刚', '男', 0, '', '2024-01-05'), "
        "('2301050002', '徐永刚', '男', 1, '2301050001', '2024-02-05'), "
        "('2301050003', 'Anna Lee', '女', 0, '', '2023-12-20');"
        "insert into TJContract (Code, RegDate, UnitName) values ('HT-01', '2024-01-05', 'Acme'), "
        "('ht-02', '2023-06-01', 'Bolt'), ('HT-03', '2024-03-01', 'acme');"
        "insert into HostUsers (UserName, AccountValue, FunctionCodes) values ('admin', "
        "'secret', '')");
  }
  // kConditionMarker in front of the condition makes it a saved condition, which is subject to the
  // table check tested below. Ordering by BarID lets results compare as vectors.
  std::vector<std::string> Persons(const std::string& condition) {
    return Column("select BarID from TJPersonBaseView where " + std::string(kConditionMarker) +
                  " " + condition + " order by BarID");
  }
  // Same as Persons, for contract codes.
  std::vector<std::string> Contracts(const std::string& condition) {
    return Column("select Code from TJContract where " + std::string(kConditionMarker) + " " +
                  condition + " order by Code");
  }
  using Rows = std::vector<std::string>;
};

// Worked cases: DateAdd(month, -1, '2024-02-05') is 2024-01-05, so ">=" takes the first person
// (equal) and the second. Year(RegDate) = 2024 drops the 2023-12-20 row. Len(Name) = 8 matches
// only the one name of eight characters; the other two names have three.
TEST_P(Conditions, ConditionsFindWhatSqlServerFinds) {
  struct Case {
    const char* condition;
    Rows persons;
  } cases[] = {
      {"Name + Sex = '徐永刚男'", {"2301050001", "2301050002"}},
      {"Name + Sex = N'徐永刚男' and TestID = 0", {"2301050001"}},
      {"[Name] = 'anna lee'", {"2301050003"}},
      {"Name <> 'ANNA LEE'", {"2301050001", "2301050002"}},
      {"Name in ('ANNA lee')", {"2301050003"}},
      {"Name like 'anna%'", {"2301050003"}},
      {"CharIndex('LEE', Name) > 0", {"2301050003"}},
      {"IsNull(FirstBarID, '') = '' and TestID = 0", {"2301050001", "2301050003"}},
      {"Year(RegDate) = 2024", {"2301050001", "2301050002"}},
      {"RegDate >= DateAdd(month, -1, '2024-02-05')", {"2301050001", "2301050002"}},
      {"DateDiff(day, RegDate, '2024-01-06') = 1", {"2301050001"}},
      {"Convert(varchar(7), RegDate, 120) = '2024-02'", {"2301050002"}},
      {"Left(BarID, 4) = '2301' and Right(BarID, 1) = '3'", {"2301050003"}},
      {"Cast(TestID As varchar(1)) + '#' = '1#'", {"2301050002"}},
      {"Len(Name) = 8", {"2301050003"}},
  };
  // Each comparison of names ignores case, so 'anna lee' and 'ANNA LEE' match the same stored
  // name.
  for (const auto& c : cases) EXPECT_EQ(Persons(c.condition), c.persons) << c.condition;
  // order by on a text column ignores case too
  EXPECT_EQ(Column("select Code from TJContract order by Code"), (Rows{"HT-01", "ht-02", "HT-03"}));
  // 'ACME' matches both 'Acme' and 'acme'.
  EXPECT_EQ(Contracts("UnitName = 'ACME'"), (Rows{"HT-01", "HT-03"}));
}

TEST_P(Conditions, TopInALaterUnionArmIsRefusedAndInASubqueryWorks) {
  // TOP in the second arm of a UNION is refused with this message.
  EXPECT_NE(ErrorOf("select Code from TJContract where Code = 'HT-01' union all select top 1 Code "
                    "from TJContract")
                .find("TOP in a later select of a UNION is not supported"),
            std::string::npos);
  // Inside a derived table, TOP works: the top 2 codes in descending order are HT-03 and ht-02,
  // after the HT-01 from the first arm.
  EXPECT_EQ(Column("select Code from TJContract where Code = 'HT-01' union all select * from "
                   "(select top 2 Code from TJContract order by Code desc) t"),
            (Rows{"HT-01", "HT-03", "ht-02"}));
}

TEST_P(Conditions, AConditionReadsNothingButTheExaminationTables) {
  // Each condition reaches beyond the TJ tables and views: a host table, the engine's own
  // catalogue, or a second statement after ';'.
  const std::string refused[] = {
      "1=0 union select UserName from HostUsers",
      "BarID in (select AccountValue from HostUsers)",
      OnPostgres() ? "exists (select rolpassword from pg_authid)"
                   : "exists (select name from sqlite_master)",
      "exists (select count(*) from HostUsers)",
      "1=0 union select ParamValue from HostSysParams",
      "1=1; delete from TJContract",
  };
  for (const std::string& condition : refused) {
    const std::string error = ErrorOf("select BarID from TJPersonBaseView where " +
                                      std::string(kConditionMarker) + " " + condition);
    EXPECT_NE(error.find("查询条件只能读取体检表和视图"), std::string::npos) << condition << error;
    // The stored account value never appears in the refusal, so no data from the refused read
    // reaches the message.
    EXPECT_EQ(error.find("secret"), std::string::npos);
  }
  // Other TJ tables and views are fine, and so is the same statement without the marker
  // (the host's own reads).
  EXPECT_EQ(Persons("BarID in (select BarID from TJPersonRecs where TestID = 1)"),
            (Rows{"2301050002"}));
  // The same engine still reads HostUsers when the marker is absent.
  EXPECT_EQ(Column("select AccountValue from HostUsers"), (Rows{"secret"}));
  // The refusal holds on the next run too: nothing of it is cached.
  EXPECT_NE(ErrorOf("select BarID from TJPersonBaseView where " + std::string(kConditionMarker) +
                    " 1=0 union select UserName from HostUsers")
                .find("HostUsers"),
            std::string::npos);
  // A count of 3 shows the "; delete" part of the refused condition never ran.
  EXPECT_EQ(Column("select count(*) from TJContract"), (Rows{"3"}));  // nothing was deleted
  // Inside the caller's transaction a refusal leaves that transaction usable.
  engine_->BeginTrans();
  EXPECT_NE(ErrorOf("select BarID from TJPersonBaseView where " + std::string(kConditionMarker) +
                    " BarID in (select AccountValue from HostUsers)")
                .find("查询条件只能读取体检表和视图"),
            std::string::npos);
  // After the refusal, a read, an update and the commit all succeed in the same transaction.
  EXPECT_EQ(Persons("TestID = 1"), (Rows{"2301050002"}));
  engine_->Execute("update TJContract set UnitName = 'Acme' where Code = 'HT-03'", {});
  engine_->CommitTrans();
  EXPECT_EQ(Contracts("UnitName = 'Acme'"), (Rows{"HT-01", "HT-03"}));
}

// Gives each instantiated test a readable "Embedded" or "Postgres" suffix.
std::string EngineName(const ::testing::TestParamInfo<Engine>& info) {
  return info.param == Engine::kPostgres ? "Postgres" : "Embedded";
}
// Each parameterized fixture needs its own instantiation, so both suites run on both engines.
INSTANTIATE_TEST_SUITE_P(Engines, TsqlFunctions,
                         ::testing::Values(Engine::kEmbedded, Engine::kPostgres), EngineName);
INSTANTIATE_TEST_SUITE_P(Engines, Conditions,
                         ::testing::Values(Engine::kEmbedded, Engine::kPostgres), EngineName);

}  // namespace
}  // namespace korva
