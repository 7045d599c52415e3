// The server side of a workstation: opening an examinee (the session's Load and the
// proposal) and registering a re-check visit of 20 items, on PostgreSQL behind a
// loopback proxy that adds 1 ms to every round trip (a LAN, not a local socket),
// each beside a raw libpq baseline that reads or writes the same rows in the fewest
// round trips; and the registration on the embedded engine beside raw sqlite3.
//
// The PostgreSQL cases need a server: KORVA_PG as scripts/pg prints it. Each run
// makes a database of its own there (the generated examination database of 1,000
// examinees copied in) and drops it at the end. Times are wall-clock (the waiting is
// the point); the counters give per operation the statements the library sent and
// the round trips they took.
#include <benchmark/benchmark.h>
#include <libpq-fe.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/BenchLibrary.h"
#include "bench/DelayProxy.h"
#include "bench/Generator.h"
#include "common/Strings.h"
#include "db/PgSchema.h"
#include "recheck/FullCheckResult.h"
#include "recheck/ItemPicker.h"
#include "recheck/ReCheckSession.h"

namespace {

using korva::bench::TDelayProxy;
using korva::bench::TGenLayout;
using korva::bench::TGenParams;
using korva::bench::TLibrary;
using korva::bench::TQuietNotices;

// The examinee count of the generated database that is copied onto the server.
constexpr int kPersons = 1000;
// The delay the proxy adds to each round trip.
constexpr std::chrono::microseconds kRoundTripDelay{1000};

TGenParams Params() {
  TGenParams p;
  p.persons = kPersons;
  return p;
}

// The same cache name and parameters that RecheckBench.cpp uses for 1,000 examinees, so both files
// share one generated database.
const std::string& SqlitePath() {
  static const std::string path =
      korva::bench::CachedDatabase("recheck-" + std::to_string(kPersons), Params());
  return path;
}

// The re-check first visits of the fixed database, taken in the same strided order as
// ReCheckPersons in RecheckBench.cpp.
std::vector<std::string> ReCheckBars() {
  const TGenParams p = Params();
  std::vector<std::string> bars;
  for (int i = 0; i < p.persons; ++i)
    if (korva::bench::IsReCheckPerson(p, i)) bars.push_back(korva::bench::FirstBarID(i));
  std::vector<std::string> spread;
  const size_t n = bars.size(), stride = 7919 % n == 0 ? 1 : 7919;
  for (size_t k = 0; k < n; ++k) spread.push_back(bars[(k * stride) % n]);
  return spread;
}

// Twenty codes: a check set, nine combined items outside it and ten single items
// (as the registration benchmark of RecheckBench.cpp chooses them).
std::string Selection(const TGenLayout& layout, int person) {
  const int firstCombined = layout.singles + 1;
  const int firstSet = firstCombined + layout.combined;
  // The count of single items after the grouped ones: the range the ten singles are drawn from.
  const int standalone = layout.singles - layout.grouped;
  std::string codes = korva::bench::ItemCode(firstSet + person % layout.sets) + ";";
  for (int j = 0; j < 9; ++j)
    codes += korva::bench::ItemCode(firstCombined + (layout.combined / 2 + person + j * 7) %
                                                        layout.combined) +
             ";";
  for (int j = 0; j < 10; ++j)
    codes += korva::bench::ItemCode(layout.grouped + 1 + (standalone / 2 + person + j * 5) %
                                                             standalone) +
             ";";
  return codes;
}

// The tables one visit writes to, with TJPersonRecs last. DeleteVisit deletes in this order, and
// RowsOf reads back in it, so the replayed inserts also end with TJPersonRecs.
const char* const kVisitTables[] = {"TJCheckResults", "TJCheckResultsDesc", "TJCharge", "TJPhoto",
                                    "TJSamples",      "TJBInterface",       "TJPersonRecs"};

// ---- libpq helpers.

struct PgResult {
  // Owns one PGresult and clears it when destroyed, so results are released on every path,
  // including the throws below. It cannot be copied, so there is only one owner.
  PGresult* r;
  explicit PgResult(PGresult* result) : r(result) {}
  ~PgResult() { PQclear(r); }
  PgResult(const PgResult&) = delete;
  PgResult& operator=(const PgResult&) = delete;
};

// Accepts both a result with rows and one without. The error thrown carries the server's message
// followed by the SQL text.
void PgRun(PGconn* c, const std::string& sql) {
  PgResult r(PQexec(c, sql.c_str()));
  const ExecStatusType s = PQresultStatus(r.r);
  if (s != PGRES_COMMAND_OK && s != PGRES_TUPLES_OK)
    throw std::runtime_error("postgres: " + std::string(PQresultErrorMessage(r.r)) + sql);
}

// The value of `key` in the query part of a libpq URI ("...?host=/tmp/x&port=5432").
std::string UriParam(const std::string& uri, const std::string& key) {
  // Only the part after '?' is searched, split at '&', matching the prefix key + "=". For
  // "...?host=/tmp/x&port=5432" and key "port", the result is "5432". A URI without '?' or without
  // the key gives an empty string.
  const size_t q = uri.find('?');
  if (q == std::string::npos) return {};
  size_t at = q + 1;
  while (at < uri.size()) {
    // For the last pair, find returns npos, and the min clamps the end to the URI's length.
    const size_t end = std::min(uri.find('&', at), uri.size());
    const std::string pair = uri.substr(at, end - at);
    if (pair.rfind(key + "=", 0) == 0) return pair.substr(key.size() + 1);
    at = end + 1;
  }
  return {};
}

// The server of KORVA_PG with one benchmark database on it, filled from the
// generated embedded database; dropped again when the process ends.
class TPgBenchServer {
 public:
  // A function-local static: one server object per process, set up on first use and torn down by
  // the destructor at exit.
  static TPgBenchServer& Get() {
    static TPgBenchServer server;
    return server;
  }
  // Available exactly when why_ is empty, since the constructor stores the reason for any failure
  // there.
  bool Available() const { return !why_.empty() ? false : true; }
  const std::string& Why() const { return why_; }

