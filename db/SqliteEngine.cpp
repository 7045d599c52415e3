/*
 * Runs the library's T-SQL against one SQLite file. Run translates each statement and replaces a
 * procedure call with the body stored for it. When there are no blobs, it turns string literals
 * into numbered parameters, so RunText can reuse one cached prepared statement for texts that
 * differ only in values. RunText then finds or prepares each statement in the text, binds either
 * the literals or the blobs, and steps it into a TDataSet. Connect installs a SQL function and two
 * callbacks that share the engine's fields: the update hook records the last insert for
 * korva_identity, and the progress handler interrupts a statement once deadline_, set at the start
 * of each call, has passed.
 */
#include "db/SqliteEngine.h"

#include <cctype>

#include "common/Exceptions.h"
#include "common/Format.h"
#include "common/Strings.h"
#include "db/TsqlTranslator.h"

namespace korva {
namespace {

// When the cache is full, FinalizeCache drops every entry at once rather than evicting a single
// one.
constexpr size_t kCacheLimit = 64;

// Any byte at or below 32 (space and control characters) counts as blank; this tells whether more
// statements follow in a text.
bool OnlyBlanks(const char* b, const char* e) {
  for (; b < e; ++b)
    if (static_cast<unsigned char>(*b) > 32) return false;
  return true;
}

// Resets a prepared statement on every way out, so a cached one is reusable.
struct StatementUse {
  sqlite3_stmt* st;
  // True for a statement prepared only for this run, which is finalized; a cached statement is
  // only reset, with its bindings cleared, so the next use starts clean.
  bool owned;
  ~StatementUse() {
    if (owned) {
      sqlite3_finalize(st);
    } else {
      sqlite3_reset(st);
      sqlite3_clear_bindings(st);
    }
  }
};

// OR-ing 0x20 lowers ASCII letters, so `word` must be given in lowercase. The match must also end
// at a non-word character or at the end of the text: "selection" does not match "select".
bool StartsWithWord(std::string_view text, std::string_view word) {
  if (text.size() < word.size()) return false;
  for (size_t i = 0; i < word.size(); ++i)
    if ((text[i] | 0x20) != word[i]) return false;
  return text.size() == word.size() || !(std::isalnum(static_cast<unsigned char>(text[word.size()])) ||
                                         text[word.size()] == '_');
}

// A position past the end is not a word character. When the caller passes i - 1 with i = 0, the
// value wraps to the largest size_t and lands here. Bytes of 0x80 and above count as word
// characters, so letters of UTF-8 identifiers join a word.
bool IsWordChar(std::string_view text, size_t at) {
  if (at >= text.size()) return false;
  const auto c = static_cast<unsigned char>(text[at]);
  return std::isalnum(c) || c == '_' || c >= 0x80;
}

}  // namespace

// The library writes every value into its statements as a literal, so nearly every
// statement text is new. Replacing the string literals of a single data statement
// by numbered parameters lets one prepared statement serve them all. Anything
// unusual (parameter markers, several statements, blob literals, other statement
// kinds) is left as it is.
bool ParameterizeLiterals(std::string_view sql, std::string& tpl, std::vector<std::string>& values) {
  size_t i = 0;
  const size_t n = sql.size();
  while (i < n && static_cast<unsigned char>(sql[i]) <= 32) ++i;
  const std::string_view head = sql.substr(i);
  // A leading comment, WITH or any other statement kind returns false, and the statement runs as
  // written.
  if (!StartsWithWord(head, "select") && !StartsWithWord(head, "insert") &&
      !StartsWithWord(head, "update") && !StartsWithWord(head, "delete"))
    return false;
  // The outputs are cleared only once the statement kind qualifies; a later false return leaves
  // them partly filled, and Run then uses the original text.
  tpl.clear();
  values.clear();
  tpl.reserve(n);
  // A literal in the select list names its own result column ("SELECT 'x'" has a
  // column 'x'): those stay, up to the FROM of the outer select.
  bool inSelectList = StartsWithWord(head, "select");
  // Depth counts parentheses, so a FROM inside a subquery in the select list does not end the
  // select list.
  int depth = 0;
  size_t copied = 0;  // sql[copied, i) is still to be appended to tpl
  while (i < n) {
    const char c = sql[i];
    if (c == '\'') {
      // A quote right after x/X or n/N gives up on the whole statement rather than splitting that
      // literal off.
      if (i > 0 && (sql[i - 1] == 'x' || sql[i - 1] == 'X' || sql[i - 1] == 'n' || sql[i - 1] == 'N'))
        return false;  // a blob or national literal
      std::string value;
      size_t j = i + 1;
      // Doubled quotes are undoubled into the value: 'it''s' yields it's.
      for (;; ++j) {
        if (j >= n) return false;  // unterminated: let the engine report it
        if (sql[j] == '\'') {
          if (j + 1 < n && sql[j + 1] == '\'') {
            value += '\'';
            ++j;
            continue;
          }
          break;
        }
        value += sql[j];
      }
      // A select-list literal is stepped over but not copied yet; `copied` stays behind it, so the
      // next append carries it into tpl unchanged.
      if (inSelectList) {
        i = j + 1;
        continue;
      }
      // Example: "SELECT a FROM t WHERE b = 'x' AND c = 'y'" gives tpl "SELECT a FROM t WHERE b =
      // ?1 AND c = ?2" and values {"x", "y"}.
      tpl.append(sql, copied, i - copied);
      tpl += '?';
      tpl += std::to_string(values.size() + 1);
      values.push_back(std::move(value));
      i = j + 1;
      copied = i;
    } else if (c == '"' || c == '[' || c == '`') {
      const char close = c == '[' ? ']' : c;
      size_t j = sql.find(close, i + 1);
      if (j == std::string_view::npos) return false;
      i = j + 1;
    } else if (c == '-' && i + 1 < n && sql[i + 1] == '-') {
      size_t j = sql.find('\n', i);
      i = j == std::string_view::npos ? n : j;
    } else if (c == '/' && i + 1 < n && sql[i + 1] == '*') {
      size_t j = sql.find("*/", i + 2);
      if (j == std::string_view::npos) return false;
      i = j + 2;
    } else if (c == '?' || c == ':' || c == '@' || c == '$') {
      return false;  // the statement has parameters of its own
    } else if (c == ';') {
      for (size_t j = i + 1; j < n; ++j)
        if (static_cast<unsigned char>(sql[j]) > 32) return false;  // several statements
      tpl.append(sql, copied, i - copied);
      copied = n;
      break;
    } else {
      if (c == '(') ++depth;
      if (c == ')') --depth;
      // A FROM at depth 0 that does not continue a longer word ends the select list, so literals
      // after it become parameters.
      if (inSelectList && depth == 0 && (c == 'f' || c == 'F') && !IsWordChar(sql, i - 1) &&
          StartsWithWord(sql.substr(i), "from"))
        inSelectList = false;
      ++i;
    }
  }
  // A statement without literals returns false and runs under its own text, which is then its
  // cache key.
  if (values.empty()) return false;
  if (copied < n) tpl.append(sql, copied, n - copied);
  return true;
}

SqliteEngine::SqliteEngine(std::string path) : path_(std::move(path)) {}

// Disconnect finalizes the cached statements before closing the handle.
SqliteEngine::~SqliteEngine() { Disconnect(); }

namespace {

// Another connection held the lock past the busy timeout.
bool IsBusy(int rc) { return (rc & 0xff) == SQLITE_BUSY || (rc & 0xff) == SQLITE_LOCKED; }

[[noreturn]] void Raise(int rc, const std::string& message) {
  // IsBusy masks an extended code down to its primary code, so every BUSY or LOCKED variant raises
  // EDatabaseBusy.
  if (IsBusy(rc)) throw EDatabaseBusy(BusyMessage(message));
  throw EDatabaseError(message);
}

}  // namespace

// Takes the connection's last extended error code. An interrupt, which the progress handler causes
// when the deadline passes, is reported as a query timeout. The context, usually the statement
// text, is appended on a new line.
void SqliteEngine::Fail(std::string_view context) const {
  const int rc = db_ ? sqlite3_extended_errcode(db_) : SQLITE_ERROR;
  std::string message = !db_                       ? std::string("no database")
                        : rc == SQLITE_INTERRUPT ? std::string("Query timeout expired")
                                                 : std::string(sqlite3_errmsg(db_));
  if (!context.empty()) message += "\r\n" + std::string(context);
  Raise(rc, message);
}

void SqliteEngine::Plain(const char* sql) {
  // The deadline restarts here, so the progress handler measures this statement alone.
  deadline_ = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds_);
  char* error = nullptr;
  const int rc = sqlite3_exec(db_, sql, nullptr, nullptr, &error);
  if (rc != SQLITE_OK) {
    std::string message = error ? error : sqlite3_errmsg(db_);
    sqlite3_free(error);
    Raise(rc, message);
  }
}

