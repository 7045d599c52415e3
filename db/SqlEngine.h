// The engine layer beneath connections: one small interface over the embedded
// SQLite engine and ODBC. Connections and statements use nothing else of a driver.
//
// Statements arrive as the library writes them (T-SQL); an engine that runs on
// SQLite translates them first. Blob parameters are given positionally: the k-th
// parameter marker of a statement takes blobs[k]. Every failure of the engine or
// its driver raises EDatabaseError with the driver's message; a database that stays
// locked by another connection past the busy timeout raises EDatabaseBusy.
#pragma once

#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "db/DataSet.h"

namespace korva {

// The four settings of a connection, named as the connection string names them.
struct TConnectionSettings {
  std::string initialCatalog;  // DBName
  std::string userID;          // DBUser
  std::string password;        // Password
  std::string dataSource;      // Schema: "embedded", "odbc:NAME", "postgres...", or a server
};

class ISqlEngine {
 public:
  virtual ~ISqlEngine() = default;

  virtual void Connect() = 0;
  virtual void Disconnect() = 0;
  virtual bool Connected() const = 0;

  // Runs a statement (or several separated by ';') without a result set.
  virtual void Execute(std::string_view sql, std::span<const TBytes> blobs) = 0;
  // Runs a statement and reads the rows of its (last) result set into `into`.
  virtual void Open(std::string_view sql, std::span<const TBytes> blobs, TDataSet& into) = 0;

  // Begins a transaction that takes the write lock at once (a writer waits here, up
  // to the busy timeout, rather than halfway through its work).
  virtual void BeginTrans() = 0;
  // Begins a transaction for reading only: it takes no write lock, so a long read
  // never holds up a writer on another connection. Engines without the distinction
  // begin an ordinary transaction.
  virtual void BeginReadTrans() { BeginTrans(); }
  virtual void CommitTrans() = 0;
  virtual void RollbackTrans() = 0;
  virtual bool InTransaction() const = 0;

  virtual void SetCommandTimeout(int seconds) = 0;

  // One statement of a queued batch: its text, its blobs, and whether it is run as
  // Open (a select or a procedure call) rather than Execute.
  struct TBatchEntry {
    std::string_view sql;
    std::span<const TBytes> blobs;
    bool reads = false;
  };
  // Runs the statements in order, as Open or Execute would one by one, and stops at
  // the first that fails, raising that statement's own error: nothing after it
  // runs. `into` ends with the rows of the last statement when it reads, closed
  // otherwise. An engine that can send the statements to its server together (in
  // one round trip) does so where that changes nothing else; the default runs them
  // one by one.
  virtual void ExecuteBatch(std::span<const TBatchEntry> batch, TDataSet& into);

  // Selects that an operation is about to run: an engine for which every statement
  // is a round trip to a server may read them now, together, and answer each Open of
  // the same text (no blobs) from what it read, until anything but a select runs or
  // a transaction begins or ends. Inside a transaction a failing read leaves the
  // transaction as it was. A select it cannot read ahead, or one that fails, simply
  // runs when it is opened. What it holds already stays and is not read again; an
  // empty list drops whatever was read. The default reads nothing ahead.
  virtual void ReadAhead(std::span<const std::string> selects) { (void)selects; }
  // Selects to read together with the open transaction's COMMIT, once that has
  // succeeded: then kept as ReadAhead keeps them. A rollback drops them. The default
  // reads nothing ahead.
  virtual void ReadAfterCommit(std::span<const std::string> selects) { (void)selects; }
  // Selects to read with the next batch of statements (ExecuteBatch) in the open
  // transaction, after them: then kept as ReadAhead keeps them. Whatever else
  // writes first drops them. The default reads nothing ahead.
  virtual void ReadWithNextBatch(std::span<const std::string> selects) { (void)selects; }
};

constexpr int kCommandTimeoutSeconds = 60;

// Marks a statement that carries a query condition the staff typed or saved: such a
// condition is a filter and nothing else. The embedded and PostgreSQL engines let it read
// only the examination tables and views (names beginning with TJ) and refuse anything
// else with a message that says so; the ODBC engine ignores it.
constexpr std::string_view kConditionMarker = "/*korva:condition*/";

// The engine the settings select: Data Source "embedded" opens Initial Catalog as
// an embedded database file (a relative path is taken from the library's folder);
// "odbc:NAME" opens the ODBC data source NAME (or, when NAME holds '=', uses it as a
// complete ODBC connection string); "postgres", "postgres:HOST[:PORT]" or a
// "postgresql://" URI opens a PostgreSQL database (db/PgEngine.h); anything else is a SQL Server host or
// host\instance reached through ODBC with the FreeTDS driver. Not yet connected.
// With KORVA_SQL_TRACE set, the engine comes wrapped in a statement trace
// (db/TracingEngine.h).
std::unique_ptr<ISqlEngine> CreateSqlEngine(const TConnectionSettings& settings);
// The engine itself, never traced.
std::unique_ptr<ISqlEngine> CreateUntracedEngine(const TConnectionSettings& settings);

// The ODBC connection string for a SQL Server through the FreeTDS driver. Data
// Source is a host, host\instance or host,port; every value is braced, so a ';' or
// '}' in it cannot add keywords; the client character set is UTF-8.
std::string FreeTdsConnectionString(const TConnectionSettings& settings);

// `value` braced for an ODBC connection string, so ';' or '}' in it cannot add
// keywords ('}' doubled inside).
std::string OdbcBraced(std::string_view value);

}  // namespace korva
