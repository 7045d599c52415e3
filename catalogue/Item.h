// A selection: an item whose Members are the items chosen for one examinee. It
// expands like any catalogue item and registers itself in its members' Containers;
// it does not own its members.
#pragma once

#include "catalogue/BaseItem.h"

namespace korva {

class TItem : public TBaseItem {
 public:
  TItem();
  explicit TItem(TBaseDBConnPool& pool);
};

}  // namespace korva