void SqliteEngine::Connect() {
  Disconnect();
  sqlite3* db = nullptr;
  // READWRITE without CREATE makes a missing file an error. NOMUTEX drops SQLite's own
  // serialization, so one engine must be used by one thread at a time.
  int rc = sqlite3_open_v2(path_.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX,
                           nullptr);
  if (rc != SQLITE_OK) {
    // A failed open can still hand back a handle; its message is taken before it is closed.
    std::string message = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    sqlite3_close(db);
    throw EDatabaseError("Cannot open the embedded database '" + path_ + "': " + message);
  }
  db_ = db;
  try {
    // The command timeout is in seconds and SQLite wants milliseconds: the default 60 gives 60000.
    sqlite3_busy_timeout(db_, timeoutSeconds_ * 1000);
    // Extended result codes let Fail report, and IsBusy classify, the precise error.
    sqlite3_extended_result_codes(db_, 1);
    Plain("PRAGMA journal_mode=WAL");
    Plain("PRAGMA foreign_keys=ON");
    // `this` is the function's user data, so the static IdentityFunction can reach this engine's
    // last-insert fields.
    if (sqlite3_create_function(db_, "korva_identity", 0, SQLITE_UTF8, this, &IdentityFunction,
                                nullptr, nullptr) != SQLITE_OK)
      Fail("korva_identity");
    sqlite3_update_hook(db_, &UpdateHook, this);
    // Every 10000 virtual machine steps the deadline is checked; a nonzero return interrupts the
    // statement with SQLITE_INTERRUPT.
    sqlite3_progress_handler(db_, 10000, &ProgressHandler, this);
  } catch (...) {
    Disconnect();
    throw;
  }
}

