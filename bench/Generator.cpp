/*
 * Builds a generated examination database in SQLite from a handful of counts and a seed: first the
 * item catalogue and its side tables, then every examinee's visits with results, descriptions,
 * samples, photos and charges. All randomness comes from TRandom streams keyed by the seed and an
 * object number, so the same parameters always give the same rows. The per-person shape uses its
 * own stream, which lets IsReCheckPerson and ReCheckVisitCount answer without generating anything.
 * CachedDatabase reuses a temp-directory file whose stamp matches the parameters, and otherwise
 * rebuilds it.
 */
#include "bench/Generator.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "db/EmbeddedSchema.h"
#include "db/SqliteWriter.h"
#include "records/JpegImage.h"

namespace korva::bench {
namespace {

namespace fs = std::filesystem;

// Scrambles a 64-bit value with a fixed add and shift-xor-multiply rounds. Equal inputs give equal
// outputs, and it serves both to seed TRandom and to step it.
std::uint64_t Mix(std::uint64_t x) {
  x += 0x9e3779b97f4a7c15ULL;
  x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ULL;
  x = (x ^ (x >> 27)) * 0x94d049bb133111ebULL;
  return x ^ (x >> 31);
}

// A deterministic stream of numbers for one object.
class TRandom {
 public:
  // Seed and stream are mixed together, so persons with adjacent numbers still start from
  // differing states.
  TRandom(std::uint64_t seed, std::uint64_t stream) : state_(Mix(seed * 0x100000001b3ULL ^ Mix(stream))) {}
  std::uint64_t Next() { return state_ = Mix(state_); }
  // Next() % n, or 0 when n is not positive: Below(10) gives 0 to 9.
  int Below(int n) { return n <= 0 ? 0 : static_cast<int>(Next() % static_cast<std::uint64_t>(n)); }

 private:
  std::uint64_t state_;
};

using sqlitewriter::Check;
using sqlitewriter::Exec;
using sqlitewriter::TInsert;

const char* const kChargeTypes[] = {"化验费", "检查费", "放射费", "超声费", "心电费", "五官费"};
const char* const kCareers[] = {"上岗前", "在岗期间", "离岗时"};
const char* const kHazards[] = {"噪声", "苯", "粉尘", "铅", "高温", "甲醛", "苯系物", "电焊烟尘",
                                "振动", "紫外线", "硫化氢", "氨", "汞", "锰", "二氧化硅",
                                "一氧化碳", "正己烷", "三氯乙烯", "石棉", "电离辐射"};
constexpr int kHazardCount = 20;
const char* const kUnits[] = {"某某机械厂", "第一纺织有限公司", "市建筑工程公司", "化工集团",
                              "电子科技有限公司"};

// Months are taken as 28 days and years as 12 of them: offset 30 gives month 2, day 3, and offset
// 340 gives the next year, month 1, day 5.
std::string Date(int dayOffset) {
  // Days after 2025-01-01, months of 28 days are plenty for generated data.
  const int year = 2025 + dayOffset / 336;
  const int month = 1 + (dayOffset / 28) % 12;
  const int day = 1 + dayOffset % 28;
  char text[48];  // room for any int: no -Wformat-truncation at -O3
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", year, month, day);
  return text;
}

struct TPersonShape {
  bool isReCheck = false;
  int reChecks = 0;
};

// About three persons in ten become re-check persons, with 0 to 2 extra visits capped at visits −
// 1, so with visits = 1 no one gets a second visit.
TPersonShape Shape(const TGenParams& p, int person) {
  TRandom r(p.seed, 1000000000ULL + static_cast<std::uint64_t>(person));
  TPersonShape s;
  s.isReCheck = r.Below(10) < 3;
  if (s.isReCheck) s.reChecks = std::min(p.visits - 1, r.Below(3));
  return s;
}

// A 24×32 gradient encoded once as a quality-70 JPEG; the same bytes go into every photo row.
std::vector<unsigned char> PhotoBytes() {
  constexpr int w = 24, h = 32;
  std::vector<unsigned char> rgb(static_cast<size_t>(w * h * 3));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      unsigned char* px = &rgb[static_cast<size_t>((y * w + x) * 3)];
      px[0] = static_cast<unsigned char>(120 + x * 4);
      px[1] = static_cast<unsigned char>(90 + y * 3);
      px[2] = static_cast<unsigned char>(140);
    }
  TJpegImage image(w, h, std::move(rgb));
  image.SetQuality(70);
  return image.SaveToBytes();
}

}  // namespace

