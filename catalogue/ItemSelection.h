// Operations on a selection: the item (a TItem) whose Members are the items chosen
// for one examinee visit. Members are references only; nothing here frees an item.
// Flags set and members removed here change the objects the selection holds: when
// those are catalogue objects, for the rest of the process, which is why the
// engine's selections hold their own copies (TItem::OwnMembers). Walks over a
// member tree end even when a hand-built tree leads back to an item already on the
// walk.
#pragma once

#include <string>

#include "catalogue/BaseItem.h"
#include "common/Notices.h"

namespace korva {

// True when `item` or an item of its member tree carries `code`: the item itself
// by the exact code, its members by the trimmed code. `found` is set to the item
// found and left unchanged otherwise.
bool FindInTree(TBaseItem& item, const std::string& code, TBaseItem*& found);

// Appends `item` to the selection unless its code is already in the selection's
// tree; the item's members are first resolved afresh from its ItemsString. 0 when
// added, -1 otherwise. Never raises: any failure gives -1.
int AddToSelection(TBaseItem& selection, TBaseItem& item);

// Removes the first top-level member carrying item's code (exact comparison) and
// rebuilds the selection's ItemsString. 0 when removed, -1 when there was none.
int RemoveMemberByCode(TBaseItem& selection, const TBaseItem& item);

// Sets IsAddItem on `item` and on every item below it.
void SetAddItemFlag(TBaseItem& item, int value);

// Removes the combined items, and the members of chosen check sets, that the
// ExcludeItems of the chosen combined items and check-set members name (codes
// compared ignoring case; of several items with the code, the one nearest the end
// goes). The excluding items are taken in the order chosen, a check set's members in
// its order; an item already removed excludes nothing, so of two items that exclude
// each other the one chosen first stays. Top-level single items are never removed,
// and no ItemsString is rebuilt. Each removal is told through `notices`, naming the
// item removed and the item that excluded it.
void ApplyExclusions(TBaseItem& selection, INotices& notices);
// The same, without telling anyone.
void ApplyExclusions(TBaseItem& selection);

}  // namespace korva
