/*
 * Tests the T-SQL translator and its helpers. TranslateForSqlite turns the library's statements
 * into SQLite: TOP becomes LIMIT, text '+' becomes '||', CharIndex becomes instr, INTO or FROM is
 * added, @@IDENTITY becomes korva_identity(), and savepoints are mapped. Any other text stays byte
 * for byte, exec calls are recognized, and failures raise with the statement quoted.
 * TTranslationCache must answer exactly as the translator does, and SplitStatements,
 * BindProcedureArgs and OdbcParameterMarkers are checked separately. A fixture runs translated
 * statements on an in-memory SQLite database to show the answers match the server's.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "common/Exceptions.h"
#include "db/TsqlTranslator.h"

namespace korva {
namespace {

// Fails the test when the text was taken for a procedure call; a translation error throws out of
// the test.
std::string Translated(std::string_view tsql) {
  TsqlTranslation t = TranslateForSqlite(tsql);
  EXPECT_FALSE(t.isProcedureCall) << tsql;
  return t.sql;
}

// The message of the korva::Exception the translation raises; "" when it raises none.
std::string TranslationError(std::string_view tsql) {
  try {
    TranslateForSqlite(tsql);
  } catch (const Exception& e) {
    return e.what();
  }
  // An empty string means success, and the cache test compares this message against the cache's
  // own.
  return {};
}

struct Rewrite {
  const char* tsql;
  const char* sqlite;
};

TEST(TsqlTranslator, RewritesTheStatementsTheLibrarySends) {
  const Rewrite cases[] = {
      {"SELECT @@IDENTITY AS IdentityID", "SELECT korva_identity() AS IdentityID"},
      {"select @@identity as IdentityID", "select korva_identity() as IdentityID"},
      {"Select Top 1 * from TJReCheckItemRecords Where CharIndex('000123', reCheckItemCodes) > 0  "
       "Order by PRI",
       "Select * from TJReCheckItemRecords Where instr(reCheckItemCodes, '000123') > 0  Order by "
       "PRI LIMIT 1"},
      // the latest sample: the order comes with the where clause
      {"Select Top 1 * from TJSamples Where SampleTypeID = 2 and TestID = 0 and BarID = "
       "'2301050001' Order by InputTime Desc",
       "Select * from TJSamples Where SampleTypeID = 2 and TestID = 0 and BarID = '2301050001' "
       "Order by InputTime Desc LIMIT 1"},
      {"Insert TJCheckResultsDesc(BarID, ItemCode, TestID, CriterionID) Values('2301050001', "
       "'000123', 1, 4)",
       "Insert Into TJCheckResultsDesc(BarID, ItemCode, TestID, CriterionID) Values('2301050001', "
       "'000123', 1, 4)"},
      {"INSERT TJCheckResultsDesc (BarID) VALUES('B1')",
       "INSERT INTO TJCheckResultsDesc (BarID) VALUES('B1')"},
      {"Delete TJCheckResultsDesc where BarID = '2301050001' and ItemCode = '000123' and TestID = "
       "1",
       "Delete From TJCheckResultsDesc where BarID = '2301050001' and ItemCode = '000123' and "
       "TestID = 1"},
      {"Delete TJPersonRecs Where  BarID = '2301050002'",
       "Delete From TJPersonRecs Where  BarID = '2301050002'"},
      {"Delete TJDict Where ParentDictID = '06' And DictID = '0601'",
       "Delete From TJDict Where ParentDictID = '06' And DictID = '0601'"},
      {"Delete TJSamples Where BarID = '2301050001' and SampleID='X0001' and SampleTypeID=2",
       "Delete From TJSamples Where BarID = '2301050001' and SampleID='X0001' and SampleTypeID=2"},
      {"delete TJContract", "delete from TJContract"},
      {"SELECT CASE WHEN MAX(ItemID) IS NULL THEN 1 ELSE MAX(Cast(ItemID As Int)) + 1 END FROM "
       "TJItem",
       "SELECT CASE WHEN MAX(ItemID) IS NULL THEN 1 ELSE MAX(Cast(ItemID As Integer)) + 1 END FROM "
       "TJItem"},
      // members of a combined item: the condition joins '%' and the code with '+'
      {"Select A.*,B.ItemName,B.SampleTypeID,B.CateID,C.Name, B.CateName, B.ItemType, "
       "B.ItemsString, B.LowerLimit, B.UpLimit from TJCheckResults A left join TJitem B on "
       "A.Itemcode=B.ItemCode Left Join TJPersonRecs C On A.BarID=C.BarID Where A.BarID = "
       "'2301050001' and B.ItemType = 0 and  (select ItemsString from TJItem where ItemCode = "
       "'000200') Like '%' + B.ItemCode + '%' and B.IsHaveExamProcess = 1 Order By B.DispOrder",
       "Select A.*,B.ItemName,B.SampleTypeID,B.CateID,C.Name, B.CateName, B.ItemType, "
       "B.ItemsString, B.LowerLimit, B.UpLimit from TJCheckResults A left join TJitem B on "
       "A.Itemcode=B.ItemCode Left Join TJPersonRecs C On A.BarID=C.BarID Where A.BarID = "
       "'2301050001' and B.ItemType = 0 and  (select ItemsString from TJItem where ItemCode = "
       "'000200') Like '%' || B.ItemCode || '%' and B.IsHaveExamProcess = 1 Order By B.DispOrder"},
      {" select a.ItemCode from TJItem a INNER JOIN TJItem b on   b.ItemsString like '%%' + "
       "a.ItemCode + '%%' and a.ItemType = 1 INNER JOIN TJHazardView c on   c.HazardName in "
       "('粉尘','噪声') and c.CareerName='在岗期间' and b.ItemCode = c.ItemCode ",
       " select a.ItemCode from TJItem a INNER JOIN TJItem b on   b.ItemsString like '%%' || "
       "a.ItemCode || '%%' and a.ItemType = 1 INNER JOIN TJHazardView c on   c.HazardName in "
       "('粉尘','噪声') and c.CareerName='在岗期间' and b.ItemCode = c.ItemCode "},
      // T-SQL words inside literals are data
      {"Insert TJCheckResultsDesc(BarID, ItemCode) Values('it''s Top 1 + Insert x(', 'Delete y')",
       "Insert Into TJCheckResultsDesc(BarID, ItemCode) Values('it''s Top 1 + Insert x(', "
       "'Delete y')"},
      {"Select Top 1 * from TJReCheckItemRecords Where CharIndex('O''Neil, Top 1 + x(', "
       "reCheckItemCodes) > 0 Order by PRI",
       "Select * from TJReCheckItemRecords Where instr(reCheckItemCodes, 'O''Neil, Top 1 + x(') > "
       "0 Order by PRI LIMIT 1"},
      {"SELECT DISTINCT TOP 5 ItemCode FROM TJItem",
       "SELECT DISTINCT ItemCode FROM TJItem LIMIT 5"},
      {"Select Top (3) ItemCode from TJItem", "Select ItemCode from TJItem LIMIT 3"},
      {"Select Top(3)ItemCode from TJItem", "Select ItemCode from TJItem LIMIT 3"},
      {"Select\nTop 1\n*\nfrom TJItem", "Select\n*\nfrom TJItem LIMIT 1"},
      {"Select Top 1 + 'a' + b from T", "Select + 'a' || b from T LIMIT 1"},
      // LIMIT goes before trailing comments, blanks and ';', or before the subquery's ')'
      {"Select Top 1 ItemName from TJItem -- the first\n;",
       "Select ItemName from TJItem LIMIT 1 -- the first\n;"},
      {"Select * from TJPersonRecs Where BarID = (Select Top 1 BarID from TJSamples Where SampleID "
       "= 'X0001' Order by InputTime Desc) and TestID = 0",
       "Select * from TJPersonRecs Where BarID = (Select BarID from TJSamples Where SampleID = "
       "'X0001' Order by InputTime Desc LIMIT 1) and TestID = 0"},
      {"Select Top 2 a from T where b in (select top 1 c from U)",
       "Select a from T where b in (select c from U LIMIT 1) LIMIT 2"},
      // CharIndex arguments with their own commas and parentheses, nested
      {"Select CharIndex(Substr(Name, 1, 2), 'x,y') from T",
       "Select instr('x,y', Substr(Name, 1, 2)) from T"},
      {"Select CharIndex(CharIndex('a', b), (c + 1)) from T",
       "Select instr((c + 1), instr(b, 'a')) from T"},
      {"Select CharIndex ( 'a' + b , c ) from T", "Select instr ( c , 'a' || b ) from T"},
      // operands of a text concatenation
      {"Select ('A' + B.ItemCode) + ';' from TJItem B",
       "Select ('A' || B.ItemCode) || ';' from TJItem B"},
      {"Select Upper(a.Name) + '-' + [b].[Name] + CASE WHEN x = 1 THEN 'y' END from T a, U b",
       "Select Upper(a.Name) || '-' || [b].[Name] || CASE WHEN x = 1 THEN 'y' END from T a, U b"},
      {"Select Name + ' (' + Cast(TestID As Int) + ')' from T",
       "Select Name || ' (' || Cast(TestID As Integer) || ')' from T"},
      {"Select 'a' + -x, 1 + 2 from T", "Select 'a' || -x, 1 + 2 from T"},
      {"Select CASE WHEN c = 1 THEN 'x' + d ELSE e + 1 END from T",
       "Select CASE WHEN c = 1 THEN 'x' || d ELSE e + 1 END from T"},
      // savepoints: a failing part of a transaction goes back alone
      {"SAVE TRANSACTION KorvaPhotoCopy", "SAVEPOINT KorvaPhotoCopy"},
      {"Save Tran p1", "SAVEPOINT p1"},
      {"ROLLBACK TRANSACTION KorvaPhotoCopy", "ROLLBACK TO KorvaPhotoCopy"},
      {"rollback tran p1", "rollback TO p1"},
      // several statements, each translated on its own
      {"Delete TJCheckResultsDesc Where BarID = 'B1'; Insert TJCheckResultsDesc(BarID) "
       "Values('B1');",
       "Delete From TJCheckResultsDesc Where BarID = 'B1'; Insert Into TJCheckResultsDesc(BarID) "
       "Values('B1');"},
  };
  // Worked rewrite: CharIndex('000123', reCheckItemCodes) becomes instr(reCheckItemCodes,
  // '000123'), because SQLite's instr takes the text searched first. '+' becomes '||' only where
  // an operand is text, so "1 + 2" stays as it is.
  for (const Rewrite& c : cases) {
    EXPECT_EQ(Translated(c.tsql), c.sqlite) << c.tsql;
    // the result is plain SQLite already: translating it again changes nothing
    EXPECT_EQ(Translated(c.sqlite), c.sqlite) << c.sqlite;
  }
}

// "MAX(ItemCode) + 1" keeps '+' because neither operand is a text literal. Words inside literals,
// brackets, double quotes and comments are data. Blank and empty input come back unchanged.
TEST(TsqlTranslator, LeavesEverythingElseByteForByte) {
  const char* cases[] = {
      "SELECT CASE WHEN MAX(ItemCode) IS NULL THEN 1 ELSE MAX(ItemCode) + 1 END FROM TJItem",
      "Insert Into TJSampleType (SampleTypeID, SampleTypeName) Values(3, '采血')",
      "Insert Into TJReCheckItemRecords ( ProcessName, CheckItemNames, reCheckItemcodes, PRI) "
      "Values ('Top 1 + Insert x(', 'O''Brien''s Top 5 + Delete y', '000056;', 1)",
      "Select Count(*) from TJReCheckItemRecords Where reCheckItemcodes = '000056;000078;' ",
      "DELETE FROM TJCheckResults WHERE BarID='2301050001' and ItemCode='000123' and TestID=1 ",
      "UPDATE TJContract SET Code='HT-01', RegDate='2024-01-05', WriteDate='2024-01-05', "
      "UnitName='某某机械厂'WHERE ID = 4 ",
      "Update TJItem Set UnitPrice = UnitPrice + 1.50, DispOrder = DispOrder + 1 WHERE ItemID = 3",
      "select SampleTypeName from TJSampleType where SampleTypeID = 2",
      "SELECT  ItemName FROM TJItem WHERE (PYCode LIKE '%zd%' or PYCode LIKE '%ZD%') and ItemType "
      "= 1",
      "select * from TJPersonBaseView Where IsReCheck = 1 and FirstBarID = ''  and Name like '张%' "
      "Order By BarID",
      "select ItemCode from TJHazardCheckItem where HazardName in ('粉尘','噪声') and CareerName = "
      "'岗前'",
      "Select a.b + c.d, MAX(x) + 1, -y + 2, (p + q) * 3 from T",
      "Select 'Top 1 + Insert x(' as Note, [Cast(a As Int)], \"CharIndex(a, b)\" from TJItem",
      "Select x from T where y = '@@IDENTITY' -- Top 1 + 'a', Insert x(\n/* Delete T Where */",
      "Select instr(a, 'b'), Cast(a As Integer), Cast(b As Int2) from T",
      "Select TopCount, IntValue from TJTop where Cast = 1",
      "Delete From TJPhoto Where BarID = 'B1'",
      "ROLLBACK TRANSACTION",  // the whole transaction, not a savepoint
      "Rollback",
      "Delete TJItem From TJItem a Where 1 = 0",  // not a form the library sends: SQLite decides
      "   ",
      "",
  };
  for (const char* sql : cases) EXPECT_EQ(Translated(sql), sql);
}