  // A direct connection (no delay), for setting up and cleaning.
  PGconn* Direct() const { return direct_; }
  const std::string& Database() const { return name_; }
  // A proxy that delays every round trip to this server.
  std::unique_ptr<TDelayProxy> Proxy() const {
    // Every call makes a new proxy, forwarding either to the Unix socket path or to the host and
    // port.
    return std::make_unique<TDelayProxy>(socket_, host_, port_, kRoundTripDelay);
  }
  // The library's Data Source for the server behind `proxy`.
  static std::string Source(const TDelayProxy& proxy) {
    return "postgres:127.0.0.1:" + std::to_string(proxy.Port());
  }
  const std::string& User() const { return user_; }
  // A libpq connection to the benchmark database through `proxy`, so each of its round trips is
  // delayed. It throws when the connection fails.
  PGconn* ConnectThrough(const TDelayProxy& proxy) const {
    const std::string port = std::to_string(proxy.Port());
    const char* keys[] = {"host", "port", "dbname", "user", nullptr};
    const char* values[] = {"127.0.0.1", port.c_str(), name_.c_str(), user_.c_str(), nullptr};
    PGconn* c = PQconnectdbParams(keys, values, 0);
    if (PQstatus(c) != CONNECTION_OK)
      throw std::runtime_error(std::string("through the proxy: ") + PQerrorMessage(c));
    return c;
  }

  // The direct connection is closed before the drop. WITH (FORCE) ends any sessions still on the
  // database, and the drop's result is cleared without being checked.
  ~TPgBenchServer() {
    if (direct_) PQfinish(direct_);
    if (admin_) {
      PQclear(PQexec(admin_, ("DROP DATABASE IF EXISTS " + name_ + " WITH (FORCE)").c_str()));
      PQfinish(admin_);
    }
  }

