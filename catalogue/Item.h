// A selection: an item whose Members are the items chosen for one examinee. It
// expands like any catalogue item and registers itself in its members' Containers;
// it does not own its members, unless OwnMembers has made them its own copies.
//
// A selection built from the catalogue holds the catalogue's objects, which every
// selection of the process shares. Before anything marks or edits chosen items
// (the user-added flag, exclusions removing check-set members), OwnMembers puts
// copies in their place, so those changes stay with this selection and the next
// examinee starts from the catalogue as stored.
#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include "catalogue/BaseItem.h"
#include "catalogue/ProposalReason.h"

namespace korva {

class TItem : public TBaseItem {
 public:
  TItem();
  explicit TItem(TBaseDBConnPool& pool);
  ~TItem() override;

  // Replaces every item of the member tree that this selection does not own by a
  // copy it owns: the columns, IsAddItem and the members copied alike, an item
  // reached along two paths copied once, member order and ItemsString kept. Items
  // it owns already stay as they are. Copies are Expanded, so nothing resolves them
  // against the catalogue again. Nothing else is changed or freed.
  void OwnMembers();
  // True when `item` is one of this selection's own copies.
  bool Owns(const TBaseItem* item) const;
  // Frees the copies that are no longer in the member tree.
  void ReleaseUnused();

  // Why the system proposed the members (filled by whoever proposed them; empty for
  // a selection built otherwise), in member order.
  std::vector<TProposalReason> Reasons;
  // The reason for the member with that code; null when there is none.
  const TProposalReason* ReasonFor(std::string_view code) const;

 private:
  std::vector<std::unique_ptr<TBaseItem>> owned_;
};

}  // namespace korva
