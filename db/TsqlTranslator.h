// The T-SQL to SQLite translator: the library writes its SQL in the SQL Server
// dialect, and the embedded engine runs it after this unit rewrote exactly the
// T-SQL constructs the library sends (TOP, @@IDENTITY, INSERT without INTO, DELETE
// without FROM, '+' between texts, CharIndex, Cast(.. As Int), exec, SAVE TRAN and
// ROLLBACK TRAN to a savepoint, N'..' literals, IsNull). For a connection that has
// the T-SQL function layer (db/TsqlFunctions.h), '+', Cast, Convert, Left, Right and
// the date part of DateAdd, DateDiff and DatePart go to those functions instead, so
// saved conditions get SQL Server's answers. It works on
// tokens and never looks inside string literals, quoted identifiers or comments;
// all other text comes out byte for byte as it went in. Pure functions, no state.
//
// Text that cannot be tokenised (an unterminated literal, quoted identifier or
// block comment), unbalanced parentheses and the few T-SQL forms that have no
// faithful SQLite equivalent here raise korva::Exception naming the problem.
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace korva {

// One T-SQL statement as the embedded engine should run it.
struct TsqlTranslation {
  std::string sql;               // the statement for SQLite (empty for a procedure call)
  bool isProcedureCall = false;  // the statement was "exec <procedure> 'a', 'b', ..."
  std::string procedure;         // the procedure's name, as written
  // Argument values: literal text unquoted ('' undoubled), numbers as written.
  std::vector<std::string> args;
};
// What the SQLite connection running the statement offers: its own SQL only (the
// ODBC driver), or the T-SQL function layer as well (the embedded engine).
enum class SqliteTarget { Plain, WithTsqlFunctions };
TsqlTranslation TranslateForSqlite(std::string_view tsql,
                                   SqliteTarget target = SqliteTarget::Plain);
// The engines the translator writes for: SQLite (embedded and through ODBC) and
// PostgreSQL, whose schema has the T-SQL functions and '+' under the names this target
// calls (schema/postgres.sql lists them); the rest of PostgreSQL's needs lie in
// db/PgDialect.h.
enum class TsqlTarget { kSqlite, kPostgres };
TsqlTranslation TranslateTsql(std::string_view tsql, TsqlTarget target);
// Splits a text of several statements at ';' outside literals, quoted identifiers and comments;
// blank pieces are dropped.
std::vector<std::string> SplitStatements(std::string_view sql);
// Replaces ?1 .. ?n outside literals in a stored procedure body with the arguments as SQL string
// literals (quotes doubled); an index beyond args raises korva::Exception with a clear message.
std::string BindProcedureArgs(std::string_view body, const std::vector<std::string>& args);
// Replaces each ':Name' parameter marker outside literals/quoted identifiers/comments with '?' (for
// ODBC drivers); *count gets the number of markers.
std::string OdbcParameterMarkers(std::string_view sql, int* count);

// Translations remembered by the statement's shape: its text with the contents of
// every string literal set aside. The translator never looks inside literals, so
// statements that differ only in their values (a bar code, an item code) translate
// alike, and the engine tokenises each shape once instead of once per examinee.
// Answers exactly as TranslateForSqlite does: procedure calls (whose literals are
// their arguments), texts that hold the marker bytes 0x01/0x02 and texts the
// translator refuses are translated afresh. Not thread-safe: one per connection.
class TTranslationCache {
 public:
  explicit TTranslationCache(size_t limit = 256, SqliteTarget functions = SqliteTarget::Plain)
      : limit_(limit), functions_(functions) {}
  TTranslationCache(size_t limit, TsqlTarget target) : limit_(limit), target_(target) {}
  TsqlTranslation Translate(std::string_view tsql);
  size_t Size() const { return shapes_.size(); }

 private:
  size_t limit_;
  // A translation without the cache.
  TsqlTranslation Fresh(std::string_view tsql) const;

  SqliteTarget functions_ = SqliteTarget::Plain;  // for the SQLite target
  TsqlTarget target_ = TsqlTarget::kSqlite;
  std::unordered_map<std::string, std::string> shapes_;  // shape -> translated shape
};

// Notes on the functions above:
// - TranslateForSqlite also accepts several statements separated by ';' (each is
//   translated on its own); a procedure call must then be the only statement.
// - SplitStatements returns each piece without its ';' and without surrounding
//   blanks; a piece holding only blanks and comments counts as blank.
// - A '?' not followed by digits is left alone by BindProcedureArgs; ?0 is refused.
// - OdbcParameterMarkers accepts a null `count`.

}  // namespace korva