 private:
  TPgBenchServer() {
    const char* uri = std::getenv("KORVA_PG");
    if (!uri || !*uri) {
      why_ = "KORVA_PG is not set (eval \"$(scripts/pg start)\")";
      return;
    }
    const std::string u = uri;
    const std::string host = UriParam(u, "host");
    // atoi gives 0 when there is no port parameter, so the default 5432 is used.
    port_ = std::atoi(UriParam(u, "port").c_str());
    if (port_ == 0) port_ = 5432;
    if (!host.empty() && host[0] == '/')
      socket_ = host + "/.s.PGSQL." + std::to_string(port_);
    else
      host_ = host.empty() ? "127.0.0.1" : host;
    const size_t scheme = u.find("://"), at = u.find('@');
    user_ = scheme != std::string::npos && at != std::string::npos && at > scheme
                ? u.substr(scheme + 3, at - scheme - 3)
                : "postgres";
    // Any failure while creating the database becomes why_, so each PostgreSQL benchmark skips
    // with that message instead of aborting the whole run.
    try {
      Create(u);
    } catch (const std::exception& e) {
      why_ = e.what();
    }
  }

  void Create(const std::string& uri) {
    admin_ = PQconnectdb(uri.c_str());
    if (PQstatus(admin_) != CONNECTION_OK)
      throw std::runtime_error(std::string("KORVA_PG: ") + PQerrorMessage(admin_));
    // The process ID in the name keeps runs that share a server from using the same database.
    name_ = "korva_bench_" + std::to_string(getpid());
    PgRun(admin_, "CREATE DATABASE " + name_ + " TEMPLATE template0 ENCODING 'UTF8'");
    // The schema is created before the copy, because the copy reads each table's columns from
    // information_schema.
    korva::CreatePostgresSchema({name_, "", "", uri});
    // With expand_dbname = 1, libpq parses the first "dbname" value as the whole URI and lets the
    // later "dbname" override its database. direct_ thus keeps KORVA_PG's settings but connects to
    // the new database.
    const char* keys[] = {"dbname", "dbname", nullptr};
    const char* values[] = {uri.c_str(), name_.c_str(), nullptr};
    direct_ = PQconnectdbParams(keys, values, 1);
    if (PQstatus(direct_) != CONNECTION_OK)
      throw std::runtime_error(std::string("benchmark database: ") + PQerrorMessage(direct_));
    PgRun(direct_, "SET client_min_messages = warning");
    CopyFromSqlite();
  }

