// The re-check engine on a generated examination database of 1,000 and of 100,000
// examinees: loading an examinee and proposing the re-check items, against reading
// the same visits, results and criteria with raw sqlite3; and registering a re-check
// visit of 20 chosen items (a check set among them), with the number of statements
// a registration sends.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/BenchLibrary.h"
#include "bench/Generator.h"
#include "common/Strings.h"
#include "catalogue/CheckResultManager.h"
#include "catalogue/Item.h"
#include "catalogue/ItemManager.h"
#include "catalogue/SampleType.h"
#include "common/Notices.h"
#include "db/DBConnPool.h"
#include "db/DBConnection.h"
#include "db/SqliteEngine.h"
#include "persist/Numbering.h"
#include "plugin/HostInterfaces.h"
#include "plugin/SingleComm.h"
#include "recheck/FullCheckResult.h"

namespace {

using korva::bench::TGenLayout;
using korva::bench::TLibrary;
using korva::bench::TQuietNotices;
using korva::bench::TGenParams;

// The parameters for `persons` examinees, with every other field at its default. The database
// cache, the bar codes and the layout are all derived from this one value.
TGenParams Params(int persons) {
  TGenParams p;
  p.persons = persons;
  return p;
}

// Keeps one path per examinee count in a function-local map, so each size is looked up or
// generated once per process. The returned reference stays valid because std::map does not move
// its elements when others are added.
const std::string& Database(int persons) {
  static std::map<int, std::string> paths;
  auto it = paths.find(persons);
  if (it == paths.end())
    it = paths.emplace(persons, korva::bench::CachedDatabase("recheck-" + std::to_string(persons),
                                                             Params(persons)))
             .first;
  return it->second;
}

// The first visits concluded "examine again", spread over the whole database.
std::vector<std::string> ReCheckPersons(int persons) {
  const TGenParams p = Params(persons);
  std::vector<std::string> bars;
  for (int i = 0; i < persons; ++i)
    if (korva::bench::IsReCheckPerson(p, i)) bars.push_back(korva::bench::FirstBarID(i));
  // A fixed stride, so successive iterations do not read neighbouring pages.
  std::vector<std::string> spread;
  // The k-th pick is bars[(k * stride) % n]; when n divides 7919 exactly, the stride falls back to
  // 1, which is plain order. For example, with n = 10, 7919 % 10 = 9, so k = 0, 1, 2 pick indexes
  // 0, 9, 8.
  const size_t n = bars.size(), stride = 7919 % n == 0 ? 1 : 7919;
  for (size_t k = 0; k < n; ++k) spread.push_back(bars[(k * stride) % n]);
  return spread;
}

// ---- Loading and proposing.

void BM_LoadPropose_Engine(benchmark::State& state) {
  // The examinee count from the Arg list at registration, 1,000 or 100,000.
  const int persons = static_cast<int>(state.range(0));
  const std::string& path = Database(persons);
  const std::vector<std::string> bars = ReCheckPersons(persons);
  TLibrary library(path);
  // Counting starts here, before the loop, so the statement counter covers the load and the
  // proposal of every iteration.
  library.CountStatements();
  size_t next = 0;
  long proposed = 0;
  for (auto _ : state) {
    // A fresh engine each iteration, so nothing loaded for one examinee carries over to the next.
    korva::TFullCheckResult engine;
    engine.Load("BarID = '" + bars[next++ % bars.size()] + "'");
    proposed += engine.ProposeReCheckItems().MemberCount();
  }
  // kAvgIterations divides these totals by the iteration count, giving proposed items and
  // statements per examinee.
  state.counters["proposed"] =
      benchmark::Counter(static_cast<double>(proposed), benchmark::Counter::kAvgIterations);
  state.counters["statements"] = benchmark::Counter(static_cast<double>(library.statements),
                                                    benchmark::Counter::kAvgIterations);
}

// One prepared statement, run again for each examinee.
class TRawQuery {
 public:
  // Prepared once and run again by Rows for each examinee. Copying is deleted because two copies
  // would finalize the same statement.
  TRawQuery(sqlite3* db, const char* sql) { sqlite3_prepare_v2(db, sql, -1, &st_, nullptr); }
  ~TRawQuery() { sqlite3_finalize(st_); }
  TRawQuery(const TRawQuery&) = delete;
  TRawQuery& operator=(const TRawQuery&) = delete;

