/*
 * Holds one visit's charges as copies: SetCharges empties Charges and refills it with a copy of
 * each charge found in another list, skipping every other entry.
 */
#include "records/ChargeProxy.h"

#include <memory>

#include "catalogue/Charge.h"
#include "plugin/SingleComm.h"

namespace korva {

TChargeProxy::TChargeProxy() { InitObject(); }

TChargeProxy::TChargeProxy(TBaseDBConnPool& pool) : TDBObject(pool) { InitObject(); }

void TChargeProxy::InitObject() {
  TDBObject::InitObject();
  SetWhere("BarId='-1'");
}

void TChargeProxy::SetCharges(const TDBObjectList& list) {
  if (&list == &Charges) return;  // clearing first would destroy the sources
  Charges.Clear();
  for (TBaseDBObject* object : list) {
    const auto* source = dynamic_cast<const TCharge*>(object);
    if (!source) continue;
    // Copies live on the context's pool, whatever pool this holder has.
    auto copy = std::make_unique<TCharge>(*TSingleComm::Instance().Pool());
    copy->Assign(*source);
    Charges.Add(copy.release());
  }
}

}  // namespace korva