  // Every table both databases have, the columns both have, through COPY.
  void CopyFromSqlite() {
    sqlite3* db = nullptr;
    sqlite3_open_v2(SqlitePath().c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    std::vector<std::string> tables;
    {
      sqlite3_stmt* st = nullptr;
      sqlite3_prepare_v2(db, "select name from sqlite_master where type = 'table'", -1, &st,
                         nullptr);
      while (sqlite3_step(st) == SQLITE_ROW)
        tables.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
      sqlite3_finalize(st);
    }
    PgRun(direct_, "BEGIN");
    for (const std::string& table : tables) {
      // Table and column names are matched in lower case against the catalog, as PostgreSQL stores
      // unquoted names folded to lower case.
      const std::string lower = korva::LowerCaseAscii(table);
      const char* params[] = {lower.c_str()};
      PgResult columns(PQexecParams(
          direct_,
          "SELECT column_name, data_type FROM information_schema.columns WHERE "
          "table_schema = 'public' AND table_name = $1",
          1, nullptr, params, nullptr, nullptr, 0));
      std::map<std::string, std::string> pgTypes;
      for (int i = 0; i < PQntuples(columns.r); ++i)
        pgTypes[PQgetvalue(columns.r, i, 0)] = PQgetvalue(columns.r, i, 1);
      // Tables that PostgreSQL does not have are skipped.
      if (pgTypes.empty()) continue;
      sqlite3_stmt* st = nullptr;
      if (sqlite3_prepare_v2(db, ("select * from " + table).c_str(), -1, &st, nullptr) !=
          SQLITE_OK)
        continue;
      std::vector<int> picked;
      std::vector<bool> bytea;
      std::string list;
      // Keeps only columns that both databases have. `picked`, `bytea` and `list` stay
      // index-aligned, so the k-th value written matches the k-th listed column.
      for (int c = 0; c < sqlite3_column_count(st); ++c) {
        const std::string name = korva::LowerCaseAscii(sqlite3_column_name(st, c));
        auto found = pgTypes.find(name);
        if (found == pgTypes.end()) continue;
        picked.push_back(c);
        bytea.push_back(found->second == "bytea");
        list += (list.empty() ? "" : ", ") + name;
      }
      if (picked.empty()) {
        sqlite3_finalize(st);
        continue;
      }
      PgRun(direct_, "DELETE FROM " + lower);  // the schema's own rows give way to the copy's
      // COPY in text format: fields separated by tabs, \N for NULL, and backslash escapes, which
      // the loop below produces.
      PgResult start(PQexec(direct_, ("COPY " + lower + " (" + list + ") FROM STDIN").c_str()));
      if (PQresultStatus(start.r) != PGRES_COPY_IN)
        throw std::runtime_error("COPY " + lower + ": " + PQresultErrorMessage(start.r));
      std::string chunk;
      static const char* hex = "0123456789abcdef";
      while (sqlite3_step(st) == SQLITE_ROW) {
        for (size_t k = 0; k < picked.size(); ++k) {
          if (k) chunk += '\t';
          const int c = picked[k];
          if (sqlite3_column_type(st, c) == SQLITE_NULL) {
            chunk += "\\N";
          } else if (bytea[k]) {
            const auto* b = static_cast<const unsigned char*>(sqlite3_column_blob(st, c));
            const int n = sqlite3_column_bytes(st, c);
            // In COPY text a backslash must be doubled, so the stream carries \\x and COPY passes
            // \x to bytea's hex input. For example, bytes 0x0A 0xFF are written as \\x0aff.
            chunk += "\\\\x";
            for (int i = 0; i < n; ++i) {
              chunk += hex[b[i] >> 4];
              chunk += hex[b[i] & 15];
            }
          } else {
            const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(st, c));
            // Text is escaped for COPY: backslash, tab, newline and carriage return become
            // two-character escapes, and every other byte is copied as is.
            for (const char* p = t; *p; ++p) {
              switch (*p) {
                case '\\': chunk += "\\\\"; break;
                case '\t': chunk += "\\t"; break;
                case '\n': chunk += "\\n"; break;
                case '\r': chunk += "\\r"; break;
                default: chunk += *p;
              }
            }
          }
        }
        chunk += '\n';
        // Rows are sent in chunks of about 1 MiB, so the buffer stays bounded for large tables.
        if (chunk.size() > (1 << 20)) {
          PQputCopyData(direct_, chunk.data(), static_cast<int>(chunk.size()));
          chunk.clear();
        }
      }
      sqlite3_finalize(st);
      if (!chunk.empty()) PQputCopyData(direct_, chunk.data(), static_cast<int>(chunk.size()));
      PQputCopyEnd(direct_, nullptr);
      // After PQputCopyEnd, the first result is the COPY's status. The loop below drains any
      // further results until null, leaving the connection ready for the next command.
      PgResult done(PQgetResult(direct_));
      if (PQresultStatus(done.r) != PGRES_COMMAND_OK)
        throw std::runtime_error("COPY " + lower + ": " + PQresultErrorMessage(done.r));
      while (PGresult* more = PQgetResult(direct_)) PQclear(more);
    }
    sqlite3_close(db);
    // The keys the database gives continue after the copied rows.
    PgResult serials(PQexec(
        direct_,
        "SELECT table_name, column_name FROM information_schema.columns WHERE table_schema = "
        "'public' AND (is_identity = 'YES' OR column_default LIKE 'nextval(%')"));
    for (int i = 0; i < PQntuples(serials.r); ++i) {
      const std::string t = PQgetvalue(serials.r, i, 0), c = PQgetvalue(serials.r, i, 1);
      PgRun(direct_, "SELECT setval(pg_get_serial_sequence('" + t + "', '" + c +
                         "'), coalesce((SELECT max(" + c + ") FROM " + t + "), 0) + 1, false)");
    }
    // All copies and sequence resets commit as one transaction. ANALYZE then gives the planner
    // statistics for the copied rows.
    PgRun(direct_, "COMMIT");
    PgRun(direct_, "ANALYZE");
  }

