// An item whose Expand goes one level only: the catalogue items its ItemsString
// names become its members as they are, neither resolved further nor told in their
// Containers. It does not own its members.
#pragma once

#include "catalogue/BaseItem.h"

namespace korva {

class TPersonItem : public TBaseItem {
 public:
  TPersonItem();
  explicit TPersonItem(TBaseDBConnPool& pool);

  void Expand() override;
};

}  // namespace korva