// For a call, sql is empty. The name is kept as written, with a schema prefix or brackets, and
// each argument is the literal's value with its quotes removed and '' turned into '.
TEST(TsqlTranslator, ProcedureCalls) {
  struct Case {
    const char* tsql;
    const char* procedure;
    std::vector<std::string> args;
  } cases[] = {
      {"exec p_send '2301050001', '000123', '1'", "p_send", {"2301050001", "000123", "1"}},
      {"EXECUTE dbo.p_send 'O''Neil''s exec x(', -5, 2.5;",
       "dbo.p_send",
       {"O'Neil's exec x(", "-5", "2.5"}},
      {"  Exec [p send] ''", "[p send]", {""}},
      {"exec p_refresh", "p_refresh", {}},
  };
  for (const Case& c : cases) {
    TsqlTranslation t = TranslateForSqlite(c.tsql);
    EXPECT_TRUE(t.isProcedureCall) << c.tsql;
    EXPECT_EQ(t.sql, "") << c.tsql;
    EXPECT_EQ(t.procedure, c.procedure) << c.tsql;
    EXPECT_EQ(t.args, c.args) << c.tsql;
  }
  // "exec" only counts as the first word
  EXPECT_FALSE(TranslateForSqlite("select 'exec p' from T").isProcedureCall);
}