  std::string why_, name_, socket_, host_, user_;
  int port_ = 0;
  PGconn* admin_ = nullptr;
  PGconn* direct_ = nullptr;
};

// Averages per operation. With zero operations it divides by 1, so the counters read as plain
// totals rather than dividing by zero.
void Count(benchmark::State& state, long statements, long roundTrips, long operations) {
  const double n = operations > 0 ? static_cast<double>(operations) : 1.0;
  state.counters["statements"] = benchmark::Counter(static_cast<double>(statements) / n);
  state.counters["round_trips"] = benchmark::Counter(static_cast<double>(roundTrips) / n);
}

// Runs the prepared statements named in `names` with `params` in one pipeline: one
// round trip. Returns the rows read.
long Pipeline(PGconn* c, const std::vector<std::pair<std::string, std::vector<std::string>>>& runs,
              bool prepared) {
  // Every query is sent before the single sync, so the whole batch costs one round trip. Results
  // come back in order, and each query's results end with a null from PQgetResult, hence one inner
  // loop per query.
  PQenterPipelineMode(c);
  for (const auto& [what, params] : runs) {
    std::vector<const char*> values;
    for (const std::string& p : params) values.push_back(p.c_str());
    const int sent =
        prepared ? PQsendQueryPrepared(c, what.c_str(), static_cast<int>(values.size()),
                                       values.data(), nullptr, nullptr, 0)
                 : PQsendQueryParams(c, what.c_str(), static_cast<int>(values.size()), nullptr,
                                     values.data(), nullptr, nullptr, 0);
    if (!sent) throw std::runtime_error(PQerrorMessage(c));
  }
  PQpipelineSync(c);
  long rows = 0;
  std::string error;
  // Only the first error is kept, and reading continues, so the pipeline is fully drained before
  // exiting pipeline mode. After an error, libpq reports the later queries as aborted.
  for (size_t k = 0; k < runs.size(); ++k) {
    while (PGresult* r = PQgetResult(c)) {
      if (PQresultStatus(r) == PGRES_TUPLES_OK) rows += PQntuples(r);
      if (PQresultStatus(r) == PGRES_FATAL_ERROR && error.empty()) error = PQresultErrorMessage(r);
      PQclear(r);
    }
  }
  // The result of PQpipelineSync, read before leaving pipeline mode.
  PQclear(PQgetResult(c));  // the sync
  PQexitPipelineMode(c);
  if (!error.empty()) throw std::runtime_error(error);
  return rows;
}

// ---- Opening an examinee.

void BM_OpenPg_Library(benchmark::State& state) {
  TPgBenchServer& server = TPgBenchServer::Get();
  // Without a server, this benchmark and every other PostgreSQL benchmark report the reason from
  // Why() and skip.
  if (!server.Available()) return state.SkipWithError(server.Why().c_str());
  const std::vector<std::string> bars = ReCheckBars();
  auto proxy = server.Proxy();
  TLibrary library(server.Database(), TPgBenchServer::Source(*proxy), server.User());
  size_t next = 0;
  long proposed = 0, operations = 0;
  // Baselines are taken before the loop, so the counters cover every Load and Propose of the
  // iterations.
  const long statements0 = library.Statements(), trips0 = library.RoundTrips();
  for (auto _ : state) {
    // A new session for each iteration, so each examinee is loaded from the server.
    korva::TReCheckSession session;
    session.Load(bars[next++ % bars.size()]);
    proposed += session.Propose().MemberCount();
    ++operations;
  }
  Count(state, library.Statements() - statements0, library.RoundTrips() - trips0, operations);
  state.counters["proposed"] =
      benchmark::Counter(static_cast<double>(proposed), benchmark::Counter::kAvgIterations);
}

// The three reads of RecheckBench.cpp's raw baseline, with $1 placeholders in place of ?1 and the
// alias v on the derived table.
const char* const kOpenQueries[] = {
    "select * from TJPersonRecs where BarID = $1 union all "
    "select * from (select * from TJPersonRecs where FirstBarID = $1 order by TestID) v",
    "select A.*, B.ItemName, B.SampleTypeID, B.CateID, B.CateName, B.ItemType, "
    "B.ItemsString, B.LowerLimit, B.UpLimit from TJCheckResults A join TJItem B "
    "on A.ItemCode = B.ItemCode where A.BarID in (select BarID from TJPersonRecs "
    "where BarID = $1 union all select BarID from TJPersonRecs where FirstBarID = $1) "
    "and B.IsHaveExamProcess = 1 order by A.TestID, B.DispOrder",
    "select * from TJCheckResultsDesc where BarID in (select BarID from TJPersonRecs "
    "where BarID = $1 union all select BarID from TJPersonRecs where FirstBarID = $1)"};

void BM_OpenPg_RawLibpq(benchmark::State& state) {
  TPgBenchServer& server = TPgBenchServer::Get();
  if (!server.Available()) return state.SkipWithError(server.Why().c_str());
  const std::vector<std::string> bars = ReCheckBars();
  auto proxy = server.Proxy();
  PGconn* c = server.ConnectThrough(*proxy);
  // Prepared once, outside timing, as open0, open1 and open2, each with one parameter.
  for (int k = 0; k < 3; ++k) {
    PgResult prepared(PQprepare(c, ("open" + std::to_string(k)).c_str(), kOpenQueries[k], 1,
                                nullptr));
    if (PQresultStatus(prepared.r) != PGRES_COMMAND_OK) {
      state.SkipWithError(PQresultErrorMessage(prepared.r));
      PQfinish(c);
      return;
    }
  }
  size_t next = 0;
  long operations = 0, rows = 0;
  // The proxy's send count stands for the round trips; the statement count is a fixed three per
  // operation.
  const long sends0 = proxy->Sends();
  for (auto _ : state) {
    const std::string& bar = bars[next++ % bars.size()];
    // One pipeline per examinee: the three prepared queries in a single round trip.
    rows += Pipeline(c, {{"open0", {bar}}, {"open1", {bar}}, {"open2", {bar}}}, true);
    ++operations;
  }
  Count(state, 3 * operations, proxy->Sends() - sends0, operations);
  state.counters["rows"] =
      benchmark::Counter(static_cast<double>(rows), benchmark::Counter::kAvgIterations);
  PQfinish(c);
}

// UseRealTime adds "/real_time" to the names, which tells Main's reporter to use wall-clock time.
// Arg(kPersons) gives both benchmarks the same "/1000" suffix, so the ratio pairs them.
BENCHMARK(BM_OpenPg_Library)->Arg(kPersons)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenPg_RawLibpq)->Arg(kPersons)->UseRealTime()->Unit(benchmark::kMillisecond);

