#include "catalogue/Item.h"

#include <algorithm>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "plugin/SingleComm.h"

namespace korva {
namespace {

using Copies = std::unordered_map<const TBaseItem*, TBaseItem*>;

void Reach(const TBaseItem& item, std::unordered_set<const TBaseItem*>& reached) {
  for (const TBaseItem* member : item.Members())
    if (reached.insert(member).second) Reach(*member, reached);
}

}  // namespace

TItem::TItem() { InitObject(); }

TItem::TItem(TBaseDBConnPool& pool) : TBaseItem(pool) { InitObject(); }

// The copies leave the member lists before this selection's base goes.
TItem::~TItem() {
  ClearMembers();
  owned_.clear();
}

bool TItem::Owns(const TBaseItem* item) const {
  return std::any_of(owned_.begin(), owned_.end(),
                     [item](const auto& copy) { return copy.get() == item; });
}

void TItem::OwnMembers() {
  Copies copies;  // source -> copy made now, so a member reached twice is copied once
  std::unordered_set<const TBaseItem*> fresh;  // the copies made now
  std::unordered_set<const TBaseItem*> onPath;
  // A copy of `source` with its whole member tree; a member leading back to an item
  // on the path is left out, as the catalogue's own expansion leaves it out.
  auto own = [&](auto& self, TBaseItem* source) -> TBaseItem* {
    if (Owns(source)) return source;
    if (auto it = copies.find(source); it != copies.end()) return it->second;
    owned_.push_back(std::make_unique<TBaseItem>(*TSingleComm::Instance().Pool()));
    TBaseItem* copy = owned_.back().get();
    copies.emplace(source, copy);
    fresh.insert(copy);
    copy->CopyColumns(*source);
    copy->IsAddItem = source->IsAddItem;
    onPath.insert(source);
    for (TBaseItem* member : source->Members())
      if (!onPath.contains(member)) copy->AddMember(self(self, member));
    onPath.erase(source);
    copy->ItemsString = source->ItemsString;  // AddMember rebuilt it
    copy->Expanded = true;
    return copy;
  };
  // The selection, and items it owned already (whose trees may have gained
  // catalogue objects since), get copies in place of what they do not own.
  std::vector<TBaseItem*> holders{this};
  std::unordered_set<const TBaseItem*> visited{this};
  while (!holders.empty()) {
    TBaseItem* holder = holders.back();
    holders.pop_back();
    std::vector<TBaseItem*> members = holder->Members();
    bool changed = false;
    for (TBaseItem*& member : members) {
      TBaseItem* mine = own(own, member);
      changed = changed || mine != member;
      member = mine;
    }
    if (changed) {
      const std::string codes = holder->ItemsString;
      holder->ClearMembers();
      for (TBaseItem* member : members) holder->AddMember(member);
      holder->ItemsString = codes;
    }
    for (TBaseItem* member : members)
      if (!fresh.contains(member) && visited.insert(member).second) holders.push_back(member);
  }
}

void TItem::ReleaseUnused() {
  std::unordered_set<const TBaseItem*> reached;
  Reach(*this, reached);
  std::erase_if(owned_, [&](const auto& copy) { return !reached.contains(copy.get()); });
}

const TProposalReason* TItem::ReasonFor(std::string_view code) const {
  for (const TProposalReason& reason : Reasons)
    if (reason.ItemCode == code) return &reason;
  return nullptr;
}

}  // namespace korva
