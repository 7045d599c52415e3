/*
 * Keeps the re-check item rules of TReCheckItemRecord in an owned list, rules_, and finds them by
 * item code or ID. The rule lookups search only what LoadRules put in the list. Item lookups go
 * through an owned TBaseItem resolver or the TItemManager catalogue.
 */
#include "recheck/ReItemSet.h"

#include "catalogue/ItemManager.h"
#include "common/Strings.h"

namespace korva {

TReItemSet::TReItemSet(TBaseDBConnPool& pool)
    : TDBObject(pool),
      pool_(pool),
      rules_(true),
      loader_(std::make_unique<TReCheckItemRecord>(pool)),
      resolver_(std::make_unique<TBaseItem>(pool)) {}

TReItemSet::~TReItemSet() = default;

// The "1=1" condition matches every record, so all rules are loaded.
int TReItemSet::LoadRules() { return loader_->LoadList("1=1", rules_, -1); }

TReCheckItemRecord* TReItemSet::GetRule(int index) const {
  return rules_.ItemAs<TReCheckItemRecord>(index);
}

// Both sides are lowercased (ASCII only) and matched as a substring of each rule's
// reCheckItemcodes. The first rule in list order that contains the code is returned.
TReCheckItemRecord* TReItemSet::FindRuleByCode(const std::string& code) const {
  const std::string wanted = LowerCaseAscii(code);
  for (int i = 0; i < rules_.Count(); ++i) {
    TReCheckItemRecord* rule = GetRule(i);
    if (LowerCaseAscii(rule->reCheckItemcodes).find(wanted) != std::string::npos) return rule;
  }
  return nullptr;
}

TReCheckItemRecord* TReItemSet::FindRuleByID(int id) const {
  for (int i = 0; i < rules_.Count(); ++i)
    if (GetRule(i)->ID == id) return GetRule(i);
  return nullptr;
}

TBaseItem* TReItemSet::ResolveItem(const std::string& code) { return resolver_->ResolveCode(code); }

// Exact name match; the first catalogue member in Members() order wins.
TBaseItem* TReItemSet::FindItemByName(const std::string& name) const {
  for (TBaseItem* item : TItemManager::Instance().Members())
    if (item->ItemName == name) return item;
  return nullptr;
}

std::vector<std::string> TReItemSet::CatalogueItemNames() {
  std::vector<std::string> names;
  for (const TBaseItem* item : TItemManager::Instance().Members()) names.push_back(item->ItemName);
  return names;
}

}  // namespace korva
