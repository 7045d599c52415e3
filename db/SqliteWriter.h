// Bulk writing with the sqlite3 API directly, for the tools that fill a database
// (the demo database, the benchmark generator): checked calls, plain statements and
// one prepared insert reused row after row. Failures raise std::runtime_error with
// sqlite's message.
#pragma once

#include <sqlite3.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace korva::sqlitewriter {

inline void Check(sqlite3* db, int rc, const std::string& what) {
  if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW)
    throw std::runtime_error(what + ": " + sqlite3_errmsg(db));
}

inline void Exec(sqlite3* db, const std::string& sql) {
  char* error = nullptr;
  if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
    const std::string message = error ? error : "sqlite3_exec failed";
    sqlite3_free(error);
    throw std::runtime_error(message + " [" + sql.substr(0, 80) + "]");
  }
}

// One prepared insert: values bound in column order, then Run.
class TInsert {
 public:
  TInsert(sqlite3* db, const std::string& sql) : db_(db) {
    Check(db, sqlite3_prepare_v2(db, sql.c_str(), -1, &st_, nullptr), sql);
  }
  ~TInsert() { sqlite3_finalize(st_); }
  TInsert(const TInsert&) = delete;
  TInsert& operator=(const TInsert&) = delete;

  TInsert& Text(const std::string& v) {
    sqlite3_bind_text(st_, ++col_, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
    return *this;
  }
  TInsert& Null() {
    sqlite3_bind_null(st_, ++col_);
    return *this;
  }
  TInsert& Int(long long v) {
    sqlite3_bind_int64(st_, ++col_, v);
    return *this;
  }
  TInsert& Real(double v) {
    sqlite3_bind_double(st_, ++col_, v);
    return *this;
  }
  TInsert& Blob(const std::vector<unsigned char>& v) {
    sqlite3_bind_blob(st_, ++col_, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
    return *this;
  }
  void Run() {
    Check(db_, sqlite3_step(st_), sqlite3_sql(st_));
    sqlite3_reset(st_);
    sqlite3_clear_bindings(st_);
    col_ = 0;
  }

 private:
  sqlite3* db_;
  sqlite3_stmt* st_ = nullptr;
  int col_ = 0;
};

}  // namespace korva::sqlitewriter
