// Pricing a selection by charge type. TItemCharge sums the prices of the items
// billed under one charge type; CollectCharges walks a selection into a list of
// them (held by value, owned by the caller). MakeReCheckCharges turns that list into
// the charge rows of a new re-check visit; the caller owns the rows through the
// list it passes.
#pragma once

#include <string>
#include <vector>

#include "catalogue/BaseItem.h"
#include "common/Notices.h"
#include "persist/DBObjectList.h"

namespace korva {

class TItemCharge {
 public:
  explicit TItemCharge(std::string chargeType) : ChargeType(std::move(chargeType)) {}

  std::string ChargeType;
  double Amount = 0;

  void Add(double value) { Amount += value; }
};

// For each member of `item`: a member with a charge type adds its UnitPrice to
// that type's accumulator (types compared exactly, new ones appended in the order
// met) and is not looked into; a combined item or check set without one is priced
// through its members; a single item without one appends "name," to
// `missingNames`. Every distinct item is billed once, as it gets one result row: an
// item reached again along another path adds nothing, and an item inside a priced
// combined item is paid for by that price wherever else the selection reaches it.
void CollectCharges(const TBaseItem& item, std::vector<TItemCharge>& charges,
                    std::string& missingNames);

// The charge rows of a re-check: one TCharge per charge type of `selection`
// (BarID and TestID of the new visit, ItemName the type, Rm and Om its amount,
// Rebate 1, BFlag false), appended to `charges`. Items without a charge type are
// named in one warning through `notices`; the rows are made all the same.
void MakeReCheckCharges(const TBaseItem& selection, const std::string& barID, int testID,
                        INotices& notices, TDBObjectList& charges);

}  // namespace korva