// Each message must contain its fragment. Refusals include mixing text '+' with other arithmetic,
// as in "'a' + b * 2", and nesting parentheses too deep.
TEST(TsqlTranslator, RaisesOnWhatItCannotTranslate) {
  struct Case {
    std::string tsql;
    const char* message;
  } cases[] = {
      {"Select * from TJPersonRecs where Name = 'O''Neil", "Unterminated string literal"},
      {"Select * from T where Name = '", "Unterminated string literal"},
      {"Select \"Name from T", "Unterminated quoted identifier"},
      {"Select [Name from T", "Unterminated quoted identifier"},
      {"Select Name /* from T", "Unterminated comment"},
      {"Select (Name from T", "never closed"},
      {"Select Name) from T", "no matching '('"},
      {"Select CharIndex('a', b, 3) from T", "third argument"},
      {"Select CharIndex('a') from T", "two arguments"},
      {"Select CharIndex('a', ) from T", "two arguments"},
      {"exec p_send @BarID = 'B1'", "literals"},
      {"exec p_send 'B1',", "commas"},
      {"exec", "procedure name"},
      {"exec p_send 'B1'; Select 1", "only statement"},
      {"Select 1; exec p_send 'B1'", "only statement"},
      {"Select Top x * from T", "whole number"},
      {"Select Top 10 Percent * from T", "PERCENT"},
      {"Select Top 1", "select list"},
      {"Select Top 1 Distinct a from T", "before the select list"},
      {"Select Top 1 top 2 a from T", "before the select list"},
      {"Select Top 1 a from T union select b from U", "compound"},
      {"Select 'a' + b * 2 from T", "operator '*'"},
      {"Select 3 - 'a' + b from T", "operator '-'"},
      {std::string(300, '(') + std::string(300, ')'), "deeper"},
  };
  for (const Case& c : cases) {
    const std::string message = TranslationError(c.tsql);
    EXPECT_NE(message.find(c.message), std::string::npos) << c.tsql << " -> " << message;
    // Only statements under 100 characters are checked for "in SQL: " plus the whole text; this
    // leaves out the 600-character nesting case.
    if (c.tsql.size() < 100) {
      EXPECT_NE(message.find("in SQL: " + c.tsql), std::string::npos) << message;
    }
  }
}