// ---- Registering.

// The rows one registration wrote, per table, without the keys the database gives:
// what a raw baseline writes again under another bar code.
struct TWrittenRow {
  // The table's lower-case name, used as written in the replayed insert.
  std::string table;
  // The column names as PostgreSQL returns them, without identity or serial columns.
  std::vector<std::string> columns;
  // nullopt where the value was NULL.
  std::vector<std::optional<std::string>> values;
  // The index of barid in columns, or -1 when the table has none.
  int barColumn = -1;
};

// Reads every row with the given bar code from each visit table, using information_schema to drop
// the columns whose values the database generates.
std::vector<TWrittenRow> RowsOf(PGconn* c, const std::string& bar) {
  std::vector<TWrittenRow> rows;
  for (const char* table : kVisitTables) {
    const std::string lower = korva::LowerCaseAscii(table);
    const char* params[] = {bar.c_str(), lower.c_str()};
    PgResult r(PQexecParams(c, ("SELECT * FROM " + lower + " WHERE barid = $1").c_str(), 1,
                            nullptr, params, nullptr, nullptr, 0));
    // params + 1 passes only the table name, as $1 of this query.
    PgResult keys(PQexecParams(
        c,
        "SELECT column_name FROM information_schema.columns WHERE table_schema = 'public' AND "
        "table_name = $1 AND (is_identity = 'YES' OR column_default LIKE 'nextval(%')",
        1, nullptr, params + 1, nullptr, nullptr, 0));
    std::vector<std::string> skip;
    for (int i = 0; i < PQntuples(keys.r); ++i) skip.emplace_back(PQgetvalue(keys.r, i, 0));
    for (int i = 0; i < PQntuples(r.r); ++i) {
      TWrittenRow row;
      row.table = lower;
      for (int f = 0; f < PQnfields(r.r); ++f) {
        const std::string name = PQfname(r.r, f);
        if (std::find(skip.begin(), skip.end(), name) != skip.end()) continue;
        // Compared in lower case, as PostgreSQL returns unquoted column names folded.
        if (name == "barid") row.barColumn = static_cast<int>(row.columns.size());
        row.columns.push_back(name);
        row.values.push_back(PQgetisnull(r.r, i, f) ? std::nullopt
                                                    : std::optional<std::string>(
                                                          PQgetvalue(r.r, i, f)));
      }
      rows.push_back(std::move(row));
    }
  }
  return rows;
}

