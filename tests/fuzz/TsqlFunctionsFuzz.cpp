// libFuzzer target for the T-SQL function layer: the input is a statement as the
// staff write one; it is translated for the embedded engine (with '+' and the T-SQL
// functions going to db/TsqlFunctions) and run on a small in-memory database of
// examinees. Besides memory errors and undefined behaviour (the sanitizers) it checks
// that nothing but korva::Exception leaves the translator and that every function
// failure reaches SQLite as a statement error (a C++ exception escaping a function
// would abort). Only reading statements run, under a step and size limit.
#include <sqlite3.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <string_view>

#include "common/Exceptions.h"
#include "db/TsqlFunctions.h"
#include "db/TsqlTranslator.h"

namespace {

[[noreturn]] void Broken(const char* what, std::string_view detail = {}) {
  std::fprintf(stderr, "invariant broken: %s\n%.*s\n", what, static_cast<int>(detail.size()),
               detail.data());
  std::abort();
}

int steps = 0;

int Progress(void*) { return ++steps > 2000 ? 1 : 0; }

// Reading only: no writes, pragmas, attachments or schema changes from fuzz input.
int ReadOnly(void*, int action, const char*, const char*, const char*, const char*) {
  switch (action) {
    case SQLITE_SELECT:
    case SQLITE_READ:
    case SQLITE_FUNCTION:
    case SQLITE_RECURSIVE:
      return SQLITE_OK;
    default:
      return SQLITE_DENY;
  }
}

sqlite3* Database() {
  static sqlite3* db = [] {
    sqlite3* d = nullptr;
    if (sqlite3_open(":memory:", &d) != SQLITE_OK) Broken("cannot open a memory database");
    korva::RegisterTsqlFunctions(d);
    const char* schema =
        "CREATE TABLE TJPersonRecs (BarID varchar(30) COLLATE NOCASE PRIMARY KEY, Name "
        "varchar(50) COLLATE NOCASE, Sex varchar(10) COLLATE NOCASE, TestID int, RegDate "
        "datetime, Amount float, Photo blob);"
        "INSERT INTO TJPersonRecs VALUES ('2301050001', '徐永刚', '男', 0, '2024-01-05', 12.5, "
        "x'00ff'), ('2301050002', 'Anna', '女', 1, '2024-02-29 10:11:12.345', NULL, NULL), "
        "('X', '', '', NULL, 'not a date', -1e300, x'');";
    if (sqlite3_exec(d, schema, nullptr, nullptr, nullptr) != SQLITE_OK)
      Broken("cannot make the schema", sqlite3_errmsg(d));
    sqlite3_limit(d, SQLITE_LIMIT_LENGTH, 1 << 20);
    sqlite3_progress_handler(d, 100, &Progress, nullptr);
    sqlite3_set_authorizer(d, &ReadOnly, nullptr);
    return d;
  }();
  return db;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 4096) return 0;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::string sql;
  try {
    sql = korva::TranslateForSqlite(text, korva::SqliteTarget::WithTsqlFunctions).sql;
  } catch (const korva::Exception&) {
    return 0;  // refusing bad text is allowed
  } catch (const std::exception& e) {
    Broken("the translator threw a foreign exception", e.what());
  }
  sqlite3* db = Database();
  const char* p = sql.c_str();
  const char* end = p + sql.size();
  while (p < end) {
    sqlite3_stmt* st = nullptr;
    const char* tail = nullptr;
    if (sqlite3_prepare_v2(db, p, static_cast<int>(end - p), &st, &tail) != SQLITE_OK) break;
    steps = 0;
    if (st) {
      for (int rows = 0; rows < 200 && sqlite3_step(st) == SQLITE_ROW; ++rows)
        for (int c = 0; c < sqlite3_column_count(st); ++c) sqlite3_column_text(st, c);
      sqlite3_finalize(st);
    }
    if (!tail || tail <= p) break;
    p = tail;
  }
  return 0;
}