// Every cut of a statement ends somewhere unusual: inside a literal, after '+',
// between TOP and its number. The text sits in a buffer of exactly its size, so a
// read past the end shows up under the address sanitizer.
TEST(TsqlTranslator, EveryPrefixTranslatesOrRaises) {
  // Covers a doubled quote, brackets, a block comment, a line comment, a TOP in a subquery,
  // @@IDENTITY and an exec after ';', so the cuts land inside each of these.
  const std::string full =
      "Select Top (1) [Name], CharIndex('a''b', x + 'c') + '%' /* c */ from TJItem -- x\n"
      "Where Cast(ItemID As Int) > (select top 2 @@IDENTITY from T) ; exec p 'a', -1";
  // Includes n == 0 and n == full.size(), the empty text and the whole text.
  for (size_t n = 0; n <= full.size(); ++n) {
    std::unique_ptr<char[]> buffer(new char[n == 0 ? 1 : n]);
    std::memcpy(buffer.get(), full.data(), n);
    // No terminating zero follows the text, so each function has to stop by the view's length.
    const std::string_view text(buffer.get(), n);
    // Raising a korva Exception is an accepted outcome; a crash or another exception type fails
    // the test. Once one call raises, the calls after it are not tried for that prefix.
    try {
      TranslateForSqlite(text);
      SplitStatements(text);
      OdbcParameterMarkers(text, nullptr);
      BindProcedureArgs(text, {"a"});
    } catch (const Exception&) {
    }
  }
}

