// The embedded engine: one SQLite database file, opened read-write (a missing file
// is an error, never silently created empty). WAL journal, foreign keys on, a busy
// timeout and a statement time limit equal to the command timeout. A database still
// locked when the busy timeout runs out raises EDatabaseBusy. Statements are
// translated from T-SQL first; "exec" runs a procedure body kept in TJProcedures.
#pragma once

#include <sqlite3.h>

#include <chrono>
#include <string>
#include <unordered_map>
#include <vector>

#include "db/SqlEngine.h"
#include "db/TsqlTranslator.h"

namespace korva {

// The string literals of a single SELECT, INSERT, UPDATE or DELETE replaced by ?1..?n
// in `tpl`, their values (quotes undoubled) in `values`; literals in the select list
// of a SELECT name their columns and are kept. False, with nothing to use,
// for any other statement, several statements, or one with parameters of its own.
bool ParameterizeLiterals(std::string_view sql, std::string& tpl, std::vector<std::string>& values);

class SqliteEngine : public ISqlEngine {
 public:
  explicit SqliteEngine(std::string path);
  ~SqliteEngine() override;
  SqliteEngine(const SqliteEngine&) = delete;
  SqliteEngine& operator=(const SqliteEngine&) = delete;

  void Connect() override;
  void Disconnect() override;
  bool Connected() const override { return db_ != nullptr; }
  void Execute(std::string_view sql, std::span<const TBytes> blobs) override;
  void Open(std::string_view sql, std::span<const TBytes> blobs, TDataSet& into) override;
  // BEGIN IMMEDIATE: the write lock now.
  void BeginTrans() override;
  // BEGIN DEFERRED: a snapshot for reading; under WAL writers go on beside it.
  void BeginReadTrans() override;
  void CommitTrans() override;
  void RollbackTrans() override;
  bool InTransaction() const override;
  void SetCommandTimeout(int seconds) override;

  const std::string& Path() const { return path_; }
  sqlite3* Handle() const { return db_; }

 private:
  void Run(std::string_view tsql, std::span<const TBytes> blobs, TDataSet* into);
  // `literals` are bound to ?1.. as text (statements made by ParameterizeLiterals).
  void RunText(std::string_view sql, std::span<const TBytes> blobs, TDataSet* into,
               std::span<const std::string> literals);
  std::string ProcedureBody(const std::string& name);
  void Plain(const char* sql);
  [[noreturn]] void Fail(std::string_view context) const;
  void FinalizeCache();

  static void IdentityFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv);
  static void UpdateHook(void* self, int op, const char* database, const char* table,
                         sqlite3_int64 rowid);
  static int ProgressHandler(void* self);

  std::string path_;
  sqlite3* db_ = nullptr;
  int timeoutSeconds_ = kCommandTimeoutSeconds;
  std::chrono::steady_clock::time_point deadline_{};
  std::unordered_map<std::string, sqlite3_stmt*> cache_;  // single statements, prepared
  TTranslationCache translations_;
  std::unordered_map<sqlite3_stmt*, size_t> lastRows_;  // rows a cached one gave last
  std::string lastInsertTable_;
  sqlite3_int64 lastInsertRowid_ = 0;
};

}  // namespace korva
