#include "db/PgEngine.h"

#include <libpq-fe.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <exception>
#include <functional>

#include "common/Exceptions.h"
#include "common/Strings.h"
#include "db/PgDialect.h"

namespace korva {
namespace {

// SQLSTATEs of a statement that waited for another connection's lock and gave up.
constexpr std::string_view kLockNotAvailable = "55P03", kDeadlockDetected = "40P01";

// Type oids of the built-in types (pg_type.dat); every other type reads as text.
constexpr Oid kBool = 16, kBytea = 17, kInt8 = 20, kInt2 = 21, kInt4 = 23, kOid = 26, kFloat4 = 700,
              kFloat8 = 701, kNumeric = 1700, kTimestamp = 1114, kTimestampTz = 1184;

struct Result {
  PGresult* r;
  explicit Result(PGresult* result) : r(result) {}
  ~Result() { PQclear(r); }
  Result(const Result&) = delete;
  Result& operator=(const Result&) = delete;
};

bool StartsWithAscii(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && SameTextAscii(text.substr(0, prefix.size()), prefix);
}

std::string Message(PGconn* c) {
  std::string m = c ? PQerrorMessage(c) : "out of memory";
  while (!m.empty() && (m.back() == '\n' || m.back() == ' ')) m.pop_back();
  return m;
}

TValue Cell(const PGresult* r, int row, int column, Oid type) {
  if (PQgetisnull(r, row, column)) return {};
  const char* text = PQgetvalue(r, row, column);
  const size_t size = static_cast<size_t>(PQgetlength(r, row, column));
  switch (type) {
    case kBool:
      return TValue::Int(text[0] == 't' ? 1 : 0);
    case kInt2:
    case kInt4:
    case kInt8:
    case kOid: {
      std::int64_t v = 0;
      std::from_chars(text, text + size, v);
      return TValue::Int(v);
    }
    case kFloat4:
    case kFloat8:
    case kNumeric: {
      double d = 0;
      auto res = std::from_chars(text, text + size, d);
      if (res.ec == std::errc() && res.ptr == text + size && std::isfinite(d))
        return TValue::Real(d);
      return TValue::Text(std::string(text, size));
    }
    case kBytea: {
      size_t n = 0;
      unsigned char* bytes = PQunescapeBytea(reinterpret_cast<const unsigned char*>(text), &n);
      if (!bytes) throw EDatabaseError("Cannot read a binary value");
      TValue v = TValue::Blob(std::string(reinterpret_cast<const char*>(bytes), n));
      PQfreemem(bytes);
      return v;
    }
    case kTimestamp:
    case kTimestampTz: {
      // Whole seconds, as the other engines give them.
      std::string_view t(text, size);
      const size_t dot = t.find('.', 10);
      return TValue::Text(std::string(dot == std::string_view::npos ? t : t.substr(0, dot)));
    }
    default:
      return TValue::Text(std::string(text, size));
  }
}

void ReadRows(const PGresult* r, TDataSet& into) {
  const int columns = PQnfields(r);
  std::vector<std::string> names;
  std::vector<Oid> types;
  for (int c = 0; c < columns; ++c) {
    names.emplace_back(PQfname(r, c));
    types.push_back(PQftype(r, c));
  }
  into.Close();
  into.Open(std::move(names));
  const int rows = PQntuples(r);
  into.Reserve(static_cast<size_t>(rows));
  for (int i = 0; i < rows; ++i) {
    TValue* row = into.AddRow();
    for (int c = 0; c < columns; ++c) row[c] = Cell(r, i, c, types[static_cast<size_t>(c)]);
  }
  into.First();
}

// What a condition's statement was refused (the server's "permission denied for
// table x"), as the statement spells it; a write the role may not do is no read at
// all. Empty for any other failure.
std::string RefusedByCondition(const std::string& error, std::string_view tsql) {
  static constexpr std::string_view kDenied = "permission denied for ";
  if (error.find("in a read-only transaction") != std::string::npos) return "语句（只能查询）";
  const size_t at = error.find(kDenied);
  if (at == std::string::npos) return {};
  std::string_view rest = std::string_view(error).substr(at + kDenied.size());
  const size_t space = rest.find(' ');  // after "table", "view", "sequence", "function"...
  if (space == std::string_view::npos) return {};
  std::string_view name = rest.substr(space + 1);
  name = name.substr(0, name.find_first_of("\r\n"));
  const std::string lower = LowerCaseAscii(name);
  if (lower.size() >= 2 && lower.compare(0, 2, "tj") == 0) return "语句（只能查询）";
  const size_t written = LowerCaseAscii(tsql).find(lower);
  return written == std::string::npos ? std::string(name)
                                      : std::string(tsql.substr(written, name.size()));
}

// The server's words for a failed answer. `busy` when it gave up waiting for another
// workstation's lock past lock_timeout, or broke a deadlock by cancelling this
// statement: both pass once the other finishes.
std::string ErrorOf(const PGresult* r, bool& busy) {
  std::string error = PQresultErrorMessage(r);
  while (!error.empty() && (error.back() == '\n' || error.back() == ' ')) error.pop_back();
  if (error.empty()) error = PQresStatus(PQresultStatus(r));
  const char* state = PQresultErrorField(r, PG_DIAG_SQLSTATE);
  busy = state && (std::string_view(state) == kLockNotAvailable ||
                   std::string_view(state) == kDeadlockDetected);
  if (busy) {
    const char* primary = PQresultErrorField(r, PG_DIAG_MESSAGE_PRIMARY);
    if (primary) error = primary;
  }
  return error;
}

}  // namespace

bool IsPostgresSource(std::string_view dataSource) {
  const std::string s = Trim(dataSource);
  return SameTextAscii(s, "postgres") || StartsWithAscii(s, "postgres:") ||
         StartsWithAscii(s, "postgresql://");
}

TPgConnectionParams PgConnectionParams(const TConnectionSettings& settings) {
  TPgConnectionParams p;
  auto add = [&p](const char* key, std::string value) {
    p.keywords.emplace_back(key);
    p.values.push_back(std::move(value));
  };
  const std::string s = Trim(settings.dataSource);
  if (StartsWithAscii(s, "postgres://") || StartsWithAscii(s, "postgresql://")) {
    add("dbname", s);  // expanded by libpq; the settings below take precedence
  } else if (s.size() > 9) {
    std::string host = s.substr(9);
    // HOST:PORT; a socket folder may hold ':' only before the port.
    const size_t colon = host.rfind(':');
    if (colon != std::string::npos && colon + 1 < host.size() &&
        host.find_first_not_of("0123456789", colon + 1) == std::string::npos) {
      add("port", host.substr(colon + 1));
      host.resize(colon);
    }
    if (!host.empty()) add("host", host);
  }
  if (!settings.initialCatalog.empty()) add("dbname", settings.initialCatalog);
  if (!settings.userID.empty()) add("user", settings.userID);
  if (!settings.password.empty()) add("password", settings.password);
  add("connect_timeout", "15");
  add("client_encoding", "UTF8");
  add("application_name", "korva");
  return p;
}

struct PgEngine::Conn {
  PGconn* c = nullptr;
  // Selects read ahead, by the text the library gave, each with its answer.
  std::vector<std::pair<std::string, std::unique_ptr<PGresult, void (*)(PGresult*)>>> ahead;
  // Selects to read with the transaction's COMMIT, by the library's text.
  std::vector<std::string> afterCommit;
  // Selects to read in the next batch's pipeline, after its statements.
  std::vector<std::string> withNextBatch;
  // Prepared statements by their parameterized text, and the texts seen once: a
  // text is prepared the second time it comes, so one-off statements are not kept.
  std::unordered_map<std::string, std::string> prepared;
  std::unordered_set<std::string> seenOnce;
  long named = 0;
  ~Conn() { PQfinish(c); }
};

PgEngine::PgEngine(TPgConnectionParams params) : params_(std::move(params)) {}

PgEngine::~PgEngine() { Disconnect(); }

void PgEngine::Connect() {
  Disconnect();
  std::vector<const char*> keys, values;
  for (size_t i = 0; i < params_.keywords.size(); ++i) {
    keys.push_back(params_.keywords[i].c_str());
    values.push_back(params_.values[i].c_str());
  }
  keys.push_back(nullptr);
  values.push_back(nullptr);
  auto conn = std::make_unique<Conn>();
  conn->c = PQconnectdbParams(keys.data(), values.data(), 1);
  if (!conn->c || PQstatus(conn->c) != CONNECTION_OK)
    throw EDatabaseError("Cannot open the PostgreSQL connection: " + Message(conn->c));
  conn_ = std::move(conn);
  inTransaction_ = false;
  beginPending_ = false;
  pendingSavepoints_.clear();
  readOnly_ = false;
  lastInsertTable_.clear();
  identityTables_.clear();
  try {
    // T-SQL's @@IDENTITY answers for tables with an identity column only.
    TDataSet tables;
    // A lock held by another workstation is waited for up to lock_timeout, then told
    // as busy. A value the administrator gave the database, the role, PGOPTIONS or
    // the URI's options stands; a server left at 0 (wait for ever) gets ours.
    Send("SET statement_timeout = " + std::to_string(std::max(timeoutSeconds_, 0) * 1000) +
             ";SELECT set_config('lock_timeout', '" + std::to_string(lockTimeoutMs_) +
             "', false) WHERE current_setting('lock_timeout') = '0'" +
             ";SELECT DISTINCT lower(table_name) FROM information_schema.columns WHERE "
             "table_schema = ANY (current_schemas(false)) AND (is_identity = 'YES' OR "
             "column_default LIKE 'nextval(%')",
         0, {}, &tables);
    for (; !tables.Eof(); tables.Next()) identityTables_.insert(tables.Fields(0).AsString());
    TDataSet isolation;
    Send("SELECT current_setting('transaction_isolation')", 0, {}, &isolation);
    readCommitted_ = !isolation.Eof() && isolation.Fields(0).AsString() == "read committed";
  } catch (...) {
    conn_.reset();
    throw;
  }
}

void PgEngine::Disconnect() {
  conn_.reset();  // an open transaction ends with the session, rolled back
  inTransaction_ = false;
  beginPending_ = false;
  pendingSavepoints_.clear();
  readOnly_ = false;
}

bool PgEngine::Connected() const { return conn_ != nullptr; }

void PgEngine::RequireConnection() const {
  if (!conn_) throw EDatabaseError("The connection is not open");
}

void PgEngine::SetCommandTimeout(int seconds) {
  timeoutSeconds_ = seconds;
  if (conn_) Plain("SET statement_timeout = " + std::to_string(std::max(seconds, 0) * 1000));
}

void PgEngine::SetLockTimeout(int milliseconds) {
  lockTimeoutMs_ = std::max(milliseconds, 0);
  if (conn_) Plain("SET lock_timeout = " + std::to_string(lockTimeoutMs_));
}

void PgEngine::Execute(std::string_view sql, std::span<const TBytes> blobs) {
  // Setting a savepoint changes no data: what was read stays good.
  if (blobs.empty() && DeferSavepoint(sql)) return;
  DropAhead();
  Run(sql, blobs, nullptr);
}

bool PgEngine::DeferSavepoint(std::string_view tsql) {
  if (!conn_ || !inTransaction_ || readOnly_) return false;
  const size_t start = tsql.find_first_not_of(" \t\r\n");
  if (start == std::string_view::npos || !StartsWithAscii(tsql.substr(start), "save") ||
      tsql.find('\0') != std::string_view::npos)
    return false;
  std::string text;
  try {
    TsqlTranslation t = translations_.Translate(tsql);
    if (t.isProcedureCall) return false;
    std::vector<std::string> pieces = SplitStatements(t.sql);
    if (pieces.size() != 1) return false;
    int markers = 0;
    text = Trim(PgStatementText(pieces.front(), false, &markers));
    if (markers != 0) return false;
  } catch (const std::exception&) {  // it fails again, with its own words, when run
    return false;
  }
  if (!StartsWithAscii(text, "SAVEPOINT ") || text.find(';') != std::string::npos) return false;
  // Setting a savepoint fails only in a transaction that has already failed, where
  // the statement after it fails too: nothing is told later than it would be.
  ++statements_;
  pendingSavepoints_.push_back(std::move(text));
  return true;
}

std::vector<std::string> PgEngine::TakePending() {
  std::vector<std::string> pending;
  if (beginPending_) pending.emplace_back("BEGIN");
  for (std::string& savepoint : pendingSavepoints_) pending.push_back(std::move(savepoint));
  beginPending_ = false;
  pendingSavepoints_.clear();
  return pending;
}

void PgEngine::Open(std::string_view sql, std::span<const TBytes> blobs, TDataSet& into) {
  into.Close();
  into.Open({});
  if (blobs.empty() && AnsweredAhead(sql, into)) return;
  Run(sql, blobs, &into);
}

namespace {

// A statement that only reads and needs nothing set up around it (no identity of an
// earlier insert, no condition's role): what may be read ahead, what may run while
// answers read ahead are kept, and what a read transaction may run without BEGIN.
bool IsPlainSelect(std::string_view sql) {
  const size_t start = sql.find_first_not_of(" \t\r\n(");
  return start != std::string_view::npos && StartsWithAscii(sql.substr(start), "select") &&
         LowerCaseAscii(sql).find("@@identity") == std::string::npos &&
         sql.find(kConditionMarker) == std::string_view::npos;
}

}  // namespace

struct PgEngine::Command {
  std::string text;
  int markers = 0;
  std::span<const TBytes> blobs;
  size_t entry = 0;      // the batch entry it belongs to; SIZE_MAX for BEGIN and savepoints
                         // set before
  bool result = false;   // the entry's own statement (not its savepoint around it)
  bool guarded = false;  // an insert under the savepoint
  // The values taken out of the text (PgParameterize), as text.
  std::vector<std::string> values;
  std::vector<Oid> valueTypes;
  std::string name;      // the prepared statement to run; empty: the text itself
  bool prepare = false;  // prepares `text` as `name`: an answer of its own
  std::string shown;     // what an error names when not `text`
  bool ahead = false;    // a select read ahead; `entry` indexes its texts
};

void PgEngine::Parameterize(Command cmd, std::vector<Command>& commands) {
  TPgParameterized p = cmd.markers == 0 ? PgParameterize(cmd.text) : TPgParameterized{};
  if (!p.done) {
    commands.push_back(std::move(cmd));
    return;
  }
  cmd.shown = std::move(cmd.text);
  cmd.text = std::move(p.text);
  cmd.values = std::move(p.values);
  cmd.valueTypes.assign(p.types.begin(), p.types.end());
  constexpr size_t kMostPrepared = 256, kMostSeen = 1024;
  auto& prepared = conn_->prepared;
  auto& seen = conn_->seenOnce;
  if (auto known = prepared.find(cmd.text); known != prepared.end()) {
    cmd.name = known->second;
  } else if (seen.count(cmd.text) != 0 && prepared.size() < kMostPrepared) {
    // Taken as prepared at once, so the same text further on in the pipeline uses
    // it; forgotten again when the Parse does not succeed (RunPipeline).
    Command parse;
    parse.text = cmd.text;
    parse.valueTypes = cmd.valueTypes;
    parse.name = cmd.name = "korva_" + std::to_string(++conn_->named);
    prepared.emplace(cmd.text, cmd.name);
    parse.prepare = true;
    parse.entry = cmd.entry;
    parse.guarded = cmd.guarded;
    parse.shown = cmd.shown;
    commands.push_back(std::move(parse));
  } else {
    if (seen.size() >= kMostSeen) seen.clear();
    seen.insert(cmd.text);
  }
  commands.push_back(std::move(cmd));
}

std::vector<PgEngine::Command> PgEngine::PendingCommands() {
  std::vector<Command> commands;
  for (std::string& pending : TakePending()) {
    Command before;
    before.text = std::move(pending);
    before.entry = SIZE_MAX;
    commands.push_back(std::move(before));
  }
  return commands;
}

void PgEngine::Unprepare(const Command& cmd) {
  auto known = conn_->prepared.find(cmd.text);
  if (known != conn_->prepared.end() && known->second == cmd.name) conn_->prepared.erase(known);
}

void PgEngine::DropAhead() {
  if (!conn_) return;
  conn_->ahead.clear();
  conn_->withNextBatch.clear();
}

bool PgEngine::AnsweredAhead(std::string_view tsql, TDataSet& into) {
  if (!conn_ || conn_->ahead.empty()) return false;
  auto& ahead = conn_->ahead;
  for (auto it = ahead.begin(); it != ahead.end(); ++it) {
    if (it->first != tsql) continue;
    // Asked again before anything was written: the same answer.
    ReadRows(it->second.get(), into);
    return true;
  }
  // Whatever else a select reads leaves the answers as they are; anything else
  // may change what they say.
  if (!IsPlainSelect(tsql)) ahead.clear();
  return false;
}

size_t PgEngine::AppendReads(std::vector<Command>& commands, std::vector<Command> reads,
                             bool guarded) {
  auto plain = [&](const char* text) {
    Command command;
    command.text = text;
    command.entry = SIZE_MAX;
    commands.push_back(std::move(command));
  };
  if (guarded) plain("SAVEPOINT korva_ahead");
  const size_t first = commands.size();
  statements_ += static_cast<long>(reads.size());
  for (Command& read : reads) Parameterize(std::move(read), commands);
  if (guarded) plain("RELEASE SAVEPOINT korva_ahead");
  return first;
}

std::vector<PgEngine::Command> PgEngine::AheadReads(const std::vector<const std::string*>& wanted) {
  // Each select translated as Open would send it, alone in its text; the others are
  // left to run when opened.
  std::vector<Command> reads;
  for (size_t k = 0; k < wanted.size(); ++k) {
    try {
      TsqlTranslation t = translations_.Translate(*wanted[k]);
      if (t.isProcedureCall) continue;
      std::vector<std::string> pieces = SplitStatements(t.sql);
      if (pieces.size() != 1) continue;
      Command read;
      read.text = PgStatementText(pieces.front(), false, &read.markers);
      if (read.markers != 0) continue;
      read.entry = k;
      read.result = read.ahead = true;
      reads.push_back(std::move(read));
    } catch (const std::exception&) {  // it fails again, with its own words, when opened
    }
  }
  return reads;
}

bool PgEngine::KeepAhead(const Command& cmd, const std::vector<const std::string*>& wanted,
                         PGresult* r) {
  if (!cmd.ahead || PQresultStatus(r) != PGRES_TUPLES_OK) return false;
  conn_->ahead.emplace_back(*wanted[cmd.entry],
                            std::unique_ptr<PGresult, void (*)(PGresult*)>(r, PQclear));
  return true;
}

std::vector<const std::string*> PgEngine::NotHeld(std::span<const std::string> selects) const {
  std::vector<const std::string*> wanted;
  for (const std::string& tsql : selects) {
    bool held = false;
    for (const std::string* w : wanted) held = held || *w == tsql;
    for (const auto& [text, answer] : conn_->ahead) held = held || text == tsql;
    if (!held && IsPlainSelect(tsql) && tsql.find('\0') == std::string::npos)
      wanted.push_back(&tsql);
  }
  return wanted;
}

void PgEngine::ReadWithNextBatch(std::span<const std::string> selects) {
  if (!conn_ || !inTransaction_ || readOnly_) return;
  conn_->withNextBatch.assign(selects.begin(), selects.end());
}

void PgEngine::ReadAhead(std::span<const std::string> selects) {
  if (selects.empty()) DropAhead();
  if (!conn_ || selects.empty()) return;
  conn_->withNextBatch.clear();  // read now instead
  // What is held already is not read again.
  const std::vector<const std::string*> wanted = NotHeld(selects);
  std::vector<Command> reads = AheadReads(wanted);
  if (reads.size() < 2) return;  // one statement gains nothing
  // Inside a transaction a failing select would fail everything after it: the
  // reads go under a savepoint, rolled back to when one fails.
  const bool inside = inTransaction_ && !readOnly_;
  std::vector<Command> commands;
  if (inside) commands = PendingCommands();
  const size_t firstRead = AppendReads(commands, std::move(reads), inside);
  std::string error;
  bool busy = false;
  const size_t failed = RunPipeline(
      commands, [&](size_t k, PGresult* r) { return KeepAhead(commands[k], wanted, r); }, error,
      busy);
  // A failing select is not kept, nor anything after it; inside a transaction the
  // reads before it stay (they are answers all the same) and the transaction goes
  // back to before them.
  if (inside && failed != SIZE_MAX && failed >= firstRead) Recover("korva_ahead");
}

void PgEngine::ReadAfterCommit(std::span<const std::string> selects) {
  if (!conn_ || !inTransaction_) return;
  conn_->afterCommit.assign(selects.begin(), selects.end());
}

void PgEngine::Run(std::string_view tsql, std::span<const TBytes> blobs, TDataSet* into) {
  RequireConnection();
  ++statements_;
  BeginUnlessSelect(tsql);
  if (tsql.find('\0') != std::string_view::npos)
    throw EDatabaseError("SQL statement contains a NUL character");
  if (tsql.find(kConditionMarker) != std::string_view::npos) {
    RunCondition(tsql, blobs, into);
    return;
  }
  RunTranslated(tsql, blobs, into);
}

// A query condition runs as the role korva_condition, which may only read the TJ
// tables and views (schema/postgres.sql), in a read-only transaction (or savepoint)
// that is always rolled back: whatever the condition's functions set goes with it.
void PgEngine::RunCondition(std::string_view tsql, std::span<const TBytes> blobs, TDataSet* into) {
  const bool nested = inTransaction_ && !readOnly_;
  Plain(nested ? "SAVEPOINT korva_condition;SET LOCAL ROLE korva_condition"
               : "BEGIN READ ONLY;SET LOCAL ROLE korva_condition");
  try {
    RunTranslated(tsql, blobs, into);
  } catch (const EDatabaseBusy&) {
    EndCondition(nested);
    throw;
  } catch (const EDatabaseError& e) {
    EndCondition(nested);
    const std::string refused = RefusedByCondition(e.Message(), tsql);
    if (refused.empty()) throw;
    throw EDatabaseError("查询条件只能读取体检表和视图（TJ 开头的名称），不能使用 " + refused +
                         "\r\n" + std::string(tsql));
  } catch (...) {
    EndCondition(nested);
    throw;
  }
  EndCondition(nested);
}

void PgEngine::EndCondition(bool nested) {
  try {
    Plain(nested ? "ROLLBACK TO SAVEPOINT korva_condition;RELEASE SAVEPOINT korva_condition"
                 : "ROLLBACK");
  } catch (...) {  // a lost connection is the statement's error to report, if any
  }
}

void PgEngine::RunTranslated(std::string_view tsql, std::span<const TBytes> blobs, TDataSet* into) {
  TsqlTranslation t = translations_.Translate(tsql);
  if (t.isProcedureCall) {
    lastInsertTable_.clear();  // what the function inserts has no identity to report
    Send(PgProcedureCall(t.procedure, t.args), 0, {}, into);
    return;
  }
  // Parameters bind to one statement at a time: the blobs go to the markers in
  // order across the statements. Without parameters the whole text goes at once.
  std::vector<std::string> pieces;
  if (blobs.empty()) {
    pieces.push_back(std::move(t.sql));
  } else {
    pieces = SplitStatements(t.sql);
  }
  size_t nextBlob = 0;
  for (const std::string& piece : pieces) {
    const std::string target = PgInsertTarget(piece);
    int markers = 0;
    const std::string text = PgStatementText(
        piece, !lastInsertTable_.empty() && identityTables_.count(lastInsertTable_) != 0, &markers);
    const size_t first = std::min(nextBlob, blobs.size());
    const size_t n = std::min(static_cast<size_t>(markers), blobs.size() - first);
    const bool guard = inTransaction_ && !target.empty();
    if (guard && markers > 0) {
      // With its parameters the insert is a statement alone: it and its savepoint go
      // in one pipeline.
      std::vector<Command> commands = PendingCommands();
      Command savepoint, statement, release;
      savepoint.text = "SAVEPOINT korva_statement";
      release.text = "RELEASE SAVEPOINT korva_statement";
      savepoint.guarded = release.guarded = statement.guarded = true;
      statement.text = text;
      statement.markers = markers;
      statement.blobs = blobs.subspan(first, n);
      statement.result = true;
      commands.push_back(std::move(savepoint));
      commands.push_back(std::move(statement));
      commands.push_back(std::move(release));
      const TBatchEntry entry{tsql, blobs, into != nullptr};
      TDataSet unread;
      SendPipeline(commands, std::span<const TBatchEntry>(&entry, 1), into ? *into : unread);
    } else {
      try {
        if (guard)
          Send("SAVEPOINT korva_statement;\n" + text + "\n;RELEASE SAVEPOINT korva_statement", 0,
               {}, into);
        else
          Send(text, markers, blobs.subspan(first, n), into);
      } catch (...) {
        if (guard) Recover();
        throw;
      }
    }
    nextBlob += static_cast<size_t>(markers);
    if (!target.empty()) lastInsertTable_ = target;
  }
}

void PgEngine::ExecuteBatch(std::span<const TBatchEntry> batch, TDataSet& into) {
  RequireConnection();
  const std::vector<std::string> after = std::move(conn_->withNextBatch);
  conn_->withNextBatch.clear();
  // A batch of selects only may be answered from what was read ahead.
  bool condition = false;
  for (const TBatchEntry& entry : batch) {
    if (!entry.reads || !IsPlainSelect(entry.sql)) DropAhead();
    BeginUnlessSelect(entry.sql);
    condition = condition || entry.sql.find(kConditionMarker) != std::string_view::npos;
  }
  if (!inTransaction_ || readOnly_ || batch.empty() || condition) {
    ISqlEngine::ExecuteBatch(batch, into);
    return;
  }
  // Each statement as Run would send it, in order: the identity a statement reads
  // is the one of the insert before it. A statement that cannot be sent ends the
  // batch there, after the ones before it ran.
  std::vector<Command> commands = PendingCommands();
  std::exception_ptr unsendable;
  size_t prepared = 0;
  try {
    for (; prepared < batch.size(); ++prepared) {
      const TBatchEntry& entry = batch[prepared];
      if (entry.sql.find('\0') != std::string_view::npos)
        throw EDatabaseError("SQL statement contains a NUL character");
      TsqlTranslation t = translations_.Translate(entry.sql);
      if (t.isProcedureCall) {
        lastInsertTable_.clear();
        Command call;
        call.text = PgProcedureCall(t.procedure, t.args);
        call.entry = prepared;
        call.result = true;
        commands.push_back(std::move(call));
        continue;
      }
      size_t nextBlob = 0;
      for (const std::string& piece : SplitStatements(t.sql)) {
        const std::string target = PgInsertTarget(piece);
        Command c;
        c.text = PgStatementText(
            piece, !lastInsertTable_.empty() && identityTables_.count(lastInsertTable_) != 0,
            &c.markers);
        const size_t first = std::min(nextBlob, entry.blobs.size());
        const size_t n = std::min(static_cast<size_t>(c.markers), entry.blobs.size() - first);
        c.blobs = entry.blobs.subspan(first, n);
        c.entry = prepared;
        c.result = true;
        c.guarded = !target.empty();
        nextBlob += static_cast<size_t>(c.markers);
        if (c.guarded) {
          Command savepoint;
          savepoint.text = "SAVEPOINT korva_statement";
          savepoint.entry = prepared;
          savepoint.guarded = true;
          commands.push_back(std::move(savepoint));
        }
        // The inserts of a batch are mostly the same text with other values: one
        // prepared statement serves them all.
        if (c.guarded)
          Parameterize(std::move(c), commands);
        else
          commands.push_back(std::move(c));
        if (!target.empty()) {
          Command release;
          release.text = "RELEASE SAVEPOINT korva_statement";
          release.entry = prepared;
          release.guarded = true;
          commands.push_back(std::move(release));
          lastInsertTable_ = target;
        }
      }
    }
  } catch (...) {
    unsendable = std::current_exception();
    while (!commands.empty() && commands.back().entry == prepared) {
      if (commands.back().prepare) Unprepare(commands.back());
      commands.pop_back();
    }
  }
  statements_ += static_cast<long>(prepared + (unsendable ? 1 : 0));
  // The selects meant to follow the batch go in its pipeline, under a savepoint of
  // their own: they run once every statement of the batch has.
  const std::vector<const std::string*> wanted = NotHeld(after);
  std::vector<Command> reads = unsendable ? std::vector<Command>{} : AheadReads(wanted);
  const size_t firstRead =
      reads.empty() ? SIZE_MAX : AppendReads(commands, std::move(reads), /*guarded=*/true);
  into.Close();
  if (!commands.empty()) SendPipeline(commands, batch, into, wanted, firstRead);
  if (unsendable) std::rethrow_exception(unsendable);
}

size_t PgEngine::RunPipeline(const std::vector<Command>& commands,
                             const std::function<bool(size_t, PGresult*)>& answer,
                             std::string& error, bool& busy) {
  PGconn* c = conn_->c;
  // While it waits to send, libpq takes in what the server sends back, so even a
  // long pipeline cannot leave both sides waiting on full buffers; parts only bound
  // the answers held at once. A registration's batch (a hundred inserts, each with
  // its savepoint and release) goes in one.
  constexpr size_t kPart = 2000;
  size_t failed = SIZE_MAX;
  std::vector<bool> parsed(commands.size(), false);
  for (size_t from = 0; from < commands.size() && failed == SIZE_MAX; from += kPart) {
    const size_t to = std::min(commands.size(), from + kPart);
    if (!PQenterPipelineMode(c)) throw EDatabaseError(Message(c));
    ++roundTrips_;
    size_t sent = from;
    for (; sent < to; ++sent) {
      const Command& cmd = commands[sent];
      int ok = 0;
      if (cmd.prepare) {
        ok = PQsendPrepare(c, cmd.name.c_str(), cmd.text.c_str(),
                           static_cast<int>(cmd.valueTypes.size()), cmd.valueTypes.data());
      } else if (!cmd.values.empty() || !cmd.name.empty()) {
        std::vector<const char*> values;
        for (const std::string& v : cmd.values) values.push_back(v.c_str());
        ok = cmd.name.empty()
                 ? PQsendQueryParams(c, cmd.text.c_str(), static_cast<int>(values.size()),
                                     cmd.valueTypes.data(), values.data(), nullptr, nullptr, 0)
                 : PQsendQueryPrepared(c, cmd.name.c_str(), static_cast<int>(values.size()),
                                       values.data(), nullptr, nullptr, 0);
      } else {
        std::vector<Oid> types(static_cast<size_t>(cmd.markers), kBytea);
        std::vector<const char*> values(static_cast<size_t>(cmd.markers), nullptr);
        std::vector<int> lengths(static_cast<size_t>(cmd.markers), 0);
        std::vector<int> formats(static_cast<size_t>(cmd.markers), 1);
        static const char empty = 0;
        for (size_t k = 0; k < cmd.blobs.size() && k < values.size(); ++k) {
          values[k] =
              cmd.blobs[k].empty() ? &empty : reinterpret_cast<const char*>(cmd.blobs[k].data());
          lengths[k] = static_cast<int>(cmd.blobs[k].size());
        }
        ok = PQsendQueryParams(c, cmd.text.c_str(), cmd.markers, types.data(), values.data(),
                               lengths.data(), formats.data(), 0);
      }
      if (!ok) {
        error = Message(c);
        failed = sent;
        break;
      }
    }
    if (!PQpipelineSync(c) && error.empty()) error = Message(c);
    // Every answer is read, those after a failure too (the server skips them).
    for (size_t k = from; k < sent; ++k) {
      const Command& cmd = commands[k];
      while (PGresult* raw = PQgetResult(c)) {
        const ExecStatusType status = PQresultStatus(raw);
        bool kept = false;
        if (status == PGRES_TUPLES_OK || status == PGRES_COMMAND_OK ||
            status == PGRES_EMPTY_QUERY) {
          if (failed == SIZE_MAX && error.empty()) {
            if (cmd.prepare) parsed[k] = true;
            kept = answer(k, raw);
          }
        } else if (status != PGRES_PIPELINE_ABORTED && failed == SIZE_MAX) {
          error = ErrorOf(raw, busy);
          failed = k;
          // Whatever the server made of it, it is prepared afresh the next time.
          if (!cmd.name.empty()) Unprepare(cmd);
        }
        if (!kept) PQclear(raw);
      }
    }
    // The sync's own answer closes the part.
    while (PGresult* raw = PQgetResult(c)) {
      const bool sync = PQresultStatus(raw) == PGRES_PIPELINE_SYNC;
      PQclear(raw);
      if (sync) break;
    }
    PQexitPipelineMode(c);
    if (PQstatus(c) == CONNECTION_BAD) ResetConnection();
  }
  // A Parse that failed, or was skipped or never sent, prepared nothing.
  for (size_t k = 0; k < commands.size(); ++k)
    if (commands[k].prepare && !parsed[k]) Unprepare(commands[k]);
  return failed;
}

void PgEngine::SendPipeline(const std::vector<Command>& commands,
                            std::span<const TBatchEntry> batch, TDataSet& into,
                            const std::vector<const std::string*>& aheadTexts, size_t firstAhead) {
  std::string error;
  bool busy = false;
  const size_t at = RunPipeline(
      commands,
      [&](size_t k, PGresult* r) {
        const Command& cmd = commands[k];
        if (k >= firstAhead) return KeepAhead(cmd, aheadTexts, r);
        if (!cmd.result || cmd.entry == SIZE_MAX) return false;
        into.Close();
        if (PQresultStatus(r) == PGRES_TUPLES_OK && batch[cmd.entry].reads) ReadRows(r, into);
        return false;
      },
      error, busy);
  if (at != SIZE_MAX && at >= firstAhead) {
    // The batch ran; a select after it failed: back to before the selects, and it
    // runs (and fails in its own words) when opened.
    Recover("korva_ahead");
    return;
  }
  const Command* failed = at == SIZE_MAX ? nullptr : &commands[at];
  if (error.empty()) return;
  into.Close();
  // A failed insert is undone to its savepoint, so the transaction stays usable as
  // when it runs alone.
  if (failed && failed->guarded) Recover();
  const std::string shown = !failed                 ? std::string()
                            : failed->shown.empty() ? failed->text
                                                    : failed->shown;
  const std::string what = error + "\r\n" + shown;
  if (busy) throw EDatabaseBusy(BusyMessage(what));
  throw EDatabaseError(what);
}

void PgEngine::ExecuteNative(const std::string& sql) {
  RequireConnection();
  DropAhead();
  BeginUnlessSelect("");
  Send(sql, 0, {}, nullptr);
}

void PgEngine::Recover(std::string_view savepoint) {
  const std::string name(savepoint);
  try {
    Plain("ROLLBACK TO SAVEPOINT " + name + ";RELEASE SAVEPOINT " + name);
  } catch (...) {  // what failed has its own error to report, or the next statement has
  }
}

void PgEngine::Plain(const std::string& sql) { Send(sql, 0, {}, nullptr); }

void PgEngine::ResetConnection() {
  PQreset(conn_->c);
  // A new session holds none of the old one's prepared statements.
  conn_->prepared.clear();
  conn_->seenOnce.clear();
}

void PgEngine::Send(const std::string& sql, int markers, std::span<const TBytes> blobs,
                    TDataSet* into) {
  PGconn* c = conn_->c;
  std::string begin;
  for (const std::string& pending : TakePending()) begin += pending + ";";
  // A statement with parameters is one statement alone: what is pending goes first.
  if (!begin.empty() && markers != 0) {
    Plain(begin);
    begin.clear();
  }
  ++roundTrips_;
  int sent;
  if (markers == 0) {
    // The transaction's BEGIN and savepoints, when still to be sent, open the same
    // message: the server runs them before the statement, as if sent on their own.
    sent = PQsendQuery(c, begin.empty() ? sql.c_str() : (begin + sql).c_str());
  } else {
    // A marker without a blob gets NULL, as on the other engines.
    std::vector<Oid> types(static_cast<size_t>(markers), kBytea);
    std::vector<const char*> values(static_cast<size_t>(markers), nullptr);
    std::vector<int> lengths(static_cast<size_t>(markers), 0);
    std::vector<int> formats(static_cast<size_t>(markers), 1);
    static const char empty = 0;
    for (size_t k = 0; k < blobs.size() && k < values.size(); ++k) {
      values[k] = blobs[k].empty() ? &empty : reinterpret_cast<const char*>(blobs[k].data());
      lengths[k] = static_cast<int>(blobs[k].size());
    }
    sent = PQsendQueryParams(c, sql.c_str(), markers, types.data(), values.data(), lengths.data(),
                             formats.data(), 0);
  }
  if (!sent) {
    // A dropped connection is reported here; libpq tries again at the next call.
    if (PQstatus(c) == CONNECTION_BAD) ResetConnection();
    throw EDatabaseError(Message(c) + "\r\n" + sql);
  }
  std::string error;
  bool busy = false;
  while (PGresult* raw = PQgetResult(c)) {
    Result r(raw);
    switch (PQresultStatus(r.r)) {
      case PGRES_TUPLES_OK:
        if (into && error.empty()) ReadRows(r.r, *into);
        break;
      case PGRES_COMMAND_OK:
      case PGRES_EMPTY_QUERY:
        break;
      default:
        if (error.empty()) error = ErrorOf(r.r, busy);
        break;
    }
  }
  if (busy) throw EDatabaseBusy(BusyMessage(error + "\r\n" + sql));
  if (!error.empty()) throw EDatabaseError(error + "\r\n" + sql);
}

void PgEngine::BeginTrans() {
  RequireConnection();
  DropAhead();
  ++statements_;
  if (inTransaction_) throw EDatabaseError("A transaction is already open on this connection");
  inTransaction_ = true;
  beginPending_ = true;  // sent with the first statement
  pendingSavepoints_.clear();
  conn_->afterCommit.clear();
}

void PgEngine::CommitTrans() {
  RequireConnection();
  ++statements_;
  if (!inTransaction_) throw EDatabaseError("No transaction is open to commit");
  std::vector<std::string> after = std::move(conn_->afterCommit);
  conn_->afterCommit.clear();
  pendingSavepoints_.clear();        // nothing came after them: they need not reach the server
  if (beginPending_ || readOnly_) {  // nothing reached the server: nothing to commit
    // Answers read in a read transaction kept at the client stay good after it.
    if (!readOnly_) DropAhead();
    beginPending_ = false;
    readOnly_ = false;
    inTransaction_ = false;
    if (!after.empty()) ReadAhead(after);
    return;
  }
  DropAhead();
  inTransaction_ = false;
  // COMMIT of a failed transaction rolls back and says so only by its tag. The
  // selects after it run once it is done, each on its own.
  const std::vector<const std::string*> wanted = NotHeld(after);
  std::vector<Command> commands(1);
  commands[0].text = "COMMIT";
  commands[0].entry = SIZE_MAX;
  AppendReads(commands, AheadReads(wanted), /*guarded=*/false);
  bool rolledBack = false;
  std::string error;
  bool busy = false;
  size_t failed = SIZE_MAX;
  try {
    failed = RunPipeline(
        commands,
        [&](size_t k, PGresult* r) {
          if (k == 0) rolledBack = std::string_view(PQcmdStatus(r)) == "ROLLBACK";
          return k > 0 && KeepAhead(commands[k], wanted, r);
        },
        error, busy);
  } catch (const EDatabaseError& e) {
    throw EDatabaseError("Cannot commit the transaction: " + e.Message());
  }
  // A select after a done COMMIT that fails is simply run again when opened.
  if (failed == 0 || (failed == SIZE_MAX && !error.empty()))
    throw EDatabaseError("Cannot commit the transaction: " + error);
  if (rolledBack) {
    // What the selects after it read is dropped; they run again when opened.
    DropAhead();
    throw EDatabaseError("The transaction failed and was rolled back");
  }
}

void PgEngine::RollbackTrans() {
  RequireConnection();
  ++statements_;
  if (!inTransaction_) throw EDatabaseError("No transaction is open to roll back");
  if (!readOnly_) DropAhead();
  conn_->afterCommit.clear();
  pendingSavepoints_.clear();
  inTransaction_ = false;
  if (beginPending_ || readOnly_) {
    beginPending_ = false;
    readOnly_ = false;
    return;
  }
  Plain("ROLLBACK");
}

void PgEngine::BeginReadTrans() {
  if (!conn_ || !readCommitted_) {
    BeginTrans();
    return;
  }
  // What was read ahead stays: under READ COMMITTED a select in this transaction
  // sees what it would see outside it.
  ++statements_;
  if (inTransaction_) throw EDatabaseError("A transaction is already open on this connection");
  inTransaction_ = true;
  readOnly_ = true;
}

void PgEngine::BeginUnlessSelect(std::string_view tsql) {
  if (!readOnly_ || IsPlainSelect(tsql)) return;
  readOnly_ = false;
  beginPending_ = true;
}

bool PgEngine::InTransaction() const { return conn_ && inTransaction_; }

}  // namespace korva