// The shape cache answers exactly as the translator does, on a first translation of
// a shape and on every later statement of the same shape with other values.
TEST(TranslationCache, AnswersAsTheTranslatorDoes) {
  // Statements of one shape differ only in their literal values: three CharIndex lookups, two Like
  // joins and two inserts. The rest stand alone, and the last six must not be shaped.
  const std::vector<std::string> statements = {
      "Select Top 1 * from TJReCheckItemRecords Where CharIndex('000123', reCheckItemCodes) > 0  "
      "Order by PRI",
      "Select Top 1 * from TJReCheckItemRecords Where CharIndex('O''Neil', reCheckItemCodes) > 0  "
      "Order by PRI",
      "Select Top 1 * from TJReCheckItemRecords Where CharIndex('', reCheckItemCodes) > 0  "
      "Order by PRI",
      "Select A.* from TJCheckResults A left join TJitem B on A.Itemcode=B.ItemCode Where "
      "A.BarID = 'B1' and (select ItemsString from TJItem where ItemCode = '000200') Like '%' + "
      "B.ItemCode + '%'",
      "Select A.* from TJCheckResults A left join TJitem B on A.Itemcode=B.ItemCode Where "
      "A.BarID = '王''五' and (select ItemsString from TJItem where ItemCode = '1') Like '_' + "
      "B.ItemCode + ';'",
      "Insert TJCheckResultsDesc(BarID, ItemCode, TestID) Values('B1', '000123', 1)",
      "Insert TJCheckResultsDesc(BarID, ItemCode, TestID) Values('Top 1 + x', '--', 1)",
      "Delete TJPersonRecs Where  BarID = '2301050002'",
      "Select 'a' + 'b', x from T where y = '/* not a comment */'",
      "select * from TJPersonBaseView Where IsReCheck = 1 and FirstBarID = ''  and BarID = 'B1'",
      // not shaped: marker bytes, procedure calls, refused text
      std::string("Select '\x01") + "0\x02' from T",
      "exec p_send '2301050001', '000123', '1'",
      "exec p_send 'B2', 'X', '7'",
      "Select * from T where Name = 'O''Neil",
      "Select CharIndex('a', b, 3) from T",
      "Select 'a' + b * 2 from T",
  };
  TTranslationCache cache;
  // In the first round each shape is translated once and then reused; in the second round every
  // statement is answered from the cache.
  for (int round = 0; round < 2; ++round) {
    for (const std::string& sql : statements) {
      SCOPED_TRACE(sql);
      const std::string error = TranslationError(sql);
      // For a statement the translator refuses, the cache must raise with the identical message
      // rather than return anything.
      if (!error.empty()) {
        try {
          cache.Translate(sql);
          ADD_FAILURE() << "the cache translated what the translator refuses";
        } catch (const Exception& e) {
          EXPECT_EQ(std::string(e.what()), error);
        }
        continue;
      }
      const TsqlTranslation expected = TranslateForSqlite(sql);
      const TsqlTranslation got = cache.Translate(sql);
      EXPECT_EQ(got.sql, expected.sql);
      EXPECT_EQ(got.isProcedureCall, expected.isProcedureCall);
      EXPECT_EQ(got.procedure, expected.procedure);
      EXPECT_EQ(got.args, expected.args);
    }
  }
  // statements of one shape share one entry
  EXPECT_LE(cache.Size(), 6u);
}

TEST(TranslationCache, StartsAgainWhenFull) {
  // A capacity of 2 is filled by the first two statements; for all five, the result still matches
  // the translator and the size never goes above 2.
  TTranslationCache cache(2);
  for (int i = 0; i < 5; ++i) {
    const std::string sql = "Select Top " + std::to_string(i + 1) + " a from T where b = 'x'";
    EXPECT_EQ(cache.Translate(sql).sql, TranslateForSqlite(sql).sql);
    EXPECT_LE(cache.Size(), 2u);
  }
}

// Splits at ';' only outside literals, brackets, double quotes and comments. Blanks are trimmed,
// and pieces that are empty or only a comment are dropped. A line comment that follows text stays
// with its statement.
TEST(SplitStatements, SplitsOutsideLiteralsQuotedNamesAndComments) {
  EXPECT_EQ(SplitStatements(
                "Delete TJSamples Where SampleID = 'S;1'; ;\n Insert Into T (a) Values "
                "('x') -- done; really\n;[a;b] ; \"c;d\";  -- only a comment; x\n ; /* ; */ "),
            (std::vector<std::string>{"Delete TJSamples Where SampleID = 'S;1'",
                                      "Insert Into T (a) Values ('x') -- done; really", "[a;b]",
                                      "\"c;d\""}));
  // Without any ';', the whole text is one piece.
  EXPECT_EQ(SplitStatements("Select 1"), std::vector<std::string>{"Select 1"});
  // control characters are blanks too
  EXPECT_TRUE(SplitStatements(" ; ;\n; \x1f\x01 ;").empty());
  // An unterminated literal in a later statement makes the whole call raise.
  EXPECT_THROW(SplitStatements("Select 1; Select 'x;"), Exception);
}

