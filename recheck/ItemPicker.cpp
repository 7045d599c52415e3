/*
 * Keeps the picker's catalogue in catalogue_ and three per-type lists of pointers into it, and
 * edits the borrowed selection in place as items are ticked and unticked. Choice and ChoicesToTick
 * load the catalogue on first use, while Choices does not. Ticking appends through AddToSelection
 * and then has the selection take its own copy before marking it. Unticking looks a code up
 * anywhere in the selection tree but removes only members the user added.
 */
#include "recheck/ItemPicker.h"

#include "catalogue/BaseItem.h"
#include "catalogue/Item.h"
#include "catalogue/ItemSelection.h"
#include "common/Strings.h"
#include "plugin/SingleComm.h"

namespace korva {
namespace {

// One shared empty list, so Choices can return a reference for an out-of-range type.
const std::vector<TBaseItem*> kNone;

}  // namespace

TItemPicker::TItemPicker(TItem& selection) : selection_(selection) {}

TItemPicker::~TItemPicker() = default;

void TItemPicker::LoadChoices() {
  for (auto& list : byType_) list.clear();
  // loaded_ is reset before reading, so a load that raises leaves it false and the next Choice
  // tries again.
  loaded_ = false;
  TBaseItem reader(*TSingleComm::Instance().Pool());
  reader.LoadList("1=1", catalogue_, -1);
  for (TBaseDBObject* object : catalogue_) {
    auto* item = static_cast<TBaseItem*>(object);
    // Items of any other type stay in catalogue_, so Choice still finds them, but are in no
    // per-type list.
    if (item->ItemType >= 0 && item->ItemType <= 2) byType_[item->ItemType].push_back(item);
  }
  loaded_ = true;
}

const std::vector<TBaseItem*>& TItemPicker::Choices(int itemType) const {
  if (itemType < 0 || itemType > 2) return kNone;
  return byType_[itemType];
}

TBaseItem* TItemPicker::Choice(const std::string& code) {
  if (!loaded_) LoadChoices();
  for (TBaseDBObject* object : catalogue_) {
    auto* item = static_cast<TBaseItem*>(object);
    if (item->ItemCode == code) return item;
  }
  return nullptr;
}

TItemPicker::TPick TItemPicker::Tick(TBaseItem& choice) {
  if (AddToSelection(selection_, choice) != 0) return TPick::kAlreadyChosen;
  // AddToSelection appended the choice itself; the selection takes a copy in its
  // place, and the mark goes on that copy and everything below it.
  selection_.OwnMembers();
  SetAddItemFlag(*selection_.Members().back(), 2);
  return TPick::kAdded;
}

TItemPicker::TPick TItemPicker::Untick(const TBaseItem& choice) {
  TBaseItem* found = nullptr;
  if (!FindInTree(selection_, choice.ItemCode, found) || !found) return TPick::kNotChosen;
  // A proposed item is kept even though it was found; only IsAddItem other than 0 reaches removal.
  if (found->IsAddItem == 0) return TPick::kProposedKept;
  // Any nonzero result from RemoveMemberByCode is reported as kNotChosen.
  return RemoveMemberByCode(selection_, *found) == 0 ? TPick::kRemoved : TPick::kNotChosen;
}

TItemPicker::TPick TItemPicker::Tick(const std::string& code) {
  TBaseItem* choice = Choice(code);
  return choice ? Tick(*choice) : TPick::kUnknown;
}

TItemPicker::TPick TItemPicker::Untick(const std::string& code) {
  TBaseItem* choice = Choice(code);
  return choice ? Untick(*choice) : TPick::kUnknown;
}

std::vector<TBaseItem*> TItemPicker::ChosenCombinedItems() const {
  std::vector<TBaseItem*> combined;
  selection_.CollectByType(combined, 1);
  // Two chosen items may each hold their own copy of one combined item.
  std::vector<TBaseItem*> rows;
  for (TBaseItem* item : combined) {
    bool listed = false;
    // The first copy in tree order is kept; later ones with the same code are skipped by this scan
    // over the rows kept so far.
    for (const TBaseItem* row : rows) listed = listed || row->ItemCode == item->ItemCode;
    if (!listed) rows.push_back(item);
  }
  return rows;
}

int TItemPicker::ChosenCount() const { return selection_.MemberCount(); }

std::vector<TBaseItem*> TItemPicker::ChoicesToTick() {
  if (!loaded_) LoadChoices();
  std::vector<TBaseItem*> ticks;
  for (const TBaseItem* member : selection_.Members()) {
    TBaseItem* tick = nullptr;
    // The order 0, 2, 1 ranks single items over check sets and check sets over combined items; a
    // member named like both a single and a combined item ticks the single one.
    for (int type : {0, 2, 1}) {
      for (TBaseItem* choice : byType_[type])
        if (SameTextAscii(choice->ItemName, member->ItemName)) {
          tick = choice;
          break;
        }
      if (tick) break;
    }
    // A null is pushed too, so ticks stays index-aligned with the selection's members.
    ticks.push_back(tick);
  }
  return ticks;
}

}  // namespace korva
