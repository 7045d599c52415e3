// The rule list behind the rule setup window: every re-check rule in ascending PRI,
// and the catalogue look-ups the window needs to show a rule as the item it covers.
// It runs no SQL of its own; the rules load themselves.
//
// Ownership: Rules owns its rule objects, and reloading frees the previous ones, so
// a rule pointer handed out stays valid only until the next LoadRules. Items come
// from the process-wide catalogue (or, for an empty code, the set's own empty item)
// and are never owned by the caller.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "catalogue/BaseItem.h"
#include "catalogue/ReCheckItemRecord.h"
#include "persist/DBObject.h"
#include "persist/DBObjectList.h"

namespace korva {

class TReItemSet : public TDBObject {
 public:
  explicit TReItemSet(TBaseDBConnPool& pool);
  ~TReItemSet() override;

  // Reads every rule into Rules, in ascending PRI. 0; -1 when the read reports
  // failure (Rules is then left as it was).
  int LoadRules();

  // The pool the set was made with, for the rules its caller creates.
  TBaseDBConnPool& ConnPool() const { return pool_; }

  const TDBObjectList& Rules() const { return rules_; }
  int RuleCount() const { return rules_.Count(); }
  // The rule at that position of Rules; raises std::out_of_range past the end.
  TReCheckItemRecord* GetRule(int index) const;
  // The first rule (Rules order) whose reCheckItemcodes contains `code` as text,
  // ignoring the case of ASCII letters; null when none does.
  TReCheckItemRecord* FindRuleByCode(const std::string& code) const;
  // The rule of Rules with that ID; null when none has it. Unlike a code, an ID
  // names one rule even when several cover the same item.
  TReCheckItemRecord* FindRuleByID(int id) const;
  // The catalogue item with that code; raises the catalogue's item-not-found
  // Exception when there is none.
  TBaseItem* ResolveItem(const std::string& code);
  // The first catalogue item (catalogue order, any item type) whose ItemName equals
  // `name` exactly; null when none does.
  TBaseItem* FindItemByName(const std::string& name) const;
  // The ItemName of every catalogue item, in catalogue order, whatever its ItemType:
  // the names the rule item dialog offers.
  static std::vector<std::string> CatalogueItemNames();

 private:
  TBaseDBConnPool& pool_;
  TDBObjectList rules_;
  std::unique_ptr<TReCheckItemRecord> loader_;  // used only to load rules_
  std::unique_ptr<TBaseItem> resolver_;         // empty item, used only to resolve codes
};

}  // namespace korva