// Each ?N becomes the N-th argument, counted from 1, in single quotes with ' doubled. Markers in
// literals, comments and brackets stay, and so does a bare '?' with no digits.
TEST(BindProcedureArgs, ReplacesNumberedMarkersWithQuotedArguments) {
  const std::vector<std::string> args = {"O'Neil", "000123", "1"};
  EXPECT_EQ(
      BindProcedureArgs("Insert Into TJSendLog (BarID, ItemCode, TestID) Values (?1, ?2, ?3);"
                        " Update TJSendLog Set Note = '?1 stays' -- ?2\n Where BarID = ?1 and "
                        "[?3] = ? ",
                        args),
      "Insert Into TJSendLog (BarID, ItemCode, TestID) Values ('O''Neil', '000123', '1'); "
      "Update TJSendLog Set Note = '?1 stays' -- ?2\n Where BarID = 'O''Neil' and [?3] = ? ");
  const std::vector<std::string> ten = {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j"};
  // "?10" takes all its digits, giving the tenth argument 'j' rather than ?1 followed by '0'.
  EXPECT_EQ(BindProcedureArgs("?10,?1", ten), "'j','a'");
  EXPECT_EQ(BindProcedureArgs("Select 1", {}), "Select 1");

  // ?4 lies past three arguments, ?0 below the first, and the 30-digit number overflows any
  // integer. The message must name the marker (substr(7) skips "Select ") and the count of
  // arguments.
  for (const char* body : {"Select ?4", "Select ?0", "Select ?99999999999999999999999999"}) {
    try {
      BindProcedureArgs(body, args);
      ADD_FAILURE() << body;
    } catch (const Exception& e) {
      EXPECT_NE(std::string(e.what()).find(std::string(body).substr(7)), std::string::npos)
          << e.what();
      EXPECT_NE(std::string(e.what()).find("3 argument(s)"), std::string::npos) << e.what();
    }
  }
  EXPECT_THROW(BindProcedureArgs("Select '?1", args), Exception);
}

// Each ':Name' outside literals, brackets, double quotes and comments becomes '?', and *count gets
// the number replaced; a null count pointer is accepted.
TEST(OdbcParameterMarkers, ReplacesNamedMarkersOnly) {
  int count = -1;
  EXPECT_EQ(OdbcParameterMarkers("insert into TJPhoto (BarID, Operator, Photo, DateOfOperation, "
                                 "TypeOfPhoto)  values('B1', 'admin', :P, '2024-01-05 10:30:00', "
                                 "'jpg')",
                                 &count),
            "insert into TJPhoto (BarID, Operator, Photo, DateOfOperation, TypeOfPhoto)  "
            "values('B1', 'admin', ?, '2024-01-05 10:30:00', 'jpg')");
  EXPECT_EQ(count, 1);
  EXPECT_EQ(
      OdbcParameterMarkers("Update TJPhoto set photo = :P,x=:Q_2 -- :R\n where [c:d] = \"e:f\" "
                           "/* :S */ and y = ':T'",
                           &count),
      "Update TJPhoto set photo = ?,x=? -- :R\n where [c:d] = \"e:f\" /* :S */ and y = ':T'");
  // ":P" and ":Q_2" are replaced, while ":R", ":S", ":T" and the colons in [c:d] and "e:f" stay,
  // so the count is 2.
  EXPECT_EQ(count, 2);
  EXPECT_EQ(OdbcParameterMarkers("Select 1", &count), "Select 1");
  // The count is reset to 0 when nothing is replaced, not left at the previous value.
  EXPECT_EQ(count, 0);
  EXPECT_EQ(OdbcParameterMarkers("a = :P", nullptr), "a = ?");
  EXPECT_THROW(OdbcParameterMarkers("a = ':P", &count), Exception);
}

// The translated statements run on a real SQLite database and give the answers
// the T-SQL gives on the server.
class TranslatedOnSqlite : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fresh in-memory database for each test, so row ids start again at 1.
    ASSERT_EQ(sqlite3_open(":memory:", &db_), SQLITE_OK);
    // Stands in for the engine's function: the rowid of the last insert.
    ASSERT_EQ(sqlite3_create_function(
                  db_, "korva_identity", 0, SQLITE_UTF8, nullptr,
                  [](sqlite3_context* ctx, int, sqlite3_value**) {
                    // Takes the rowid of the last insert on the connection of the calling
                    // statement.
                    sqlite3_result_int64(ctx,
                                         sqlite3_last_insert_rowid(sqlite3_context_db_handle(ctx)));
                  },
                  nullptr, nullptr),
              SQLITE_OK);
    // Even the CREATE TABLE statements go through Translated, which leaves them unchanged.
    Run("CREATE TABLE TJReCheckItemRecords (ID INTEGER PRIMARY KEY AUTOINCREMENT, ProcessName "
        "TEXT, CheckItemNames TEXT, reCheckItemcodes TEXT, PRI INTEGER)");
    Run("CREATE TABLE TJCheckResultsDesc (BarID TEXT, ItemCode TEXT, TestID INTEGER, CriterionID "
        "INTEGER)");
    Run("CREATE TABLE TJItem (ItemID INTEGER, ItemCode TEXT, ItemName TEXT, ItemType INTEGER, "
        "ItemsString TEXT)");
    Run("CREATE TABLE TJSamples (BarID TEXT, SampleID TEXT, SampleTypeID INTEGER, TestID INTEGER, "
        "InPutTime TEXT)");
  }
  void TearDown() override { sqlite3_close(db_); }

  // Translates and runs `tsql`; the rows as text, NULL as "NULL".
  std::vector<std::vector<std::string>> Run(std::string_view tsql) {
    const std::string sql = Translated(tsql);
    std::vector<std::vector<std::string>> rows;
    sqlite3_stmt* st = nullptr;
    // sqlite3_prepare_v2 compiles only the first statement, and the tail is ignored, so each call
    // runs a single statement.
    if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) {
      ADD_FAILURE() << sqlite3_errmsg(db_) << " in " << sql;
      return rows;
    }
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
      auto& row = rows.emplace_back();
      for (int c = 0; c < sqlite3_column_count(st); ++c) {
        const unsigned char* v = sqlite3_column_text(st, c);
        // sqlite3_column_text returns a null pointer for SQL NULL, which is shown as "NULL".
        row.emplace_back(v ? reinterpret_cast<const char*>(v) : "NULL");
      }
    }
    // An error met during stepping is reported as well, not only one from prepare.
    if (rc != SQLITE_DONE) ADD_FAILURE() << sqlite3_errmsg(db_) << " in " << sql;
    sqlite3_finalize(st);
    return rows;
  }

  using Rows = std::vector<std::vector<std::string>>;
  sqlite3* db_ = nullptr;
};

