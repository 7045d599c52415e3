#include "catalogue/ItemManager.h"

#include "common/Exceptions.h"
#include "common/Format.h"
#include "persist/DBObjectList.h"
#include "plugin/SingleComm.h"

namespace korva {
namespace {

// Raised before any base is built, so no operator is made for a refused object.
[[noreturn]] TBaseDBConnPool& RefuseDirectCreation() {
  throw Exception(Format("Access class %s through Instance only", "TItemManager"));
}

}  // namespace

TItemManager::TItemManager() : TBaseItem(RefuseDirectCreation()) {}

TItemManager::TItemManager(TBaseDBConnPool& pool) : TBaseItem(pool) {
  InitObject();
  Load();
}

TItemManager::~TItemManager() {
  ForgetIfCurrent(this);
  ClearMembers();
  byCode_.clear();
  // Check sets and combined items first (they load last), so that no member
  // outlives a holder that would have to rebuild its ItemsString.
  while (!rows_.empty()) rows_.pop_back();
}

TItemManager* TItemManager::CreateInstance() {
  return new TItemManager(*TSingleComm::Instance().Pool());
}

void TItemManager::Load() {
  SetOrderBy("ItemType, ItemName ASC");
  TDBObjectList loaded(false);
  try {
    LoadList("1=1", loaded, -1);
  } catch (...) {
    for (TBaseDBObject* object : loaded) delete object;
    throw;
  }
  rows_.reserve(static_cast<size_t>(loaded.Count()));
  for (TBaseDBObject* object : loaded) rows_.emplace_back(static_cast<TBaseItem*>(object));
  // Straight into Members: AddMember would rebuild ItemsString once per row.
  for (auto& row : rows_) AppendLoadedMember(row.get());
  RebuildIndex();
}

void TItemManager::RebuildIndex() {
  byCode_.clear();
  byCode_.reserve(static_cast<size_t>(MemberCount()));
  for (TBaseItem* item : Members()) byCode_.emplace(item->ItemCode, item);  // keeps the first
  indexedVersion_ = MembersVersion();
}

TBaseItem* TItemManager::FindByCode(std::string_view code) {
  if (indexedVersion_ != MembersVersion()) RebuildIndex();
  auto it = byCode_.find(code);
  if (it != byCode_.end() && it->second->ItemCode != code) {
    // A code changed in place since the index was built (a renumbered insert):
    // read the catalogue afresh rather than answer with the wrong item.
    RebuildIndex();
    it = byCode_.find(code);
  }
  return it == byCode_.end() ? nullptr : it->second;
}

void TItemManager::Expand() {
  if (Expanded) return;
  for (TBaseItem* item : Members())
    if (item->ItemType != 0) item->Expand();
  Expanded = true;
}

}  // namespace korva