  // Every column of every row, as text, for the bar code `bar`.
  std::vector<std::vector<std::string>> Rows(const std::string& bar) {
    // The reset comes before the bind so the statement can run again after the previous examinee's
    // rows were stepped through. ?1 appears several times in each query, so this one binding fills
    // every place.
    sqlite3_reset(st_);
    sqlite3_bind_text(st_, 1, bar.data(), static_cast<int>(bar.size()), SQLITE_TRANSIENT);
    std::vector<std::vector<std::string>> rows;
    const int columns = sqlite3_column_count(st_);
    while (sqlite3_step(st_) == SQLITE_ROW) {
      std::vector<std::string>& row = rows.emplace_back();
      row.reserve(static_cast<size_t>(columns));
      for (int c = 0; c < columns; ++c) {
        const unsigned char* t = sqlite3_column_text(st_, c);
        // The length comes from sqlite3_column_bytes, called after sqlite3_column_text, so the
        // string keeps the exact byte count. A NULL becomes an empty string.
        row.emplace_back(t ? reinterpret_cast<const char*>(t) : "",
                         static_cast<size_t>(sqlite3_column_bytes(st_, c)));
      }
    }
    return rows;
  }

 private:
  sqlite3_stmt* st_ = nullptr;
};

void BM_LoadPropose_RawSqlite(benchmark::State& state) {
  const int persons = static_cast<int>(state.range(0));
  const std::string& path = Database(persons);
  const std::vector<std::string> bars = ReCheckPersons(persons);
  sqlite3* db = nullptr;
  // The baseline opens its own connection to the same file, outside the library's pool.
  sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
  {
    // The visits, then all their results with the catalogue columns, then all
    // their criteria: three queries per examinee.
    TRawQuery visits(db,
                     "select * from TJPersonRecs where BarID = ?1 union all "
                     "select * from (select * from TJPersonRecs where FirstBarID = ?1 order by TestID)");
    // The visit set is the first visit by BarID plus the visits naming it as FirstBarID, as in the
    // first query. Results are joined to catalogue columns, filtered to IsHaveExamProcess = 1 and
    // ordered by visit, then display order.
    TRawQuery results(db,
                      "select A.*, B.ItemName, B.SampleTypeID, B.CateID, B.CateName, B.ItemType, "
                      "B.ItemsString, B.LowerLimit, B.UpLimit from TJCheckResults A join TJItem B "
                      "on A.ItemCode = B.ItemCode where A.BarID in (select BarID from TJPersonRecs "
                      "where BarID = ?1 union all select BarID from TJPersonRecs where FirstBarID = ?1) "
                      "and B.IsHaveExamProcess = 1 order by A.TestID, B.DispOrder");
    TRawQuery descs(db,
                    "select * from TJCheckResultsDesc where BarID in (select BarID from TJPersonRecs "
                    "where BarID = ?1 union all select BarID from TJPersonRecs where FirstBarID = ?1)");
    size_t next = 0;
    for (auto _ : state) {
      const std::string& bar = bars[next++ % bars.size()];
      auto v = visits.Rows(bar);
      auto r = results.Rows(bar);
      auto d = descs.Rows(bar);
      // The row counts are passed to DoNotOptimize so the three reads are not optimised away.
      benchmark::DoNotOptimize(v.size() + r.size() + d.size());
    }
  }
  // The inner block has already ended, so the three TRawQuery destructors finalize their
  // statements before the close; sqlite3_close refuses to close a connection that still has
  // unfinalized statements.
  sqlite3_close(db);
}

// Two sizes of the same benchmark, so Main's growth table reports the 100,000-examinee time over
// the 1,000-examinee time.
BENCHMARK(BM_LoadPropose_Engine)->Arg(1000)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LoadPropose_RawSqlite)->Arg(1000)->Arg(100000)->Unit(benchmark::kMicrosecond);

// ---- Registering.

// Twenty codes: a check set, nine combined items outside it and ten single items.
std::string Selection(const TGenLayout& layout, int person) {
  // Item IDs follow TGenLayout: singles 1..singles, then the combined items, then the check sets
  // last.
  const int firstCombined = layout.singles + 1;
  const int firstSet = firstCombined + layout.combined;
  const int standalone = layout.singles - layout.grouped;
  // One check set, chosen by person modulo the number of sets.
  std::string codes = korva::bench::ItemCode(firstSet + person % layout.sets) + ";";
  // Nine combined items, starting half way through the combined range in steps of 7 and wrapping
  // within it. With 100 combined items and person 0, the offsets are 50, 57, ..., 99, then 106 %
  // 100 = 6.
  for (int j = 0; j < 9; ++j)
    codes += korva::bench::ItemCode(firstCombined + (layout.combined / 2 + person + j * 7) % layout.combined) + ";";
  // Ten single items from grouped+1..singles, the singles that are not members of combined items,
  // starting half way through that range in steps of 5.
  for (int j = 0; j < 10; ++j)
    codes += korva::bench::ItemCode(layout.grouped + 1 + (standalone / 2 + person + j * 5) % standalone) + ";";
  return codes;
}