std::string TGenParams::Text() const {
  std::ostringstream out;
  out << "persons=" << persons << " visits=" << visits << " results=" << results
      << " items=" << items << " seed=" << seed;
  return out.str();
}

// Example for 1,000 items: 5 sets, 100 combined, 895 singles. Members per combined item cycle 4–8,
// so grouped = 20 × 30 = 600, and 895 ≥ 630 passes the check.
TGenLayout::TGenLayout(const TGenParams& p) {
  sets = std::max(1, p.items / 200);
  combined = std::max(6, p.items / 10);
  singles = p.items - combined - sets;
  for (int k = 0; k < combined; ++k) grouped += 4 + k % 5;
  if (singles < grouped + 30) throw std::runtime_error("too few items for the catalogue layout");
}

std::string ItemCode(int id) {
  char text[48];  // room for any int: no -Wformat-truncation at -O3
  std::snprintf(text, sizeof text, "%06d", id);
  return text;
}

// Person 0 gets 2600000001; re-check visits append a dash and the visit number, as in
// 2600000001-2.
std::string FirstBarID(int person) {
  char text[24];
  std::snprintf(text, sizeof text, "26%08d", person + 1);
  return text;
}

bool IsReCheckPerson(const TGenParams& params, int person) { return Shape(params, person).isReCheck; }

int ReCheckVisitCount(const TGenParams& params, int person) { return Shape(params, person).reChecks; }

std::string ReCheckBarID(int person, int testID) { return FirstBarID(person) + "-" + std::to_string(testID); }

