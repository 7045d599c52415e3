// The PostgreSQL engine, through libpq. Statements are translated from T-SQL
// (TsqlTarget::kPostgres, then db/PgDialect.h); blobs go as binary bytea
// parameters; results are read in text form and typed by their column's type.
// Inside a transaction every INSERT runs under a savepoint, so a failed insert (a
// key another workstation took first) leaves the transaction usable, as on SQL
// Server, instead of failing everything after it. A transaction's BEGIN travels with
// its first statement, and a batch inside a transaction goes in one pipeline, so
// neither costs a round trip of its own; nor does a savepoint, which goes with the
// statement after it. Selects read ahead (ISqlEngine::ReadAhead) share one, inside a
// transaction under a savepoint of their own; the reads meant for after a batch or a
// COMMIT go with it. The values of a batch's inserts and of selects read ahead go as
// parameters of prepared statements (db/PgDialect.h), so texts that differ only in
// their values are parsed and planned once per connection. A statement holding
// kConditionMarker runs as the role korva_condition, which reads the TJ tables and
// views only, and is refused with the embedded engine's words otherwise.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "db/SqlEngine.h"
#include "db/TsqlTranslator.h"

struct pg_result;

namespace korva {

// How a Data Source names a PostgreSQL server; the connection's keywords for libpq.
struct TPgConnectionParams {
  std::vector<std::string> keywords;
  std::vector<std::string> values;
};

// True for a Data Source that selects PostgreSQL: "postgres", "postgres:HOST",
// "postgres:HOST:PORT" (HOST may be a socket folder such as /run/postgresql), or a
// "postgresql://" / "postgres://" URI. Initial Catalog, User ID and Password, when
// not empty, give the database, user and password (over those of a URI).
bool IsPostgresSource(std::string_view dataSource);
TPgConnectionParams PgConnectionParams(const TConnectionSettings& settings);

// How long a statement waits for another workstation's lock unless the server says.
constexpr int kLockTimeoutMs = 5000;

class PgEngine : public ISqlEngine {
 public:
  explicit PgEngine(TPgConnectionParams params);
  ~PgEngine() override;
  PgEngine(const PgEngine&) = delete;
  PgEngine& operator=(const PgEngine&) = delete;

  void Connect() override;
  void Disconnect() override;
  bool Connected() const override;
  void Execute(std::string_view sql, std::span<const TBytes> blobs) override;
  void Open(std::string_view sql, std::span<const TBytes> blobs, TDataSet& into) override;
  void BeginTrans() override;
  // Under READ COMMITTED, the server's default, each select sees what was committed
  // when it began, in a transaction or not: a read transaction then sends neither
  // BEGIN nor COMMIT, unless a statement other than a select comes inside it, which
  // begins a real one. Under a stricter isolation it is a transaction as any other.
  void BeginReadTrans() override;
  void CommitTrans() override;
  void RollbackTrans() override;
  bool InTransaction() const override;
  void SetCommandTimeout(int seconds) override;
  // Inside a transaction the statements go to the server in one pipeline (one round
  // trip), each as it would go alone (inserts under their savepoint); the server
  // skips everything after a failing one. Outside a transaction, where each
  // statement commits on its own, they go one by one.
  void ExecuteBatch(std::span<const TBatchEntry> batch, TDataSet& into) override;
  // The selects not held already go in one message (one round trip); inside a
  // transaction under a savepoint, so that a failing one is undone alone. Each
  // answers every Open of its text until anything but a select runs or a
  // transaction begins or ends (a read transaction that never reached the server
  // neither begins nor ends one here).
  void ReadAhead(std::span<const std::string> selects) override;
  // The selects follow the transaction's COMMIT in its message.
  void ReadAfterCommit(std::span<const std::string> selects) override;
  // The selects follow the batch's statements in its pipeline.
  void ReadWithNextBatch(std::span<const std::string> selects) override;

  // How long a statement waits for a lock another connection holds before it fails
  // with EDatabaseBusy (0: for ever). Applies now and to later connections; at
  // Connect it only replaces a server left at 0, so an administrator's lock_timeout
  // (ALTER DATABASE/ROLE ... SET, PGOPTIONS, the URI's options) stands.
  void SetLockTimeout(int milliseconds);

  // Runs PostgreSQL's own SQL as it is, untranslated (schema scripts, tools).
  void ExecuteNative(const std::string& sql);
  // Messages sent to the server and waited for since the engine was made: round trips.
  long RoundTrips() const { return roundTrips_; }
  // The library's statements run since the engine was made, transactions' BEGIN,
  // COMMIT and ROLLBACK included (what a statement trace shows).
  long Statements() const { return statements_; }