// The rules get ids 1, 2 and 3. '000123' is in rules 1 (PRI 2) and 2 (PRI 1), and ascending PRI
// with Top 1 picks rule 2; after it is deleted, rule 1. '000200' is in rules 1 (PRI 2) and 3 (PRI
// 0), giving 'c'.
TEST_F(TranslatedOnSqlite, RulesByPriorityAndIdentity) {
  Run("Insert Into TJReCheckItemRecords ( ProcessName, CheckItemNames, reCheckItemcodes, PRI) "
      "Values ('Top 1 + Insert x(', '000301;', '000123;000200;', 2)");
  EXPECT_EQ(Run("SELECT @@IDENTITY AS IdentityID"), (Rows{{"1"}}));
  Run("Insert Into TJReCheckItemRecords ( ProcessName, CheckItemNames, reCheckItemcodes, PRI) "
      "Values ('O''Brien', '000302;', '000999;000123;', 1)");
  EXPECT_EQ(Run("SELECT @@IDENTITY AS IdentityID"), (Rows{{"2"}}));
  Run("Insert Into TJReCheckItemRecords ( ProcessName, CheckItemNames, reCheckItemcodes, PRI) "
      "Values ('c', '000303;', '000200;', 0)");

  const char* find =
      "Select Top 1 ID, ProcessName from TJReCheckItemRecords Where CharIndex('000123', "
      "reCheckItemCodes) > 0  Order by PRI";
  EXPECT_EQ(Run(find), (Rows{{"2", "O'Brien"}}));
  EXPECT_EQ(Run("Select Top 1 ProcessName from TJReCheckItemRecords Where CharIndex('000200', "
                "reCheckItemCodes) > 0  Order by PRI"),
            (Rows{{"c"}}));
  EXPECT_EQ(Run("Select Count(*) from TJReCheckItemRecords Where CharIndex('000777', "
                "reCheckItemCodes) > 0 "),
            (Rows{{"0"}}));
  Run("Delete TJReCheckItemRecords Where  ID = 2");
  EXPECT_EQ(Run(find), (Rows{{"1", "Top 1 + Insert x("}}));
}

