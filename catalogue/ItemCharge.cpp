#include "catalogue/ItemCharge.h"

#include <algorithm>
#include <memory>

#include "catalogue/Charge.h"
#include "common/Strings.h"
#include "plugin/SingleComm.h"

namespace korva {
namespace {

// `path` holds the items whose members are being priced: a member tree put
// together by hand could lead back to one of them, and would be priced forever.
void Collect(const TBaseItem& item, std::vector<TItemCharge>& charges, std::string& missingNames,
             std::vector<const TBaseItem*>& path) {
  path.push_back(&item);
  for (const TBaseItem* member : item.Members()) {
    if (!member->ChargeType.empty()) {
      auto it = std::find_if(charges.begin(), charges.end(), [&](const TItemCharge& c) {
        return c.ChargeType == member->ChargeType;
      });
      if (it == charges.end()) it = charges.insert(charges.end(), TItemCharge(member->ChargeType));
      it->Add(member->UnitPrice);
    } else if (member->ItemType != 0) {
      if (std::find(path.begin(), path.end(), member) == path.end())
        Collect(*member, charges, missingNames, path);
    } else {
      missingNames += member->ItemName;
      missingNames += ',';
    }
  }
  path.pop_back();
}

}  // namespace

void CollectCharges(const TBaseItem& item, std::vector<TItemCharge>& charges,
                    std::string& missingNames) {
  std::vector<const TBaseItem*> path;
  Collect(item, charges, missingNames, path);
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
