/*
 * Constructs person items; Expand delegates to ExpandMembers(false) for a one-level expansion.
 */
#include "catalogue/PersonItem.h"

namespace korva {

TPersonItem::TPersonItem() { InitObject(); }

TPersonItem::TPersonItem(TBaseDBConnPool& pool) : TBaseItem(pool) { InitObject(); }

void TPersonItem::Expand() { ExpandMembers(false); }

}  // namespace korva
