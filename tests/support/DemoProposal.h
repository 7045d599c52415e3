// Real proposals of the demo database for the window tests: the examinees waiting
// for a re-check, loaded and proposed through the re-check session.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "catalogue/Item.h"
#include "persist/DBObjectList.h"
#include "recheck/ReCheckSession.h"
#include "records/CheckUpPerson.h"

namespace korva::test {

// The bar codes of the examinees a registration may go ahead for.
inline std::vector<std::string> WaitingExaminees(TReCheckSession& session) {
  TDBObjectList found;
  session.Search("", found);
  std::vector<std::string> bars;
  for (TBaseDBObject* object : found) {
    const std::string bar = static_cast<TCheckUpPerson*>(object)->BarID;
    session.Load(bar);
    if (session.RegistrationRefusal().empty()) bars.push_back(bar);
  }
  return bars;
}

// Loads and proposes for the first waiting examinee whose proposal `wanted`
// accepts; returns its bar code (empty when none does, the session then holding
// the last one tried).
inline std::string ProposeFor(TReCheckSession& session, const std::function<bool(TItem&)>& wanted) {
  for (const std::string& bar : WaitingExaminees(session)) {
    session.Load(bar);
    if (wanted(session.Propose())) return bar;
  }
  return {};
}

// True when the proposal's tree holds an item of that type.
inline bool HoldsType(TItem& proposal, int itemType) {
  std::vector<TBaseItem*> items;
  proposal.CollectByType(items, itemType);
  return !items.empty();
}

}  // namespace korva::test
