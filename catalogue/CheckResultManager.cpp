#include "catalogue/CheckResultManager.h"

#include <memory>
#include <string>
#include <vector>

#include "common/Exceptions.h"
#include "common/Format.h"
#include "plugin/SingleComm.h"
#include "records/CheckResults.h"

namespace korva {
namespace {

// Raised before any base is built, so no operator is made for a refused object.
[[noreturn]] TBaseDBConnPool& RefuseDirectCreation() {
  throw Exception(Format("Access class %s through Instance only", "TCheckResultManager"));
}

bool HasRowFor(const TDBObjectList& results, const std::string& itemCode) {
  for (const TBaseDBObject* object : results)
    if (static_cast<const TCheckResults*>(object)->ItemCode == itemCode) return true;
  return false;
}

void AddRows(TDBObjectList& results, const std::vector<TBaseItem*>& candidates) {
  for (const TBaseItem* item : candidates) {
    if (!item->IsHaveExamProcess || HasRowFor(results, item->ItemCode)) continue;
    auto row = std::make_unique<TCheckResults>(*TSingleComm::Instance().Pool());
    row->ItemCode = item->ItemCode;
    row->ItemName = item->ItemName;
    row->Units = item->ItemUnit;
    row->IsAddItem = item->IsAddItem;
    row->ItemType = item->ItemType;
    results.Add(row.release());
  }
}

}  // namespace

TCheckResultManager::TCheckResultManager() : TDBObject(RefuseDirectCreation()) {}

TCheckResultManager::TCheckResultManager(TBaseDBConnPool& pool) : TDBObject(pool) { InitObject(); }

TCheckResultManager::TCheckResultManager(InstanceTag) : TDBObject(*TSingleComm::Instance().Pool()) {
  InitObject();
}

TCheckResultManager::~TCheckResultManager() {
  ForgetIfCurrent(this);
}

void TCheckResultManager::BuildResults() {
  Results.Clear();
  // Building nothing would let a registration store a visit without its rows.
  if (!Selection) throw Exception("TCheckResultManager.BuildResults: no Selection");
  std::vector<TBaseItem*> candidates;
  Selection->CollectByType(candidates, 0);
  AddRows(Results, candidates);
  // Appended to the single items already listed, which now find their rows.
  Selection->CollectByType(candidates, 1);
  AddRows(Results, candidates);
}

}  // namespace korva