void SqliteEngine::FinalizeCache() {
  for (auto& [sql, st] : cache_) sqlite3_finalize(st);
  cache_.clear();
  // lastRows_ is keyed by statement pointers that were just finalized, and a new prepare may reuse
  // those addresses.
  lastRows_.clear();
}

void SqliteEngine::Disconnect() {
  if (!db_) return;
  FinalizeCache();
  sqlite3_close_v2(db_);
  db_ = nullptr;
  // Clearing the table name makes korva_identity return NULL on a new connection until that
  // connection inserts something.
  lastInsertTable_.clear();
}

// The timeout is stored for later deadlines; the busy timeout is applied now only if connected,
// otherwise Connect applies it.
void SqliteEngine::SetCommandTimeout(int seconds) {
  timeoutSeconds_ = seconds;
  if (db_) sqlite3_busy_timeout(db_, seconds * 1000);
}

void SqliteEngine::Execute(std::string_view sql, std::span<const TBytes> blobs) {
  Run(sql, blobs, nullptr);
}

void SqliteEngine::Open(std::string_view sql, std::span<const TBytes> blobs, TDataSet& into) {
  into.Close();
  // Opening with no columns first means that a statement without a result set still leaves `into`
  // open and empty.
  into.Open({});
  Run(sql, blobs, &into);
}

void SqliteEngine::Run(std::string_view tsql, std::span<const TBytes> blobs, TDataSet* into) {
  if (!db_) throw EDatabaseError("The connection is not open");
  // A literal is bound with its full length once it becomes a parameter, so a NUL
  // would be stored silently; the statement text itself would end at it.
  if (tsql.find('\0') != std::string_view::npos)
    throw EDatabaseError("SQL statement contains a NUL character");
  // One deadline covers the whole call, including the procedure lookup.
  deadline_ = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds_);
  TsqlTranslation t = translations_.Translate(tsql);
  const std::string sql =
      t.isProcedureCall ? BindProcedureArgs(ProcedureBody(t.procedure), t.args) : std::move(t.sql);
  std::string tpl;
  std::vector<std::string> literals;
  // RunText binds either literals or blobs, never both, so a statement with blobs keeps its text
  // as it is.
  if (blobs.empty() && ParameterizeLiterals(sql, tpl, literals))
    RunText(tpl, {}, into, literals);
  else
    RunText(sql, blobs, into, {});
}