void BM_Register_Engine(benchmark::State& state) {
  const int persons = static_cast<int>(state.range(0));
  const std::string& path = Database(persons);
  const std::vector<std::string> bars = ReCheckPersons(persons);
  const TGenLayout layout(Params(persons));
  TLibrary library(path);
  // The registered visits are removed again, so the database stays as generated.
  sqlite3* cleaner = nullptr;
  sqlite3_open_v2(path.c_str(), &cleaner, SQLITE_OPEN_READWRITE, nullptr);
  // The busy timeout makes the cleaner wait up to 10 seconds for the library's connection to
  // release its lock, rather than fail at once with SQLITE_BUSY.
  sqlite3_busy_timeout(cleaner, 10000);
  TQuietNotices notices;
  size_t next = 0;
  long statements = 0, registrations = 0;
  bool counting = false;
  for (auto _ : state) {
    // Only RegisterReCheck is timed; loading, choosing, counting and cleaning all run while timing
    // is paused.
    state.PauseTiming();
    const size_t k = next++ % bars.size();
    auto engine = std::make_unique<korva::TFullCheckResult>();
    engine->Load("BarID = '" + bars[k] + "'");
    korva::RebuildSelection(engine->ProposedItems(), Selection(layout, static_cast<int>(k)));
    // Counting is switched on once, after the first Load. Each registration's count is the
    // difference taken around RegisterReCheck, so statements from loading never enter it.
    if (!counting) {
      library.CountStatements();
      counting = true;
    }
    const long before = library.statements;
    state.ResumeTiming();
    // Returns the new visit's bar code, which the delete below uses to remove every row the
    // registration wrote.
    const std::string bar = engine->RegisterReCheck("HT-1", notices);
    state.PauseTiming();
    statements += library.statements - before;
    ++registrations;
    engine.reset();
    std::string sql;
    // One exec batch deletes the new bar code's rows from every visit table, with TJPersonRecs
    // last, so the next iteration starts from the generated database.
    for (const char* table : {"TJCheckResults", "TJCheckResultsDesc", "TJCharge", "TJPhoto",
                              "TJSamples", "TJBInterface", "TJPersonRecs"})
      sql += std::string("delete from ") + table + " where BarID = '" + bar + "';";
    sqlite3_exec(cleaner, sql.c_str(), nullptr, nullptr, nullptr);
    state.ResumeTiming();
  }
  sqlite3_close(cleaner);
  // statements is a total over all registrations and is divided here by hand into a
  // per-registration figure; it is 0 when no iteration ran.
  state.counters["statements"] =
      benchmark::Counter(registrations ? static_cast<double>(statements) / registrations : 0);
  state.counters["warnings"] =
      benchmark::Counter(static_cast<double>(notices.warnings), benchmark::Counter::kAvgIterations);
}

BENCHMARK(BM_Register_Engine)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);

