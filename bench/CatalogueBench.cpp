// The item catalogue: loading 5,000 rows of TJItem (4,450 single items, 500
// combined items of 8 members, 50 check sets of 10 combined and 5 single items) and
// expanding every combined item and check set, against reading the same rows with
// raw sqlite3; and pricing check sets by charge type.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/BenchPool.h"
#include "catalogue/Item.h"
#include "catalogue/ItemCharge.h"
#include "catalogue/ItemManager.h"
#include "db/DBConnPool.h"
#include "db/EmbeddedSchema.h"
#include "plugin/SingleComm.h"

namespace {

// Item IDs run 1–4450 for single items, 4451–4950 for combined items and 4951–5000 for check sets,
// because Database assigns IDs in that order.
constexpr int kSingles = 4450;
constexpr int kCombined = 500;
constexpr int kSets = 50;
// Because this is Select *, the raw benchmark's column indices follow TJItem's declared column
// order in the embedded schema.
const char* const kSelect = "Select * from TJItem Where 1=1 Order By ItemType, ItemName ASC";

// Zero-pads an ID to six digits, the ItemCode form used in ItemsString lists: 42 gives 000042.
std::string Code(int n) {
  char text[16];
  std::snprintf(text, sizeof text, "%06d", n);
  return text;
}

const std::string& Database() {
  // Built once per process on first use. Stale database, WAL and shared-memory files are removed
  // and the schema is created. Then all 5,000 rows go in inside one transaction through a single
  // reused statement.
  static const std::string path = [] {
    std::string p = (std::filesystem::temp_directory_path() / "korva-bench-catalogue.db").string();
    std::filesystem::remove(p);
    std::filesystem::remove(p + "-wal");
    std::filesystem::remove(p + "-shm");
    korva::CreateEmbeddedDatabase(p);
    sqlite3* db = nullptr;
    sqlite3_open(p.c_str(), &db);
    sqlite3_exec(db, "begin", nullptr, nullptr, nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db,
                       "insert into TJItem (ItemID, ItemCode, ItemName, AbForPY, ItemUnit, "
                       "LowerLimit, UpLimit, ResultType, UnitPrice, CateId, CateName, "
                       "ChargeType, ItemType, ItemsString, IsHaveExamProcess) values "
                       "(?, ?, ?, 'XM', 'mmol/L', '3.9', '6.1', 1, ?, 3, '生化', ?, ?, ?, 1)",
                       -1, &st, nullptr);
    const char* types[] = {"化验", "检查", "放射", "超声", "心电", "五官", "内科", "外科"};
    int id = 0;
    auto add = [&](int type, const std::string& name, const std::string& chargeType,
                   const std::string& items) {
      ++id;
      sqlite3_bind_int(st, 1, id);
      sqlite3_bind_text(st, 2, Code(id).c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_text(st, 3, name.c_str(), -1, SQLITE_TRANSIENT);
      // Prices cycle through 5 to 94: ID 100 costs 5 + 10 = 15.
      sqlite3_bind_double(st, 4, 5 + id % 90);
      sqlite3_bind_text(st, 5, chargeType.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_int(st, 6, type);
      sqlite3_bind_text(st, 7, items.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_step(st);
      sqlite3_reset(st);
    };
    // Every 17th single item has no charge type; the others take one of eight types by i % 8.
    for (int i = 1; i <= kSingles; ++i)
      add(0, "项目" + std::to_string(i), i % 17 == 0 ? "" : types[i % 8], "");
    for (int i = 0; i < kCombined; ++i) {
      std::string items;
      // Member codes step by 37 through the singles: combined item 0 holds IDs 1, 38, 75, ..., and
      // item 1 starts at 9.
      for (int m = 0; m < 8; ++m) items += Code(1 + (i * 8 + m * 37) % kSingles) + ";";
      // Only every third combined item carries its own charge type.
      add(1, "组合" + std::to_string(i), i % 3 == 0 ? types[i % 8] : "", items);
    }
    for (int i = 0; i < kSets; ++i) {
      std::string items;
      // Each set lists ten consecutive combined items (set 0: IDs 4451–4460, wrapping within the
      // 500) and five singles spaced 11 apart (set 0: 1, 12, 23, 34, 45).
      for (int m = 0; m < 10; ++m) items += Code(kSingles + 1 + (i * 10 + m) % kCombined) + ";";
      for (int m = 0; m < 5; ++m) items += Code(1 + (i * 53 + m * 11) % kSingles) + ";";
      add(2, "套餐" + std::to_string(i), "", items);
    }
    sqlite3_finalize(st);
    sqlite3_exec(db, "commit", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    return p;
  }();
  return path;
}

// Every library benchmark repoints the shared pool here first, since another benchmark may have
// left it on its own database.
void UseLibraryPool() { korva::bench::UsePoolOn(Database()); }

void BM_CatalogueLoad_Library(benchmark::State& state) {
  UseLibraryPool();
  for (auto _ : state) {
    state.PauseTiming();  // freeing the previous catalogue is not loading
    // Deleting the singleton makes the next Instance() build the catalogue again, so each
    // iteration times one full load plus expansion.
    delete korva::TItemManager::AccessInstance(0);
    state.ResumeTiming();
    korva::TItemManager& catalogue = korva::TItemManager::Instance();
    catalogue.Expand();
    benchmark::DoNotOptimize(catalogue.MemberCount());
  }
  // Dropped after the run so a later benchmark does not inherit this catalogue.
  delete korva::TItemManager::AccessInstance(0);
}

// The same rows, every column read into plain fields.
struct RawItem {
  int itemID, checkOrder, dispOrder, resultType, sampleTypeID, cateId, itemType;
  bool isSecCheck, isInUse, isRePorted, isHaveExamProcess, isInstrument;
  double unitPrice;
  std::string itemCode, itemName, abCustom, abForPY, abForWB, aliasID, hintForLower, hintForUpper,
      itemUnit, lowerLimit, upLimit, max, min, naturalResult, sex, standItemName, cateName,
      chargeType, itemsString, valueFormat, excludeItems;
};

// A NULL column yields a null pointer from sqlite3_column_text; it becomes an empty string.
std::string Text(sqlite3_stmt* st, int column) {
  const unsigned char* t = sqlite3_column_text(st, column);
  return t ? reinterpret_cast<const char*>(t) : "";
}

void BM_CatalogueLoad_RawSqlite(benchmark::State& state) {
  sqlite3* db = nullptr;
  // Opened without SQLITE_OPEN_CREATE: the file must already exist, which the Database() call has
  // just ensured.
  sqlite3_open_v2(Database().c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
  for (auto _ : state) {
    std::vector<RawItem> items;
    sqlite3_stmt* st = nullptr;
    // Prepared and finalized inside the loop, so each iteration measures a complete read of all
    // rows.
    sqlite3_prepare_v2(db, kSelect, -1, &st, nullptr);
    while (sqlite3_step(st) == SQLITE_ROW) {
      RawItem r;
      r.itemID = sqlite3_column_int(st, 0);
      r.itemCode = Text(st, 1);
      r.itemName = Text(st, 2);
      r.abCustom = Text(st, 3);
      r.abForPY = Text(st, 4);
      r.abForWB = Text(st, 5);
      r.aliasID = Text(st, 6);
      r.checkOrder = sqlite3_column_int(st, 7);
      r.dispOrder = sqlite3_column_int(st, 8);
      r.hintForLower = Text(st, 9);
      r.hintForUpper = Text(st, 10);
      r.isSecCheck = sqlite3_column_int(st, 11) != 0;
      r.isInUse = sqlite3_column_int(st, 12) != 0;
      r.isRePorted = sqlite3_column_int(st, 13) != 0;
      r.itemUnit = Text(st, 14);
      r.lowerLimit = Text(st, 15);
      r.upLimit = Text(st, 16);
      r.max = Text(st, 17);
      r.min = Text(st, 18);
      r.naturalResult = Text(st, 19);
      r.resultType = sqlite3_column_int(st, 20);
      r.sampleTypeID = sqlite3_column_int(st, 21);
      r.sex = Text(st, 22);
      r.unitPrice = sqlite3_column_double(st, 23);
      r.standItemName = Text(st, 24);
      r.cateId = sqlite3_column_int(st, 25);
      r.cateName = Text(st, 26);
      r.chargeType = Text(st, 27);
      r.itemType = sqlite3_column_int(st, 28);
      r.itemsString = Text(st, 29);
      r.isHaveExamProcess = sqlite3_column_int(st, 30) != 0;
      r.isInstrument = sqlite3_column_int(st, 31) != 0;
      r.valueFormat = Text(st, 32);
      r.excludeItems = Text(st, 33);
      items.push_back(std::move(r));
    }
    sqlite3_finalize(st);
    benchmark::DoNotOptimize(items.data());
  }
  sqlite3_close(db);
}

// Prices a selection of the first state.range(0) check sets.
void BM_CollectCharges_Library(benchmark::State& state) {
  UseLibraryPool();
  // Any catalogue left by an earlier benchmark is discarded before the selection is built and
  // expanded.
  delete korva::TItemManager::AccessInstance(0);
  korva::TItem selection(*korva::TSingleComm::Instance().Pool());
  // Check-set IDs start after the singles and combined items: range 1 selects 4951 alone, and
  // range 50 selects all fifty sets.
  for (int i = 0; i < state.range(0); ++i)
    selection.ItemsString += Code(kSingles + kCombined + 1 + i) + ";";
  // Expansion happens once, outside the timed loop, so iterations time only CollectCharges.
  selection.Expand();
  for (auto _ : state) {
    std::vector<korva::TItemCharge> charges;
    std::string missing;
    korva::CollectCharges(selection, charges, missing);
    benchmark::DoNotOptimize(charges.data());
  }
  selection.ClearMembers();
  delete korva::TItemManager::AccessInstance(0);
}

BENCHMARK(BM_CatalogueLoad_Library)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CatalogueLoad_RawSqlite)->Unit(benchmark::kMillisecond);
// Timed with one set and with all 50 sets.
BENCHMARK(BM_CollectCharges_Library)->Arg(1)->Arg(kSets)->Unit(benchmark::kMicrosecond);

}  // namespace