long long GenerateDatabase(const std::string& path, const TGenParams& p) {
  const TGenLayout layout(p);
  // Old database and journal files are removed so the new one starts empty. The open below omits
  // CREATE and relies on CreateEmbeddedDatabase having made the file.
  for (const char* suffix : {"", "-wal", "-shm", "-journal"}) fs::remove(path + suffix);
  CreateEmbeddedDatabase(path);

  sqlite3* db = nullptr;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
    sqlite3_close(db);
    throw std::runtime_error("cannot open " + path);
  }
  long long resultRows = 0;
  try {
    // Journalling and syncing are switched off and the file is locked exclusively to speed the
    // bulk inserts. With the journal off, a run that fails partway leaves an unrecoverable file,
    // and CachedDatabase never stamps such a file.
    Exec(db, "PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF; PRAGMA cache_size = -262144;"
             "PRAGMA locking_mode = EXCLUSIVE; PRAGMA temp_store = MEMORY; BEGIN;");

    // ---- The catalogue.
    const int firstCombined = layout.singles + 1;
    const int firstSet = firstCombined + layout.combined;
    // Members are consecutive single IDs from 1, so singles 1..grouped each belong to exactly one
    // combined item and the rest stand alone.
    std::vector<std::vector<int>> members(static_cast<size_t>(layout.combined));
    {
      int next = 1;
      for (int k = 0; k < layout.combined; ++k)
        for (int m = 0; m < 4 + k % 5; ++m) members[static_cast<size_t>(k)].push_back(next++);
    }
    const int standalone = layout.singles - layout.grouped;  // singles no combined item holds
    TInsert item(db,
                 "insert into TJItem (ItemID, ItemCode, ItemName, AbForPY, ItemUnit, LowerLimit, "
                 "UpLimit, ResultType, SampleTypeID, UnitPrice, CateId, CateName, ChargeType, "
                 "ItemType, ItemsString, IsHaveExamProcess, DispOrder, CheckOrder, ExcludeItems) "
                 "values (?, ?, ?, 'XM', ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    for (int id = 1; id <= layout.singles; ++id) {
      // Two singles in three are numeric, with a unit and limits; every fourth uses sample type 1,
      // and every 17th has no charge type.
      const bool numeric = id % 3 != 0;
      item.Int(id).Text(ItemCode(id)).Text("项目" + std::to_string(id))
          .Text(numeric ? "mmol/L" : "").Text(numeric ? "3.9" : "").Text(numeric ? "6.1" : "")
          .Int(numeric ? 1 : 0).Int(id % 4 == 0 ? 1 : 0).Real(5 + id % 40).Int(1 + id % 9)
          .Text("科室" + std::to_string(1 + id % 9))
          .Text(id % 17 == 0 ? "" : kChargeTypes[id % 6]).Int(0).Text("").Int(1).Int(id).Int(id)
          .Text("").Run();
    }
    for (int k = 0; k < layout.combined; ++k) {
      const int id = firstCombined + k;
      std::string codes;
      for (int m : members[static_cast<size_t>(k)]) codes += ItemCode(m) + ";";
      // A few combined items exclude another one chosen with them.
      std::string excludes = k % 25 == 7 ? ItemCode(firstCombined + (k + 1) % layout.combined) : "";
      item.Int(id).Text(ItemCode(id)).Text("组合" + std::to_string(k)).Text("").Text("").Text("")
          .Int(0).Int(k % 4 == 0 ? 1 : 0).Real(20 + k % 60).Int(1 + k % 9)
          .Text("科室" + std::to_string(1 + k % 9)).Text(kChargeTypes[k % 6]).Int(1).Text(codes)
          .Int(1).Int(id).Int(id).Text(excludes).Run();
    }
    for (int s = 0; s < layout.sets; ++s) {
      const int id = firstSet + s;
      std::string codes;
      // Each set holds six combined items, set s starting at combined index 6s, and three
      // standalone singles.
      for (int j = 0; j < 6; ++j) codes += ItemCode(firstCombined + (s * 6 + j) % layout.combined) + ";";
      for (int j = 0; j < 3; ++j)
        codes += ItemCode(layout.grouped + 1 + (s * 3 + j) % standalone) + ";";
      item.Int(id).Text(ItemCode(id)).Text("套餐" + std::to_string(s)).Text("").Text("").Text("")
          .Int(0).Int(0).Real(0).Int(0).Text("").Text("").Int(2).Text(codes).Int(0).Int(id).Int(id)
          .Text("").Run();
    }

    Exec(db, "insert into TJSampleType (SampleTypeID, SampleTypeName) values (1, '采血'), (2, '尿液');");
    {
      TInsert appraise(db, "insert into TJSummaryItemSet (ItemCode, IsAppraise) values (?, ?)");
      for (int id = 1; id <= layout.singles; ++id)
        appraise.Text(ItemCode(id)).Int(id % 10 != 0 ? 1 : 0).Run();
    }
    {
      TInsert rule(db, "insert into TJReCheckItemRecords (ProcessName, CheckItemNames, "
                       "reCheckItemcodes, PRI) values (?, ?, ?, ?)");
      // Every fourth combined item gets a re-check rule naming it and the one two places on,
      // re-checking only itself; PRI cycles 0–2.
      for (int k = 0; k < layout.combined; k += 4) {
        const std::string code = ItemCode(firstCombined + k);
        const std::string other = ItemCode(firstCombined + (k + 2) % layout.combined);
        rule.Text("复查" + std::to_string(k)).Text(code + ";" + other + ";").Text(code + ";")
            .Int(k % 3).Run();
      }
    }
    {
      TInsert hazard(db, "insert into TJHazardCheckItem (HazardName, CareerName, ItemCode) values (?, ?, ?)");
      // 20 hazards × 3 careers × 4 combined items gives 240 rows.
      for (int h = 0; h < kHazardCount; ++h)
        for (int c = 0; c < 3; ++c)
          for (int j = 0; j < 4; ++j)
            hazard.Text(kHazards[h]).Text(kCareers[c])
                .Text(ItemCode(firstCombined + (h * 11 + c * 5 + j * 3) % layout.combined)).Run();
    }
    {
      TInsert contract(db, "insert into TJContract (Code, RegDate, WriteDate, UnitName) values (?, ?, ?, ?)");
      for (int c = 0; c < 10; ++c)
        contract.Text("HT-" + std::to_string(c + 1)).Text(Date(c)).Text(Date(c)).Text(kUnits[c % 5]).Run();
    }
    Exec(db, "COMMIT; BEGIN;");

    // ---- The examinees.
    TInsert person(db,
                   "insert into TJPersonRecs (BarID, Name, Birthday, ChkDt, NameOfUnits, NoOfIDCard, "
                   "RegDate, RegisterMan, Sex, Status, TestID, TypeOfWork, SelItemCodes, HazardName, "
                   "CareerName, Department, IsReCheck, IsCheckFlag, ContractCode, FirstBarID, "
                   "Doctor, Evaluate) values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
                   "?, ?, ?, ?)");
    TInsert result(db,
                   "insert into TJCheckResults (BarID, ChkDoc, ChkDt, ChkFlag, ItemCode, ResultValue, "
                   "TestID, ResultFlag, Rm, Rebate, tijianjielun, IsAppraise, Units) values (?, ?, ?, "
                   "?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    TInsert desc(db, "insert into TJCheckResultsDesc (BarID, ItemCode, TestID, CriterionID) values (?, ?, ?, ?)");
    TInsert sample(db,
                   "insert into TJSamples (BarID, SampleID, SampleDT, SampleDoc, IsInUse, InPutTime, "
                   "InPutMan, TestID, SampleTypeID) values (?, ?, ?, '护士甲', 1, ?, '护士甲', ?, ?)");
    TInsert photo(db,
                  "insert into TJPhoto (BarID, Operator, Photo, DateOfOperation, TypeOfPhoto) values "
                  "(?, '护士甲', ?, ?, 'JPEG')");
    TInsert charge(db,
                   "insert into TJCharge (BarID, ItemName, Rm, Om, Rebate, BFlag, TestID, GetDt, "
                   "ItemCode) values (?, ?, ?, ?, 1, 1, ?, ?, '')");
    const std::vector<unsigned char> jpeg = PhotoBytes();

    struct TRow {
      int id;
      bool recheck;
    };
    std::vector<TRow> rows;
    for (int i = 0; i < p.persons; ++i) {
      const TPersonShape shape = Shape(p, i);
      // One stream per person drives every visit of that person, so visits differ while the whole
      // run stays reproducible.
      TRandom r(p.seed, static_cast<std::uint64_t>(i));
      const std::string first = FirstBarID(i);
      const std::string name = std::string(i % 2 ? "王" : "李") + "某" + std::to_string(i);
      const int hazardA = r.Below(kHazardCount);
      // Adding 1 to 19 before the wrap keeps the second hazard different from the first: hazardA
      // 19 with a draw of 0 gives 0.
      const int hazardB = (hazardA + 1 + r.Below(kHazardCount - 1)) % kHazardCount;
      const std::string hazards = std::string(kHazards[hazardA]) + ";" + kHazards[hazardB] + ";";
      const std::string career = kCareers[r.Below(3)];
      const std::string unit = kUnits[r.Below(5)];
      const int regDay = r.Below(600);
      char idCard[48];  // room for any int in each field, so nothing can be cut
      std::snprintf(idCard, sizeof idCard, "3201%02d19%02d%06d", r.Below(99), 60 + r.Below(40), i % 1000000);

      for (int t = 0; t <= shape.reChecks; ++t) {
        const std::string bar = t == 0 ? first : ReCheckBarID(i, t);
        const std::string day = Date(regDay + t * 21);
        // The items of this visit: six combined items with their members, then single
        // items no combined item holds.
        rows.clear();
        // Six combined items spread step apart from a random base: with 100 combined items, step
        // 16 and base 90 give indices 90, 6, 22, 38, 54, 70.
        const int step = std::max(1, layout.combined / 6);
        const int base = r.Below(layout.combined);
        int used = 0;
        std::string selCodes;
        std::vector<int> chosen;
        for (int j = 0; j < 6; ++j) {
          const int k = (base + j * step) % layout.combined;
          chosen.push_back(k);
          // For re-check persons, the first combined item, its first member and the first extra
          // single are flagged to carry conclusion 4.
          rows.push_back({firstCombined + k, j == 0 && shape.isReCheck});
          selCodes += ItemCode(firstCombined + k) + ";";
          const auto& ms = members[static_cast<size_t>(k)];
          for (size_t m = 0; m < ms.size(); ++m) rows.push_back({ms[m], j == 0 && shape.isReCheck && m == 0});
          used += 1 + static_cast<int>(ms.size());
        }
        // Standalone singles fill up to the results target, never below zero and never more than
        // exist. They are taken consecutively, with wrap-around, from a random start.
        const int extra = std::clamp(p.results - used, 0, standalone);
        const int from = r.Below(standalone);
        for (int j = 0; j < extra; ++j) {
          const int id = layout.grouped + 1 + (from + j) % standalone;
          rows.push_back({id, j == 0 && shape.isReCheck});
          selCodes += ItemCode(id) + ";";
        }
        // A few "4" conclusions outside the re-check examinees' own.
        std::sort(rows.begin(), rows.end(), [](const TRow& a, const TRow& b) { return a.id < b.id; });

        // IsReCheck is set only on a re-check person's first visit; later visits carry TestID t
        // and point back through FirstBarID.
        person.Text(bar).Text(name).Text(Date(r.Below(300))).Text(day).Text(unit).Text(idCard)
            .Text(day).Text("登记员").Text(i % 2 ? "男" : "女").Text("已总检").Int(t).Text("操作工")
            .Text(selCodes).Text(hazards).Text(career).Text("车间" + std::to_string(1 + i % 7))
            .Int(t == 0 && shape.isReCheck ? 1 : 0).Int(1).Text("HT-" + std::to_string(1 + i % 10))
            .Text(t == 0 ? "" : first).Text("医生乙")
            .Text(shape.isReCheck ? "复查" : "未见异常").Run();

        for (const TRow& row : rows) {
          const std::string code = ItemCode(row.id);
          // Beyond the flagged rows, each result has a 1-in-200 chance of conclusion 4 and result
          // flag 2.
          const bool four = row.recheck || r.Below(200) == 0;
          // Single items get a value from 3.0 to 8.9 cut to four characters: a draw of 37 gives
          // 6.7, printed 6.700000, stored 6.70. Combined rows get no value but a price.
          result.Text(bar).Text("医生乙").Text(day).Int(1).Text(code)
              .Text(row.id < firstCombined ? std::to_string(3 + r.Below(60) / 10.0).substr(0, 4) : "")
              .Int(t).Int(four ? 2 : 1).Real(row.id >= firstCombined ? 20 + row.id % 60 : 0).Real(1)
              .Text(four ? "4" : "1").Text(row.id % 10 != 0 ? "1" : "0")
              .Text(row.id < firstCombined && row.id % 3 != 0 ? "mmol/L" : "").Run();
          ++resultRows;
          // About one result in ten gets one or two description rows with criterion IDs between
          // 100 and 999.
          if (r.Below(10) == 0) {
            const int n = 1 + r.Below(2);
            for (int c = 0; c < n; ++c)
              desc.Text(bar).Text(code).Int(t).Int(100 + (row.id * 7 + c * 13) % 900).Run();
          }
        }
        // Every visit has a sample of type 1; about one in three adds a second of type 2, with
        // suffixes 01 and 02 on the bar ID.
        sample.Text(bar).Text(bar + "01").Text(day).Text(day + " 08:30:00").Int(t).Int(1).Run();
        if (r.Below(3) == 0) sample.Text(bar).Text(bar + "02").Text(day).Text(day + " 08:40:00").Int(t).Int(2).Run();
        // Photos go only on first visits, for re-check persons and even-numbered ones.
        if (t == 0 && (shape.isReCheck || i % 2 == 0)) photo.Text(bar).Blob(jpeg).Text(day).Run();
        // One charge row per charge type of the visit's combined items.
        std::vector<int> types;
        // Charge types repeat every six combined indices; each distinct k % 6 gives one row priced
        // 40 + 10 × type.
        for (int k : chosen)
          if (std::find(types.begin(), types.end(), k % 6) == types.end()) types.push_back(k % 6);
        for (int type : types)
          charge.Text(bar).Text(kChargeTypes[type]).Real(40 + type * 10).Real(40 + type * 10).Int(t)
              .Text(day).Run();
      }
      // The transaction is committed and reopened every 20,000 persons to bound the size of any
      // one transaction.
      if (i % 20000 == 19999) Exec(db, "COMMIT; BEGIN;");
    }
    Exec(db, "COMMIT;");
  } catch (...) {
    sqlite3_close(db);
    throw;
  }
  sqlite3_close(db);
  return resultRows;
}

std::string CachedDatabase(const std::string& name, const TGenParams& params) {
  const fs::path dir = fs::temp_directory_path();
  const std::string path = (dir / ("korva-bench-" + name + ".db")).string();
  const std::string stamp = path + ".params";
  {
    std::ifstream in(stamp);
    std::string line;
    // Reused only when the stamp's first line equals the parameters text and the database file
    // exists.
    if (in && std::getline(in, line) && line == params.Text() && fs::exists(path)) return path;
  }
  // The stamp is removed first and rewritten last, after the rename, so a stamp only ever vouches
  // for a finished database.
  fs::remove(stamp);
  const std::string building = path + ".building";
  // Building under another name keeps a half-written file from ever sitting at the final path.
  GenerateDatabase(building, params);
  for (const char* suffix : {"", "-wal", "-shm"}) fs::remove(path + suffix);
  fs::rename(building, path);
  std::ofstream(stamp) << params.Text() << "\n";
  return path;
}

}  // namespace korva::bench
