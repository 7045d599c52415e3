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

void AppendCodes(std::vector<std::string>& codes, const std::string& excludeItems) {
  for (std::string& code : SplitList(excludeItems, ';')) codes.push_back(std::move(code));
}

// Removes the item the code names, looking from the last member back; true once
// one has gone.
bool RemoveExcluded(TBaseItem& selection, const std::string& code) {
  const std::vector<TBaseItem*>& members = selection.Members();
  for (size_t i = members.size(); i-- > 0;) {
    TBaseItem* member = members[i];
    if (member->ItemType == 2) {
      const std::vector<TBaseItem*>& contents = member->Members();
      for (size_t j = contents.size(); j-- > 0;) {
        if (SameTextAscii(contents[j]->ItemCode, code)) {
          RemoveKeepingItemsString(*member, contents[j]);
          return true;
        }
      }
    } else if (member->ItemType == 1 && SameTextAscii(member->ItemCode, code)) {
      RemoveKeepingItemsString(selection, member);
      return true;
    }
  }
  return false;
}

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

void ApplyExclusions(TBaseItem& selection) {
  // All codes are gathered before anything is removed, so an item removed by one
  // code still excludes what it names.
  std::vector<std::string> codes;
  const std::vector<TBaseItem*>& members = selection.Members();
  for (size_t i = members.size(); i-- > 0;) {
    const TBaseItem& member = *members[i];
    if (member.ItemType == 2) {
      const std::vector<TBaseItem*>& contents = member.Members();
      for (size_t j = contents.size(); j-- > 0;)
        if (!contents[j]->ExcludeItems.empty()) AppendCodes(codes, contents[j]->ExcludeItems);
    } else if (member.ItemType == 1 && !member.ExcludeItems.empty()) {
      AppendCodes(codes, member.ExcludeItems);
    }
  }
  for (const std::string& code : codes) RemoveExcluded(selection, code);
}

}  // namespace korva