std::string SqliteEngine::ProcedureBody(const std::string& name) {
  TDataSet body;
  // The lookup goes straight to RunText, without translation; COLLATE NOCASE matches the procedure
  // name regardless of case.
  std::string lookup = "SELECT ProcBody FROM TJProcedures WHERE ProcName = " + QuotedSql(name) +
                       " COLLATE NOCASE";
  RunText(lookup, {}, &body, {});
  if (body.IsEmpty()) throw EDatabaseError("Could not find stored procedure '" + name + "'.");
  return body.Fields(0).AsString();
}

void SqliteEngine::RunText(std::string_view sql, std::span<const TBytes> blobs, TDataSet* into,
                           std::span<const std::string> literals) {
  const char* p = sql.data();
  const char* end = p + sql.size();
  size_t nextBlob = 0;
  while (p < end && !OnlyBlanks(p, end)) {
    sqlite3_stmt* st = nullptr;
    const char* tail = end;
    bool cached = false;
    // The key is all of the remaining text. Entries are added only for a statement with nothing
    // but blanks after it, so a hit means the rest of the text is one cached statement.
    auto hit = cache_.find(std::string(p, end));
    if (hit != cache_.end()) {
      st = hit->second;
      cached = true;
    } else {
      if (sqlite3_prepare_v3(db_, p, static_cast<int>(end - p), SQLITE_PREPARE_PERSISTENT, &st,
                             &tail) != SQLITE_OK)
        Fail(std::string(p, end));
      if (!st) {  // only a comment was left
        p = tail;
        continue;
      }
      // Only a statement that ends its text is cached; earlier statements of a multi-statement
      // text are finalized after use. Setting tail to end stops the loop from revisiting the
      // trailing blanks.
      if (OnlyBlanks(tail, end)) {
        if (cache_.size() >= kCacheLimit) FinalizeCache();
        cache_.emplace(std::string(p, end), st);
        cached = true;
        tail = end;
      }
    }
    StatementUse use{st, !cached};
    // SQLITE_STATIC is enough because the caller's strings outlive the step loop, and the bindings
    // are cleared when `use` goes out of scope.
    for (size_t k = 0; k < literals.size(); ++k)
      sqlite3_bind_text64(st, static_cast<int>(k + 1), literals[k].data(), literals[k].size(),
                          SQLITE_STATIC, SQLITE_UTF8);
    // Without literals, each marker takes the next blob in order, across every statement of the
    // text. Markers beyond the blobs given stay unbound, so they are NULL.
    const int params = literals.empty() ? sqlite3_bind_parameter_count(st) : 0;
    for (int k = 1; k <= params; ++k) {
      if (nextBlob < blobs.size()) {
        const TBytes& b = blobs[nextBlob++];
        // An empty blob is given a non-null pointer so that it binds as a zero-length blob rather
        // than NULL; SQLITE_TRANSIENT makes SQLite copy the bytes.
        sqlite3_bind_blob64(st, k, b.empty() ? "" : reinterpret_cast<const char*>(b.data()),
                            b.size(), SQLITE_TRANSIENT);
      }
    }
    const int columns = sqlite3_column_count(st);
    // Each statement that returns columns reopens `into`, so with several statements the rows of
    // the last such statement remain.
    const bool reading = into && columns > 0;
    if (reading) {
      std::vector<std::string> names;
      names.reserve(static_cast<size_t>(columns));
      for (int c = 0; c < columns; ++c) {
        const char* n = sqlite3_column_name(st, c);
        names.emplace_back(n ? n : "");
      }
      into->Open(std::move(names));
      // The same query usually returns about as many rows as last time.
      if (cached) {
        auto last = lastRows_.find(st);
        if (last != lastRows_.end()) into->Reserve(last->second);
      }
    }
    for (;;) {
      int rc = sqlite3_step(st);
      if (rc == SQLITE_DONE) break;
      // Any other result raises with this statement's text as context; `use` still resets or
      // finalizes the statement as the stack unwinds.
      if (rc != SQLITE_ROW) Fail(std::string(p, tail));
      // Statements that are not read are still stepped to completion, so their effects happen.
      if (!reading) continue;
      TValue* row = into->AddRow();
      for (int c = 0; c < columns; ++c) {
        TValue& v = row[c];
        // One value handle per cell: each sqlite3_column_* call repeats its checks.
        sqlite3_value* cell = sqlite3_column_value(st, c);
        switch (sqlite3_value_type(cell)) {
          case SQLITE_INTEGER:
            v.kind = TValue::Kind::Integer;
            v.integer = sqlite3_value_int64(cell);
            break;
          case SQLITE_FLOAT:
            v.kind = TValue::Kind::Float;
            v.real = sqlite3_value_double(cell);
            break;
          case SQLITE_TEXT: {
            v.kind = TValue::Kind::Text;
            const unsigned char* text = sqlite3_value_text(cell);
            v.text.assign(reinterpret_cast<const char*>(text),
                          static_cast<size_t>(sqlite3_value_bytes(cell)));
            break;
          }
          case SQLITE_BLOB: {
            v.kind = TValue::Kind::Blob;
            const void* data = sqlite3_value_blob(cell);  // null for an empty blob
            const int size = sqlite3_value_bytes(cell);
            // An empty blob stays a Blob with empty text.
            if (data && size > 0) v.text.assign(static_cast<const char*>(data), static_cast<size_t>(size));
            break;
          }
          // SQLITE_NULL arrives here and leaves the cell as AddRow made it.
          default:
            break;
        }
      }
    }
    if (reading) {
      into->First();
      // Only cached statements record a count, since only they can be found again by pointer.
      if (cached) lastRows_[st] = static_cast<size_t>(into->RecordCount());
    }
    p = tail;
  }
}

