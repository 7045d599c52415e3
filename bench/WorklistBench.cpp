// The re-check worklist of a centre of 1,000 and of 100,000 examinees: the library's
// list (one statement, the deadline and state worked out per row) against reading
// the same rows with the same statement through raw sqlite3.
//
// The worklist reads only the visits, the notices and the "not to be done" records,
// so the database here holds just those: every examinee a first visit, one in five
// concluded for re-check, of those half with a re-check visit (a third of them still
// open), one in four with a notice, one in fifty not to be done.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/BenchPool.h"
#include "common/DateTime.h"
#include "db/EmbeddedSchema.h"
#include "recheck/ReCheckWorklist.h"

namespace {

const char* const kUnits[] = {"某某机械厂", "第一纺织有限公司", "市建筑工程公司", "化工集团",
                              "电子科技有限公司"};
const char* const kHazards[] = {"噪声;", "苯;粉尘;", "粉尘;", "铅;", "高温;噪声;"};

void Exec(sqlite3* db, const std::string& sql) {
  char* error = nullptr;
  if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
    const std::string message = error ? error : "sqlite3_exec failed";
    sqlite3_free(error);
    throw std::runtime_error(message);
  }
}

std::string Day(int offset) { return korva::FormatDate(korva::EncodeDate(2025, 1, 1) + offset); }

// Made once per size and kept in the temporary folder beside the other benchmark
// databases; the name carries the schema's length, so a changed schema makes a new one.
std::string Database(int persons) {
  const std::string path =
      (std::filesystem::temp_directory_path() /
       ("korva-bench-worklist-" + std::to_string(persons) + "-" +
        std::to_string(std::string(korva::EmbeddedSchemaSql()).size()) + ".db"))
          .string();
  if (std::filesystem::exists(path)) return path;
  const std::string building = path + ".building";
  std::filesystem::remove(building);
  korva::CreateEmbeddedDatabase(building);
  sqlite3* db = nullptr;
  sqlite3_open(building.c_str(), &db);
  Exec(db, "BEGIN");
  Exec(db, "insert into TJReCheckDeadline(HazardName, Days) values ('噪声', 30), ('苯', 15), ('铅', 60)");
  sqlite3_stmt* visit = nullptr;
  sqlite3_prepare_v2(db,
                     "insert into TJPersonRecs(BarID, Name, Sex, NameOfUnits, HazardName, RegDate, "
                     "MainDate, TestID, FirstBarID, IsReCheck, IsCheckFlag) values (?1, ?2, ?3, ?4, ?5, "
                     "?6, ?7, ?8, ?9, ?10, ?11)",
                     -1, &visit, nullptr);
  auto addVisit = [&](const std::string& bar, int i, int day, int testID, const std::string& first,
                      int isReCheck, int concluded) {
    const std::string name = std::string(i % 2 ? "王" : "李") + "某" + std::to_string(i);
    const std::string reg = Day(day), main = Day(day + 3);
    sqlite3_reset(visit);
    sqlite3_bind_text(visit, 1, bar.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(visit, 2, name.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(visit, 3, i % 2 ? "男" : "女", -1, SQLITE_STATIC);
    sqlite3_bind_text(visit, 4, kUnits[i % 5], -1, SQLITE_STATIC);
    sqlite3_bind_text(visit, 5, kHazards[(i / 5) % 5], -1, SQLITE_STATIC);
    sqlite3_bind_text(visit, 6, reg.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(visit, 7, main.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_int(visit, 8, testID);
    sqlite3_bind_text(visit, 9, first.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_int(visit, 10, isReCheck);
    sqlite3_bind_int(visit, 11, concluded);
    if (sqlite3_step(visit) != SQLITE_DONE) throw std::runtime_error(sqlite3_errmsg(db));
  };
  for (int i = 0; i < persons; ++i) {
    char bar[16];
    std::snprintf(bar, sizeof bar, "W%08d", i);
    const int day = (i * 7) % 600;
    const bool recheck = i % 5 == 0;
    addVisit(bar, i, day, 0, "", recheck, 1);
    if (!recheck) continue;
    const int k = i / 5;
    if (k % 2 == 0) addVisit(std::string(bar) + "R", i, day + 20, 1, bar, 0, k % 3 != 0);
    if (k % 4 == 1)
      Exec(db, "insert into TJReCheckNotice(FirstBarID, Copy, PrintedAt) values ('" + std::string(bar) +
                   "', '劳动者', '" + Day(day + 5) + "')");
    if (k % 50 == 3)
      Exec(db, "insert into TJReCheckWaiver(FirstBarID, Reason, RecordedAt) values ('" +
                   std::string(bar) + "', '迁居外地', '" + Day(day + 9) + "')");
  }
  sqlite3_finalize(visit);
  Exec(db, "COMMIT");
  Exec(db, "ANALYZE");
  sqlite3_close(db);
  std::filesystem::rename(building, path);
  return path;
}

// The statement the worklist sends without filters.
const char* kRawSQL =
    "select p.BarID, p.Name, p.Sex, p.NameOfUnits, p.HazardName, p.RegDate, p.MainDate, "
    "(select count(*) from TJReCheckNotice n where n.FirstBarID = p.BarID) as Notices, "
    "r.BarID as ReBarID, r.TestID as ReTestID, r.IsCheckFlag as ReConcluded, "
    "w.Reason, w.Note "
    "from TJPersonRecs p "
    "left join TJPersonRecs r on r.FirstBarID = p.BarID and r.TestID = "
    "(select max(x.TestID) from TJPersonRecs x where x.FirstBarID = p.BarID) "
    "left join TJReCheckWaiver w on w.FirstBarID = p.BarID "
    "where p.IsReCheck = 1 and p.FirstBarID = '' "
    "order by p.NameOfUnits, p.BarID";

void BM_Worklist_Library(benchmark::State& state) {
  const std::string path = Database(static_cast<int>(state.range(0)));
  korva::bench::UsePoolOn(path);
  const korva::TDateTime today = korva::EncodeDate(2026, 1, 1);
  size_t rows = 0;
  for (auto _ : state) rows = korva::TReCheckWorklist::List({}, today).size();
  state.counters["rows"] = static_cast<double>(rows);
}

void BM_Worklist_RawSqlite(benchmark::State& state) {
  const std::string path = Database(static_cast<int>(state.range(0)));
  sqlite3* db = nullptr;
  sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(db, kRawSQL, -1, &st, nullptr);
  size_t rows = 0;
  for (auto _ : state) {
    // Every column of every row, as text.
    std::vector<std::vector<std::string>> out;
    sqlite3_reset(st);
    const int columns = sqlite3_column_count(st);
    while (sqlite3_step(st) == SQLITE_ROW) {
      std::vector<std::string>& row = out.emplace_back();
      for (int c = 0; c < columns; ++c) {
        const unsigned char* t = sqlite3_column_text(st, c);
        row.emplace_back(t ? reinterpret_cast<const char*>(t) : "",
                         static_cast<size_t>(sqlite3_column_bytes(st, c)));
      }
    }
    rows = out.size();
    benchmark::DoNotOptimize(out.data());
  }
  sqlite3_finalize(st);
  sqlite3_close(db);
  state.counters["rows"] = static_cast<double>(rows);
}

BENCHMARK(BM_Worklist_Library)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Worklist_RawSqlite)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
