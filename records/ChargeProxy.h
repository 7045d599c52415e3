// The charge holder of one visit: keeps copies of the visit's charges. Nothing
// writes them from here (the holder has no save), and saving the visit does not
// write charges either. The holder owns its copies; the visit record owns the holder.
#pragma once

#include "persist/DBObject.h"
#include "persist/DBObjectList.h"

namespace korva {

class TChargeProxy : public TDBObject {
 public:
  TChargeProxy();
  explicit TChargeProxy(TBaseDBConnPool& pool);

  void InitObject() override;
  // Replaces Charges with copies of the charges in `list` (entries that are not
  // charges are skipped). The list itself is neither changed nor kept.
  void SetCharges(const TDBObjectList& list);

  TDBObjectList Charges;
};

}  // namespace korva