// The delete removes the two rows for item 000123 and leaves only the 000124 row.
TEST_F(TranslatedOnSqlite, DescriptionsWithoutIntoAndFrom) {
  Run("Insert TJCheckResultsDesc(BarID, ItemCode, TestID, CriterionID) Values('2301050001', "
      "'000123', 1, 4)");
  Run("Insert TJCheckResultsDesc(BarID, ItemCode, TestID, CriterionID) Values('2301050001', "
      "'000123', 1, 5)");
  Run("Insert TJCheckResultsDesc(BarID, ItemCode, TestID, CriterionID) Values('2301050001', "
      "'000124', 1, 4)");
  Run("Delete TJCheckResultsDesc where BarID = '2301050001' and ItemCode = '000123' and TestID = "
      "1");
  EXPECT_EQ(Run("Select ItemCode, CriterionID from TJCheckResultsDesc"), (Rows{{"000124", "4"}}));
}

// MAX(ItemID) is 12, so the next number is 13. MAX(ItemCode) is the text '000200', and SQLite adds
// 1 to it as the number 200, giving "201". Like '%' || code || '%' finds the two codes listed in
// '000101;000102;'.
TEST_F(TranslatedOnSqlite, CatalogueNumbersAndMembers) {
  Run("Insert Into TJItem (ItemID, ItemCode, ItemName, ItemType, ItemsString) Values (7, '000101', "
      "'血常规', 0, '')");
  Run("Insert Into TJItem (ItemID, ItemCode, ItemName, ItemType, ItemsString) Values (8, '000102', "
      "'尿常规', 0, '')");
  Run("Insert Into TJItem (ItemID, ItemCode, ItemName, ItemType, ItemsString) Values (9, '000103', "
      "'肝功能', 0, '')");
  Run("Insert Into TJItem (ItemID, ItemCode, ItemName, ItemType, ItemsString) Values (12, "
      "'000200', '化验组合', 1, '000101;000102;')");

  EXPECT_EQ(Run("SELECT CASE WHEN MAX(ItemID) IS NULL THEN 1 ELSE MAX(Cast(ItemID As Int)) + 1 END "
                "FROM TJItem"),
            (Rows{{"13"}}));
  // the text column is converted for the addition, as on the server
  EXPECT_EQ(Run("SELECT CASE WHEN MAX(ItemCode) IS NULL THEN 1 ELSE MAX(ItemCode) + 1 END FROM "
                "TJItem"),
            (Rows{{"201"}}));
  // with '+' left alone SQLite would add the texts as numbers and find nothing
  EXPECT_EQ(
      Run("Select B.ItemCode from TJItem B Where B.ItemType = 0 and  (select ItemsString from "
          "TJItem where ItemCode = '000200') Like '%' + B.ItemCode + '%' Order By "
          "B.ItemCode"),
      (Rows{{"000101"}, {"000102"}}));
  Rows joined =
      Run(" select a.ItemCode from TJItem a INNER JOIN TJItem b on   b.ItemsString like "
          "'%%' + a.ItemCode + '%%' and b.ItemType = 1 ");
  // The join has no ORDER BY, so the rows are sorted before they are compared.
  std::sort(joined.begin(), joined.end());
  EXPECT_EQ(joined, (Rows{{"000101"}, {"000102"}}));
  EXPECT_EQ(Run("Select ItemName + ' (' + ItemCode + ')' from TJItem Where ItemID = 9"),
            (Rows{{"肝功能 (000103)"}}));
}

// The table's column is InPutTime and the query says InputTime; SQLite matches names regardless of
// case.
TEST_F(TranslatedOnSqlite, LatestSample) {
  Run("Insert Into TJSamples (BarID, SampleID, SampleTypeID, TestID, InPutTime) Values('B1', "
      "'X0001', 2, 0, '2024-01-05 08:00:00')");
  Run("Insert Into TJSamples (BarID, SampleID, SampleTypeID, TestID, InPutTime) Values('B1', "
      "'X0007', 2, 0, '2024-01-05 09:30:00')");
  Run("Insert Into TJSamples (BarID, SampleID, SampleTypeID, TestID, InPutTime) Values('B1', "
      "'X0003', 2, 0, '2024-01-05 09:00:00')");
  // Top 1 by descending time picks 09:30, sample X0007.
  EXPECT_EQ(Run("Select Top 1 * from TJSamples Where SampleTypeID = 2 and TestID = 0 and BarID = "
                "'B1' Order by InputTime Desc"),
            (Rows{{"B1", "X0007", "2", "0", "2024-01-05 09:30:00"}}));
  // LIMIT goes inside the parentheses, so the subquery returns the earliest sample, X0001 at
  // 08:00, and the outer select finds that one row.
  EXPECT_EQ(Run("Select SampleID from TJSamples Where SampleID = (Select Top 1 SampleID from "
                "TJSamples Order by InputTime) or SampleID = 'none'"),
            (Rows{{"X0001"}}));
}

}  // namespace
}  // namespace korva
