#include "catalogue/Item.h"

namespace korva {

TItem::TItem() { InitObject(); }

TItem::TItem(TBaseDBConnPool& pool) : TBaseItem(pool) { InitObject(); }

}  // namespace korva