void SqliteEngine::BeginTrans() {
  if (!db_) throw EDatabaseError("The connection is not open");
  // IMMEDIATE takes the write lock now, waiting up to the busy timeout, so two
  // workstations never deadlock by upgrading read locks later.
  Plain("BEGIN IMMEDIATE");
}

void SqliteEngine::BeginReadTrans() {
  if (!db_) throw EDatabaseError("The connection is not open");
  Plain("BEGIN DEFERRED");
}

void SqliteEngine::CommitTrans() {
  if (!db_) throw EDatabaseError("The connection is not open");
  Plain("COMMIT");
}

void SqliteEngine::RollbackTrans() {
  if (!db_) throw EDatabaseError("The connection is not open");
  Plain("ROLLBACK");
}

// With autocommit off, a transaction is open; without a connection the answer is false.
bool SqliteEngine::InTransaction() const { return db_ && !sqlite3_get_autocommit(db_); }

void SqliteEngine::IdentityFunction(sqlite3_context* ctx, int, sqlite3_value**) {
  auto* self = static_cast<SqliteEngine*>(sqlite3_user_data(ctx));
  int autoinc = 0;
  // The rowid is returned only when the last insert went to a table whose rowid SQLite reports as
  // AUTOINCREMENT.
  if (!self->lastInsertTable_.empty() &&
      sqlite3_table_column_metadata(self->db_, nullptr, self->lastInsertTable_.c_str(), "rowid",
                                    nullptr, nullptr, nullptr, nullptr, &autoinc) == SQLITE_OK &&
      autoinc) {
    sqlite3_result_int64(ctx, self->lastInsertRowid_);
  } else {
    sqlite3_result_null(ctx);  // the last insert went to a table without identity
  }
}

void SqliteEngine::UpdateHook(void* selfPtr, int op, const char*, const char* table,
                              sqlite3_int64 rowid) {
  // The hook fires once per row, so after a multi-row insert the last row's table and rowid are
  // kept.
  if (op != SQLITE_INSERT) return;
  auto* self = static_cast<SqliteEngine*>(selfPtr);
  self->lastInsertTable_ = table ? table : "";
  self->lastInsertRowid_ = rowid;
}

int SqliteEngine::ProgressHandler(void* selfPtr) {
  auto* self = static_cast<SqliteEngine*>(selfPtr);
  // Steady time, unaffected by changes to the wall clock; deadline_ is set by Run and Plain.
  return std::chrono::steady_clock::now() > self->deadline_ ? 1 : 0;
}

}  // namespace korva