 private:
  struct Conn;
  void RequireConnection() const;
  void Run(std::string_view tsql, std::span<const TBytes> blobs, TDataSet* into);
  void RunCondition(std::string_view tsql, std::span<const TBytes> blobs, TDataSet* into);
  void EndCondition(bool nested);
  void RunTranslated(std::string_view tsql, std::span<const TBytes> blobs, TDataSet* into);
  // One text (one statement when it has parameters) to the server.
  void Send(const std::string& sql, int markers, std::span<const TBytes> blobs, TDataSet* into);
  // What must reach the server before the next statement, in order: the
  // transaction's BEGIN and the savepoints set since; counted as sent from now on.
  std::vector<std::string> TakePending();
  // True when `tsql` sets a savepoint inside a transaction: it then waits for the
  // next message rather than taking a round trip of its own.
  bool DeferSavepoint(std::string_view tsql);
  void Plain(const std::string& sql);
  // Rolls back to the savepoint and releases it, the transaction usable again.
  void Recover(std::string_view savepoint = "korva_statement");
  // Answers `tsql` from what was read ahead: true when `into` holds its rows.
  bool AnsweredAhead(std::string_view tsql, TDataSet& into);
  void DropAhead();
  struct Command;
  // Sends the commands in one pipeline and reads every answer; the rows of reading
  // statements go to `into`. Raises the first failure. Commands from `firstAhead` on
  // are selects read ahead (their texts in `aheadTexts`): their answers are kept,
  // and a failure among them is not the batch's.
  void SendPipeline(const std::vector<Command>& commands, std::span<const TBatchEntry> batch,
                    TDataSet& into, const std::vector<const std::string*>& aheadTexts = {},
                    size_t firstAhead = SIZE_MAX);
  // Appends `reads` (AheadReads) to `commands`, under the savepoint korva_ahead when
  // `guarded`; returns the index of the first.
  size_t AppendReads(std::vector<Command>& commands, std::vector<Command> reads, bool guarded);
  // The selects of `wanted` that can be read ahead, as commands (`entry` their index).
  std::vector<Command> AheadReads(const std::vector<const std::string*>& wanted);
  // Keeps the answer `r` of `cmd` when it is a select read ahead.
  bool KeepAhead(const Command& cmd, const std::vector<const std::string*>& wanted, pg_result* r);
  // The selects not held already, once each, that may go ahead.
  std::vector<const std::string*> NotHeld(std::span<const std::string> selects) const;
  // Sends the commands in one pipeline and reads every answer; `answer(k, result)`
  // gets each answer of command k before the first failure and keeps it by returning
  // true. Returns the failed command's index (SIZE_MAX: none), with `error` and
  // `busy` as Send tells them; an error with no failed command is the connection's.
  size_t RunPipeline(const std::vector<Command>& commands,
                     const std::function<bool(size_t, pg_result*)>& answer, std::string& error,
                     bool& busy);
  // Appends `cmd` to `commands` with its values taken out (PgParameterize), as a
  // prepared statement from the second time its text comes (the Parse goes first).
  void Parameterize(Command cmd, std::vector<Command>& commands);
  // What TakePending gives, as the first commands of a pipeline.
  std::vector<Command> PendingCommands();
  // Forgets the statement `cmd` names as the prepared one of its text.
  void Unprepare(const Command& cmd);
  // After a dropped connection: libpq's new session, without the old one's
  // prepared statements.
  void ResetConnection();

  TPgConnectionParams params_;
  std::unique_ptr<Conn> conn_;
  TTranslationCache translations_{256, TsqlTarget::kPostgres};
  std::unordered_set<std::string> identityTables_;  // lower case
  std::string lastInsertTable_;
  int timeoutSeconds_ = kCommandTimeoutSeconds;
  int lockTimeoutMs_ = kLockTimeoutMs;
  bool inTransaction_ = false;
  // BEGIN is sent with the transaction's first statement rather than on its own:
  // true until then.
  bool beginPending_ = false;
  std::vector<std::string> pendingSavepoints_;  // set since, not yet sent
  // A read transaction that has not needed the server's (see BeginReadTrans).
  bool readOnly_ = false;
  bool readCommitted_ = false;  // the session's isolation, read at Connect
  // Within a read transaction kept at the client, a statement that is not a select
  // begins the real transaction first.
  void BeginUnlessSelect(std::string_view tsql);
  long roundTrips_ = 0;
  long statements_ = 0;
};

}  // namespace korva