// All deletes go as one multi-statement string in one PQexec on the connection passed in. The
// callers pass Direct(), which bypasses the proxy.
void DeleteVisit(PGconn* c, const std::string& bar) {
  std::string sql;
  for (const char* table : kVisitTables)
    sql += std::string("DELETE FROM ") + table + " WHERE BarID = '" + bar + "';";
  PgRun(c, sql);
}

// A library registration of examinee `k`'s proposal with the chosen 20 items;
// returns the new bar code. `before` / `after` run around the registration itself.
template <class Before, class After>
std::string RegisterOne(const std::string& bar, const TGenLayout& layout, size_t k,
                        TQuietNotices& notices, Before&& before, After&& after) {
  // Loads and proposes before the selection is applied. before() and after() bracket only
  // Register, so a caller can time that call alone.
  korva::TReCheckSession session;
  session.Load(bar);
  session.Propose();
  korva::RebuildSelection(session.Engine().ProposedItems(), Selection(layout, static_cast<int>(k)));
  before();
  std::string registered = session.Register("HT-1", notices);
  after();
  return registered;
}

void BM_RegisterPg_Library(benchmark::State& state) {
  TPgBenchServer& server = TPgBenchServer::Get();
  if (!server.Available()) return state.SkipWithError(server.Why().c_str());
  const std::vector<std::string> bars = ReCheckBars();
  const TGenLayout layout(Params());
  auto proxy = server.Proxy();
  TLibrary library(server.Database(), TPgBenchServer::Source(*proxy), server.User());
  TQuietNotices notices;
  size_t next = 0;
  long statements = 0, trips = 0, operations = 0, s0 = 0, t0 = 0;
  for (auto _ : state) {
    // Timing is paused from the start of each iteration. The before lambda takes the counters and
    // resumes timing, and the after lambda pauses it again and adds the differences.
    state.PauseTiming();
    const size_t k = next++ % bars.size();
    const std::string bar = RegisterOne(
        bars[k], layout, k, notices,
        [&] {
          s0 = library.Statements();
          t0 = library.RoundTrips();
          state.ResumeTiming();
        },
        [&] {
          state.PauseTiming();
          statements += library.Statements() - s0;
          trips += library.RoundTrips() - t0;
        });
    ++operations;
    DeleteVisit(server.Direct(), bar);
    // Resumed so each iteration ends as it began, with the timer running; the next iteration
    // pauses it again at once.
    state.ResumeTiming();
  }
  Count(state, statements, trips, operations);
  state.counters["warnings"] =
      benchmark::Counter(static_cast<double>(notices.warnings), benchmark::Counter::kAvgIterations);
}

