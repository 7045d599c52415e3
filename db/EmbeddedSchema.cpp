#include "db/EmbeddedSchema.h"

#include <sqlite3.h>

#include <filesystem>
#include <system_error>

#include "common/Exceptions.h"

namespace korva {

namespace schema_detail {
// Defined in the source that the build generates from schema/embedded.sql.
extern const unsigned char kEmbeddedSchemaSql[];
}  // namespace schema_detail

const char* EmbeddedSchemaSql() {
  return reinterpret_cast<const char*>(schema_detail::kEmbeddedSchemaSql);
}

namespace {

namespace fs = std::filesystem;

[[noreturn]] void Fail(const std::string& path, const std::string& cause) {
  throw EDBException("Cannot create the embedded database '" + path + "': " + cause);
}

// Closes the handle on every way out.
class Database {
 public:
  ~Database() {
    if (db_) sqlite3_close(db_);
  }
  sqlite3*& Handle() { return db_; }
  void Close() {
    if (db_) sqlite3_close(db_);
    db_ = nullptr;
  }

 private:
  sqlite3* db_ = nullptr;
};

std::string LastError(sqlite3* db) {
  return db ? sqlite3_errmsg(db) : "out of memory";
}

// Runs `sql`; on failure returns false and sets `error` to sqlite's message.
bool Exec(sqlite3* db, const char* sql, std::string& error) {
  char* message = nullptr;
  if (sqlite3_exec(db, sql, nullptr, nullptr, &message) == SQLITE_OK) return true;
  error = message ? message : LastError(db);
  sqlite3_free(message);
  return false;
}

// Reads the journal mode the database reports after the switch.
int KeepFirstColumn(void* out, int columns, char** values, char**) {
  if (columns > 0 && values[0]) *static_cast<std::string*>(out) = values[0];
  return 0;
}

// Puts the path back the way it was found: a file we created goes, a file that was
// there (and empty) is emptied again. WAL side files go in both cases.
void Undo(const fs::path& file, bool existed) {
  std::error_code ignored;
  if (existed) {
    fs::resize_file(file, 0, ignored);
  } else {
    fs::remove(file, ignored);
  }
  fs::remove(fs::path(file.string() + "-wal"), ignored);
  fs::remove(fs::path(file.string() + "-shm"), ignored);
  fs::remove(fs::path(file.string() + "-journal"), ignored);
}

}  // namespace

void CreateEmbeddedDatabase(const std::string& path) {
  if (path.empty()) Fail(path, "no file name given");
  const fs::path file(path);

  std::error_code ec;
  const fs::file_status status = fs::status(file, ec);
  const bool existed = fs::exists(status);
  if (existed) {
    if (fs::is_directory(status)) Fail(path, "the path names a folder");
    const auto size = fs::file_size(file, ec);
    if (ec) Fail(path, ec.message());
    if (size > 0) Fail(path, "the file already exists and is not empty");
  } else {
    const fs::path parent = file.parent_path();
    if (!parent.empty()) {
      fs::create_directories(parent, ec);
      if (ec) Fail(path, "cannot create the folder '" + parent.string() + "': " + ec.message());
    }
  }

  Database db;
  if (sqlite3_open_v2(path.c_str(), &db.Handle(), SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                      nullptr) != SQLITE_OK) {
    const std::string cause = LastError(db.Handle());
    db.Close();
    Undo(file, existed);
    Fail(path, cause);
  }

  std::string error;
  std::string journalMode;
  char* message = nullptr;
  // The journal mode cannot change inside a transaction, so it is set first.
  if (sqlite3_exec(db.Handle(), "PRAGMA journal_mode=WAL", KeepFirstColumn, &journalMode,
                   &message) != SQLITE_OK) {
    error = message ? message : LastError(db.Handle());
  } else if (journalMode != "wal") {
    error = "the journal cannot be switched to WAL (mode is '" + journalMode + "')";
  }
  sqlite3_free(message);

  if (error.empty() && Exec(db.Handle(), "BEGIN IMMEDIATE", error)) {
    if (!Exec(db.Handle(), EmbeddedSchemaSql(), error) ||
        !Exec(db.Handle(), "COMMIT", error)) {
      std::string ignored;
      Exec(db.Handle(), "ROLLBACK", ignored);
    }
  }

  if (!error.empty()) {
    db.Close();
    Undo(file, existed);
    Fail(path, error);
  }
}

}  // namespace korva
