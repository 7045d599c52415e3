#include "catalogue/ItemSelection.h"

#include <algorithm>
#include <unordered_set>
#include <vector>

#include "common/Strings.h"

namespace korva {
namespace {

// Items a walk has already entered. Every walk here depends only on the tree, so
// an item entered once need not be entered again: this ends a walk over a tree
// that leads back into itself, and spares the repeated descent into an item
// reached along several paths.
using Walked = std::unordered_set<const TBaseItem*>;

bool FindIn(TBaseItem& item, const std::string& code, const std::string& trimmed, TBaseItem*& found,
            Walked& walked) {
  if (item.ItemCode == code) {
    found = &item;
    return true;
  }
  walked.insert(&item);
  for (TBaseItem* member : item.Members()) {
    if (member->ItemCode == trimmed) {
      found = member;
      return true;
    }
    if (member->ItemType != 0 && !walked.contains(member) &&
        FindIn(*member, code, trimmed, found, walked))
      return true;
  }
  return false;
}

void SetFlagIn(TBaseItem& item, int value, Walked& walked) {
  item.IsAddItem = value;
  walked.insert(&item);
  for (TBaseItem* member : item.Members()) {
    member->IsAddItem = value;
    if (member->ItemType != 0 && !walked.contains(member)) SetFlagIn(*member, value, walked);
  }
}

// RemoveMember rebuilds ItemsString; an exclusion leaves it as it was.
void RemoveKeepingItemsString(TBaseItem& owner, TBaseItem* member) {
  std::string codes = owner.ItemsString;
  owner.RemoveMember(member);
  owner.ItemsString = std::move(codes);
}

// The item a code excludes, looking from the last member back: a member of a chosen
// check set, or a chosen combined item; `owner` gets the list it is in. Null when
// none (or only `excluder` itself) carries the code.
TBaseItem* FindExcluded(TBaseItem& selection, const std::string& code, const TBaseItem& excluder,
                        TBaseItem*& owner) {
  const std::vector<TBaseItem*>& members = selection.Members();
  for (size_t i = members.size(); i-- > 0;) {
    TBaseItem* member = members[i];
    if (member->ItemType == 2) {
      const std::vector<TBaseItem*>& contents = member->Members();
      for (size_t j = contents.size(); j-- > 0;) {
        if (contents[j] != &excluder && SameTextAscii(contents[j]->ItemCode, code)) {
          owner = member;
          return contents[j];
        }
      }
    } else if (member->ItemType == 1 && member != &excluder &&
               SameTextAscii(member->ItemCode, code)) {
      owner = &selection;
      return member;
    }
  }
  return nullptr;
}

bool Holds(const TBaseItem& owner, const TBaseItem* item) {
  const std::vector<TBaseItem*>& members = owner.Members();
  return std::find(members.begin(), members.end(), item) != members.end();
}

std::string Named(const TBaseItem& item) { return item.ItemName + "(" + item.ItemCode + ")"; }

// An item whose ExcludeItems count, with the list that holds it.
struct Excluder {
  TBaseItem* item;
  TBaseItem* owner;
};

class TSilentNotices : public INotices {
 public:
  void Warning(const std::string&) override {}
};

}  // namespace

bool FindInTree(TBaseItem& item, const std::string& code, TBaseItem*& found) {
  Walked walked;
  return FindIn(item, code, Trim(code), found, walked);
}

int AddToSelection(TBaseItem& selection, TBaseItem& item) {
  try {
    TBaseItem* found = nullptr;
    if (FindInTree(selection, item.ItemCode, found)) return -1;
    // The chosen object may still hold members from an earlier choice: resolve
    // them afresh against the catalogue. ClearMembers empties ItemsString too.
    const std::string codes = item.ItemsString;
    item.ClearMembers();
    item.ItemsString = codes;
    item.Expanded = false;
    item.Expand();
    // Only reachable with a code the tree search trims differently; AddMember
    // would then add nothing, which is no success.
    const std::vector<TBaseItem*>& members = selection.Members();
    if (std::find(members.begin(), members.end(), &item) != members.end()) return -1;
    selection.AddMember(&item);
    return 0;
  } catch (...) {
    return -1;
  }
}

int RemoveMemberByCode(TBaseItem& selection, const TBaseItem& item) {
  TBaseItem* member = selection.FindMember(item.ItemCode);
  if (!member) return -1;
  selection.RemoveMember(member);
  selection.RebuildItemsString();
  return 0;
}

void SetAddItemFlag(TBaseItem& item, int value) {
  Walked walked;
  SetFlagIn(item, value, walked);
}

void ApplyExclusions(TBaseItem& selection, INotices& notices) {
  std::vector<Excluder> excluders;
  for (TBaseItem* member : selection.Members()) {
    if (member->ItemType == 2) {
      for (TBaseItem* content : member->Members())
        if (!content->ExcludeItems.empty()) excluders.push_back({content, member});
    } else if (member->ItemType == 1 && !member->ExcludeItems.empty()) {
      excluders.push_back({member, &selection});
    }
  }
  for (const Excluder& e : excluders) {
    // Removed by an earlier exclusion: it no longer counts as chosen.
    if (!Holds(*e.owner, e.item) || (e.owner != &selection && !Holds(selection, e.owner)))
      continue;
    for (const std::string& code : SplitList(e.item->ExcludeItems, ';')) {
      TBaseItem* owner = nullptr;
      TBaseItem* excluded = FindExcluded(selection, code, *e.item, owner);
      if (!excluded) continue;
      RemoveKeepingItemsString(*owner, excluded);
      notices.Warning("项目" + Named(*excluded) + "与" + Named(*e.item) + "互斥，已去掉" +
                      Named(*excluded) + "。");
    }
  }
}

void ApplyExclusions(TBaseItem& selection) {
  TSilentNotices silent;
  ApplyExclusions(selection, silent);
}

}  // namespace korva
