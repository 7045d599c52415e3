/*
 * Builds the engine that a connection's settings ask for, and supplies the default batch runner.
 * CreateSqlEngine takes the untraced engine and wraps it in a trace when a trace file is named.
 * CreateUntracedEngine tests the trimmed data source for embedded, then PostgreSQL, then an
 * "odbc:" prefix, and treats anything else as a SQL Server reached through FreeTDS. The ODBC
 * connection strings pass each value through OdbcBraced so that a value cannot add keywords.
 */
#include "db/SqlEngine.h"

#include "common/Strings.h"
#include "db/ModulePath.h"
#include "db/OdbcEngine.h"
#include "db/PgEngine.h"
#include "db/SqliteEngine.h"
#include "db/TracingEngine.h"

namespace korva {

void ISqlEngine::ExecuteBatch(std::span<const TBatchEntry> batch, TDataSet& into) {
  for (const TBatchEntry& entry : batch) {
    // Closing before each entry means only the last entry's rows can remain: a batch that ends in
    // an Execute leaves `into` closed, and a failure leaves it closed too.
    into.Close();
    if (entry.reads)
      Open(entry.sql, entry.blobs, into);
    else
      Execute(entry.sql, entry.blobs);
  }
}

std::string OdbcBraced(std::string_view value) {
  std::string out = "{";
  for (char c : value) {
    out += c;
    // Example: "a}b" becomes "{a}}b}", so a '}' inside the value cannot end the braced value
    // early.
    if (c == '}') out += '}';
  }
  return out + "}";
}

std::unique_ptr<ISqlEngine> CreateSqlEngine(const TConnectionSettings& s) {
  std::unique_ptr<ISqlEngine> engine = CreateUntracedEngine(s);
  if (std::string trace = SqlTraceFile(); !trace.empty())
    return std::make_unique<TTracingEngine>(std::move(engine), std::move(trace));
  return engine;
}

std::unique_ptr<ISqlEngine> CreateUntracedEngine(const TConnectionSettings& s) {
  const std::string source = Trim(s.dataSource);
  // The ASCII case of "embedded" is ignored, and it is checked first; a source that matches none
  // of the tests falls through to FreeTDS.
  if (SameTextAscii(source, "embedded"))
    return std::make_unique<SqliteEngine>(FromLibraryFolder(s.initialCatalog));
  if (IsPostgresSource(source)) return std::make_unique<PgEngine>(PgConnectionParams(s));
  if (source.size() >= 5 && SameTextAscii(source.substr(0, 5), "odbc:")) {
    std::string name = source.substr(5);
    // Example: "odbc:Sales" gives "DSN={Sales}", while "odbc:DRIVER=x;SERVER=y" is used as
    // written; UID and PWD are appended only when they are set.
    std::string cs = name.find('=') != std::string::npos ? name : "DSN=" + OdbcBraced(name);
    if (!s.userID.empty()) cs += ";UID=" + OdbcBraced(s.userID);
    if (!s.password.empty()) cs += ";PWD=" + OdbcBraced(s.password);
    return std::make_unique<OdbcEngine>(cs);
  }
  return std::make_unique<OdbcEngine>(FreeTdsConnectionString(s));
}

std::string FreeTdsConnectionString(const TConnectionSettings& s) {
  std::string server = Trim(s.dataSource);
  std::string port;
  // SQL Server's "host,port"; FreeTDS takes the port as a keyword of its own.
  const size_t comma = server.rfind(',');
  // Only digits after the last comma count as a port. "db01,1433" gives server "db01" and
  // PORT=1433, while "db01," and "db01,abc" stay whole as the server name.
  if (comma != std::string::npos && comma + 1 < server.size() &&
      server.find_first_not_of("0123456789", comma + 1) == std::string::npos) {
    port = server.substr(comma + 1);
    server = Trim(server.substr(0, comma));
  }
  std::string cs = "DRIVER={FreeTDS};SERVER=" + OdbcBraced(server);
  if (!port.empty()) cs += ";PORT=" + port;
  // Here UID and PWD are always written, even when empty, unlike the odbc: path.
  return cs + ";DATABASE=" + OdbcBraced(s.initialCatalog) + ";UID=" + OdbcBraced(s.userID) +
         ";PWD=" + OdbcBraced(s.password) + ";ClientCharset=UTF-8;TDS_Version=7.4";
}

}  // namespace korva