// The rows one library registration writes, written again under new bar codes with
// raw sqlite3: one prepared insert per table, all in one transaction.
void BM_Register_RawSqlite(benchmark::State& state) {
  const int persons = static_cast<int>(state.range(0));
  const std::string& path = Database(persons);
  const std::vector<std::string> bars = ReCheckPersons(persons);
  const TGenLayout layout(Params(persons));
  // The rows are read back and inserted in this order each iteration, with TJPersonRecs first.
  const char* const tables[] = {"TJPersonRecs", "TJCheckResults", "TJCheckResultsDesc",
                                "TJCharge",     "TJPhoto",        "TJSamples",
                                "TJBInterface"};
  sqlite3* db = nullptr;
  sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
  sqlite3_busy_timeout(db, 10000);
  // Deletes one bar code's rows with one statement per table. It is used both after the library's
  // registration and after each timed replay.
  auto clean = [db, &tables](const std::string& bar) {
    for (const char* table : tables)
      sqlite3_exec(db, (std::string("delete from ") + table + " where BarID = '" + bar + "'").c_str(),
                   nullptr, nullptr, nullptr);
  };
  // One registration through the library, read back: per row its table, the insert
  // and the values (the key the database gives left out).
  struct Row {
    // Shared with other rows that have the same column list; it is owned by `inserts` and
    // finalized once at the end.
    sqlite3_stmt* insert = nullptr;
    // Duplicated values, owned by the row and freed after the loop, one per inserted column in
    // column order.
    std::vector<sqlite3_value*> values;
    // The index of BarID among the values, or -1 when the table has no BarID column.
    int barAt = -1;
  };
  std::vector<Row> rows;
  // One prepared insert per distinct SQL text, so rows of the same table with the same columns
  // share a statement.
  std::map<std::string, sqlite3_stmt*> inserts;
  {
    TLibrary library(path);
    TQuietNotices notices;
    korva::TFullCheckResult engine;
    engine.Load("BarID = '" + bars[0] + "'");
    korva::RebuildSelection(engine.ProposedItems(), Selection(layout, 0));
    // A single library registration, done once outside timing, supplies the rows that every
    // iteration replays.
    const std::string bar = engine.RegisterReCheck("HT-1", notices);
    for (const char* table : tables) {
      sqlite3_stmt* read = nullptr;
      sqlite3_prepare_v2(db, (std::string("select * from ") + table + " where BarID = ?1").c_str(),
                         -1, &read, nullptr);
      sqlite3_bind_text(read, 1, bar.c_str(), -1, SQLITE_TRANSIENT);
      while (sqlite3_step(read) == SQLITE_ROW) {
        Row row;
        std::string columns, markers;
        for (int c = 0; c < sqlite3_column_count(read); ++c) {
          const std::string name = sqlite3_column_name(read, c);
          if (korva::SameTextAscii(name, "ID")) continue;  // the key the database gives
          // Set before the value is pushed, so it equals the index that the BarID value takes.
          if (korva::SameTextAscii(name, "BarID")) row.barAt = static_cast<int>(row.values.size());
          columns += (columns.empty() ? "" : ", ") + name;
          // The first column leaves `columns` without a comma and adds "?"; each later column adds
          // ", ?". Three columns therefore give "?, ?, ?".
          markers += columns.find(',') == std::string::npos ? "?" : ", ?";
          // The value is duplicated because a column value is valid only until the read statement
          // steps again or is finalized.
          row.values.push_back(sqlite3_value_dup(sqlite3_column_value(read, c)));
        }
        const std::string sql =
            std::string("insert into ") + table + " (" + columns + ") values (" + markers + ")";
        // A reference into the map: a new key starts as nullptr, so the insert is prepared only
        // the first time its SQL text is seen.
        sqlite3_stmt*& insert = inserts[sql];
        if (!insert) sqlite3_prepare_v2(db, sql.c_str(), -1, &insert, nullptr);
        row.insert = insert;
        rows.push_back(std::move(row));
      }
      sqlite3_finalize(read);
    }
    // The library's visit is deleted again, so its rows are kept only in memory for replay.
    clean(bar);
  }
  long serial = 0;
  for (auto _ : state) {
    char bar[32];
    // A new bar code for each iteration, "RW" plus an eight-digit serial: serial 1 gives
    // "RW00000001".
    std::snprintf(bar, sizeof bar, "RW%08ld", ++serial);
    // BEGIN IMMEDIATE takes the write lock at once, and every row insert up to the commit runs in
    // this one transaction.
    sqlite3_exec(db, "begin immediate", nullptr, nullptr, nullptr);
    for (const Row& row : rows) {
      sqlite3_reset(row.insert);
      for (size_t k = 0; k < row.values.size(); ++k) {
        // Parameters are 1-based, hence k + 1. The BarID slot takes the new bar code; every other
        // slot takes the saved value.
        if (static_cast<int>(k) == row.barAt)
          sqlite3_bind_text(row.insert, static_cast<int>(k) + 1, bar, -1, SQLITE_TRANSIENT);
        else
          sqlite3_bind_value(row.insert, static_cast<int>(k) + 1, row.values[k]);
      }
      sqlite3_step(row.insert);
    }
    sqlite3_exec(db, "commit", nullptr, nullptr, nullptr);
    state.PauseTiming();
    clean(bar);
    state.ResumeTiming();
  }
  // One insert per row, plus BEGIN and COMMIT.
  state.counters["statements"] = benchmark::Counter(static_cast<double>(rows.size() + 2));
  // After the loop, each duplicated value is freed, then each shared insert is finalized once
  // through the map.
  for (Row& row : rows)
    for (sqlite3_value* v : row.values) sqlite3_value_free(v);
  for (auto& [sql, insert] : inserts) sqlite3_finalize(insert);
  sqlite3_close(db);
}

// Run only on the 1,000-examinee database.
BENCHMARK(BM_Register_RawSqlite)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace
