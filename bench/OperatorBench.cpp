// OpenSQL through TDBOperator against the same query through raw sqlite3, on one
// prepared database: a one-row lookup by key and a 1,000-row read.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <filesystem>
#include <string>

#include "bench/BenchPool.h"
#include "db/DBConnPool.h"
#include "db/DBOperator.h"

namespace {

// Builds the benchmark database once per process. The lambda that initialises the function-local
// static runs only on the first call: it removes any earlier file, creates the table and inserts
// 20,000 rows in one transaction. Later calls just return the path.
const std::string& Database() {
  static const std::string path = [] {
    std::string p = (std::filesystem::temp_directory_path() / "korva-bench-operator.db").string();
    std::filesystem::remove(p);
    sqlite3* db = nullptr;
    sqlite3_open(p.c_str(), &db);
    // The trailing "begin;" opens the transaction that the "commit;" after the insert loop closes,
    // so all 20,000 inserts are written as one transaction.
    sqlite3_exec(db,
                 "create table TJPersonRecs(BarID varchar(20) primary key, Name varchar(40), "
                 "Sex varchar(4), Age int, NameOfUnits varchar(60), RegDate datetime);"
                 "begin;",
                 nullptr, nullptr, nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db,
                       "insert into TJPersonRecs values(?, ?, '男', ?, '某某机械厂', '2026-12-11')",
                       -1, &st, nullptr);
    for (int i = 0; i < 20000; ++i) {
      char bar[32];
      // A bar code is the fixed prefix plus the index zero-padded to six digits: i = 42 gives
      // "261211000042". Text order therefore matches index order, which kRangeSQL relies on.
      std::snprintf(bar, sizeof bar, "261211%06d", i);
      sqlite3_bind_text(st, 1, bar, -1, SQLITE_TRANSIENT);
      sqlite3_bind_text(st, 2, ("张三" + std::to_string(i)).c_str(), -1, SQLITE_TRANSIENT);
      // Ages cycle through 20..59.
      sqlite3_bind_int(st, 3, 20 + i % 40);
      sqlite3_step(st);
      sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    sqlite3_exec(db, "commit;", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    return p;
  }();
  return path;
}

// i % 20000 keeps lookups within the inserted rows and wraps after the last one: i = 20005 looks
// up index 5, "261211000005".
std::string LookupSQL(int i) {
  char bar[32];
  std::snprintf(bar, sizeof bar, "261211%06d", i % 20000);
  return std::string("Select * from TJPersonRecs Where BarID = '") + bar + "'";
}

// Indexes 5000..5999 of the generated bar codes, so the query returns exactly 1,000 rows.
const char* kRangeSQL =
    "select * from TJPersonRecs where BarID >= '261211005000' and BarID < '261211006000'";

// Points the library's pool at the prepared database, then connects the new operator for the
// calling thread before it is used.
korva::TIntfPtr<korva::IDBOperator> Operator() {
  korva::bench::UsePoolOn(Database());
  auto op = korva::TDBConnPool::GetDBConnPool()->CreateOperator();
  op->Connect(korva::CurrentThreadID());
  return op;
}

// Reads every column of every row the way the library's records do: by name.
size_t ReadAll(korva::TDataSet* ds) {
  size_t bytes = 0;
  for (; !ds->Eof(); ds->Next()) {
    bytes += ds->FieldByName("BarID").AsString().size();
    bytes += ds->FieldByName("Name").AsString().size();
    bytes += ds->FieldByName("Sex").AsString().size();
    bytes += static_cast<size_t>(ds->FieldByName("Age").AsInteger());
    bytes += ds->FieldByName("NameOfUnits").AsString().size();
    bytes += ds->FieldByName("RegDate").AsString().size();
  }
  return bytes;
}

// Reads the same six columns as ReadAll, but by position: column 3 (Age) as an integer and the
// rest as text, with NULL counted as empty. The statement is prepared and finalized on every call,
// as OpenSQL is called once per iteration.
size_t RawQuery(sqlite3* db, const std::string& sql) {
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr);
  size_t bytes = 0;
  while (sqlite3_step(st) == SQLITE_ROW) {
    for (int c = 0; c < 6; ++c) {
      if (c == 3) {
        bytes += static_cast<size_t>(sqlite3_column_int(st, c));
      } else {
        const unsigned char* t = sqlite3_column_text(st, c);
        bytes += std::string(t ? reinterpret_cast<const char*>(t) : "").size();
      }
    }
  }
  sqlite3_finalize(st);
  return bytes;
}

sqlite3* RawOpen() {
  sqlite3* db = nullptr;
  sqlite3_open_v2(Database().c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
  return db;
}

void BM_Lookup_Operator(benchmark::State& state) {
  auto op = Operator();
  int i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(ReadAll(op->OpenSQL(LookupSQL(i++))));
}

void BM_Lookup_RawSqlite(benchmark::State& state) {
  sqlite3* db = RawOpen();
  int i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(RawQuery(db, LookupSQL(i++)));
  sqlite3_close(db);
}

void BM_Read1000_Operator(benchmark::State& state) {
  auto op = Operator();
  for (auto _ : state) benchmark::DoNotOptimize(ReadAll(op->OpenSQL(kRangeSQL)));
}

void BM_Read1000_RawSqlite(benchmark::State& state) {
  sqlite3* db = RawOpen();
  for (auto _ : state) benchmark::DoNotOptimize(RawQuery(db, kRangeSQL));
  sqlite3_close(db);
}

BENCHMARK(BM_Lookup_Operator);
BENCHMARK(BM_Lookup_RawSqlite);
BENCHMARK(BM_Read1000_Operator);
BENCHMARK(BM_Read1000_RawSqlite);

}  // namespace

namespace {
// Opens the 1,000-row query and asks only for its record count, reading no field by name. Compared
// with BM_Read1000_Operator, it separates the cost of opening from the cost of reading.
void BM_Read1000Open_Operator(benchmark::State& state) {
  auto op = Operator();
  for (auto _ : state) benchmark::DoNotOptimize(op->OpenSQL(kRangeSQL)->RecordCount());
}
BENCHMARK(BM_Read1000Open_Operator);
}  // namespace