void BM_RegisterPg_RawLibpq(benchmark::State& state) {
  TPgBenchServer& server = TPgBenchServer::Get();
  if (!server.Available()) return state.SkipWithError(server.Why().c_str());
  const std::vector<std::string> bars = ReCheckBars();
  const TGenLayout layout(Params());
  // What the library writes for one registration, read back once.
  std::vector<TWrittenRow> written;
  {
    auto proxy = server.Proxy();
    TLibrary library(server.Database(), TPgBenchServer::Source(*proxy), server.User());
    TQuietNotices notices;
    // Empty lambdas, as this one registration only produces the rows to replay and is not timed.
    const std::string bar = RegisterOne(bars[0], layout, 0, notices, [] {}, [] {});
    written = RowsOf(server.Direct(), bar);
    DeleteVisit(server.Direct(), bar);
  }
  auto proxy = server.Proxy();
  PGconn* c = server.ConnectThrough(*proxy);
  std::vector<std::pair<std::string, std::vector<std::string>>> runs;
  std::vector<std::vector<bool>> nulls;
  // BEGIN and COMMIT are pipelined together with the inserts, so a whole registration costs one
  // round trip.
  runs.push_back({"BEGIN", {}});
  for (const TWrittenRow& row : written) {
    std::string list, markers;
    std::vector<std::string> values;
    for (size_t f = 0; f < row.columns.size(); ++f) {
      if (!row.values[f]) continue;  // the column's default, NULL where there is none
      list += (list.empty() ? "" : ", ") + row.columns[f];
      // Markers are numbered by the values kept: with columns a (NULL), b and c, the list is "b,
      // c" and the markers are "$1, $2".
      markers += (markers.empty() ? "$" : ", $") + std::to_string(values.size() + 1);
      // The barid slot stays empty here and is filled with each iteration's bar code.
      values.push_back(static_cast<int>(f) == row.barColumn ? std::string() : *row.values[f]);
    }
    runs.push_back({"INSERT INTO " + row.table + " (" + list + ") VALUES (" + markers + ")",
                    std::move(values)});
  }
  runs.push_back({"COMMIT", {}});
  // Where the bar code goes in each insert's values.
  std::vector<int> barAt(runs.size(), -1);
  for (size_t i = 0; i < written.size(); ++i) {
    // `at` counts only kept, non-NULL columns, so it indexes the values vector. It stays -1 when
    // barid is NULL or absent.
    int at = -1, kept = 0;
    for (size_t f = 0; f < written[i].columns.size(); ++f) {
      if (!written[i].values[f]) continue;
      if (static_cast<int>(f) == written[i].barColumn) at = kept;
      ++kept;
    }
    barAt[i + 1] = at;
  }
  long operations = 0, serial = 0;
  const long sends0 = proxy->Sends();
  long sends = 0;
  for (auto _ : state) {
    char bar[32];
    std::snprintf(bar, sizeof bar, "RW%08ld", ++serial);
    for (size_t i = 0; i < runs.size(); ++i)
      if (barAt[i] >= 0) runs[i].second[static_cast<size_t>(barAt[i])] = bar;
    // Not prepared: each statement's text is sent again with its parameters on every iteration.
    Pipeline(c, runs, false);
    ++operations;
    state.PauseTiming();
    // Assigned, not added: the difference from sends0 is cumulative, so after the last iteration
    // it covers all of them.
    sends = proxy->Sends() - sends0;
    DeleteVisit(server.Direct(), bar);
    state.ResumeTiming();
  }
  // Statements per operation: the inserts plus BEGIN and COMMIT.
  Count(state, static_cast<long>(runs.size()) * operations, sends, operations);
  // The number of rows one registration writes, reported as is rather than averaged over
  // iterations.
  state.counters["rows"] = benchmark::Counter(static_cast<double>(written.size()));
  PQfinish(c);
}

BENCHMARK(BM_RegisterPg_Library)->Arg(kPersons)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RegisterPg_RawLibpq)->Arg(kPersons)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
