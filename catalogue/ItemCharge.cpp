#include "catalogue/ItemCharge.h"

#include <algorithm>
#include <memory>
#include <unordered_set>

#include "catalogue/Charge.h"
#include "common/Strings.h"
#include "plugin/SingleComm.h"

namespace korva {
namespace {

// Marks every code of `item`'s member tree as paid for by its price.
void Cover(const TBaseItem& item, std::unordered_set<std::string>& covered,
           std::unordered_set<const TBaseItem*>& walked) {
  if (!walked.insert(&item).second) return;
  for (const TBaseItem* member : item.Members()) {
    covered.insert(member->ItemCode);
    Cover(*member, covered, walked);
  }
}

// The walk of CollectCharges: items with a charge type are priced and not looked
// into; other combined items and check sets are priced through their members;
// single items without a charge type are named. `met` keeps the codes of the items
// priced or named, so an item reached along several paths counts once (as it gets
// one result row); `walked` keeps the items looked into, so a member tree put
// together by hand that leads back into itself ends.
void Walk(const TBaseItem& item, std::vector<const TBaseItem*>& priced,
          std::vector<const TBaseItem*>& unpriced, std::unordered_set<std::string>& met,
          std::unordered_set<const TBaseItem*>& walked) {
  walked.insert(&item);
  for (const TBaseItem* member : item.Members()) {
    if (member->ChargeType.empty() && member->ItemType != 0) {
      if (!walked.contains(member)) Walk(*member, priced, unpriced, met, walked);
    } else if (met.insert(member->ItemCode).second) {
      (member->ChargeType.empty() ? unpriced : priced).push_back(member);
    }
  }
}

}  // namespace

void CollectCharges(const TBaseItem& item, std::vector<TItemCharge>& charges,
                    std::string& missingNames) {
  std::vector<const TBaseItem*> priced, unpriced;
  std::unordered_set<std::string> met;
  std::unordered_set<const TBaseItem*> walked;
  Walk(item, priced, unpriced, met, walked);
  // An item inside a priced combined item is paid for by that price, wherever else
  // the selection reaches it.
  std::unordered_set<std::string> covered;
  for (const TBaseItem* p : priced) {
    walked.clear();
    std::unordered_set<std::string> inside;
    Cover(*p, inside, walked);
    inside.erase(p->ItemCode);
    covered.insert(inside.begin(), inside.end());
  }
  for (const TBaseItem* p : priced) {
    if (covered.contains(p->ItemCode)) continue;
    auto it = std::find_if(charges.begin(), charges.end(),
                           [&](const TItemCharge& c) { return c.ChargeType == p->ChargeType; });
    if (it == charges.end()) it = charges.insert(charges.end(), TItemCharge(p->ChargeType));
    it->Add(p->UnitPrice);
  }
  for (const TBaseItem* u : unpriced) {
    if (covered.contains(u->ItemCode)) continue;
    missingNames += u->ItemName;
    missingNames += ',';
  }
}

void MakeReCheckCharges(const TBaseItem& selection, const std::string& barID, int testID,
                        INotices& notices, TDBObjectList& charges) {
  std::vector<TItemCharge> types;
  std::string names;
  CollectCharges(selection, types, names);
  if (!Trim(names).empty()) {
    names.pop_back();  // the last ","
    notices.Warning("因为项目[" + names +
                    "]对应收费类型还没有确定导致收费信息不准确，要生成准确的收费信息请先在项目维护"
                    "模块中维护相应项目的收费类型再进行该操作！");
  }
  TBaseDBConnPool& pool = *TSingleComm::Instance().Pool();
  for (const TItemCharge& type : types) {
    auto charge = std::make_unique<TCharge>(pool);
    charge->BarID = barID;
    charge->ItemName = type.ChargeType;
    charge->Rm = type.Amount;
    charge->Om = type.Amount;
    charge->Rebate = 1;
    charge->BFlag = false;
    charge->TestID = testID;
    charges.Add(charge.release());
  }
}

}  // namespace korva
