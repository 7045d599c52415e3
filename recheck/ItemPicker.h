// The item picker's workflow without widgets: the catalogue offered for choosing
// (the picker's own item objects, one list per item type), the rules for ticking
// and unticking an item of a selection, and what the picker shows of the selection
// (its combined items, the count of its top-level members, the entries to tick).
// The picker window and the command line's register --add/--remove both use it.
//
// The selection is borrowed and edited in place: every tick and untick changes it
// at once. What is added becomes the selection's own copy (TItem::OwnMembers), so
// marking it as added by the user touches neither the catalogue nor the picker's
// objects, and the picker may be freed while the selection lives on.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "persist/DBObjectList.h"

namespace korva {

class TBaseItem;
class TItem;

class TItemPicker {
 public:
  enum class TPick {
    kAdded,          // ticked: now a member, marked as added by the user
    kAlreadyChosen,  // ticked: its code is already in the selection's tree; nothing changed
    kRemoved,        // unticked: a member the user added, removed
    kProposedKept,   // unticked: proposed by the system, so it stays (tick it again)
    kNotChosen,      // unticked: not a top-level member the user added; nothing changed
    kUnknown,        // no catalogue item with that code
  };

  explicit TItemPicker(TItem& selection);
  ~TItemPicker();
  TItemPicker(const TItemPicker&) = delete;
  TItemPicker& operator=(const TItemPicker&) = delete;

  // Reads every row of TJItem afresh into the picker's own objects and sorts them
  // by item type, in catalogue order. Database failures raise.
  void LoadChoices();
  // The choices of one ItemType (0 single items, 1 combined items, 2 check sets);
  // empty before LoadChoices or for another type.
  const std::vector<TBaseItem*>& Choices(int itemType) const;
  // The first choice carrying `code` exactly; null when none (choices are loaded on
  // first use).
  TBaseItem* Choice(const std::string& code);

  // Ticking a choice: a single or combined item is added when its code is not in
  // the selection's tree yet; a check set likewise. What is added, with everything
  // below it, is marked as added by the user (IsAddItem 2).
  TPick Tick(TBaseItem& choice);
  // Unticking: a top-level member the user added is removed; one the system
  // proposed (IsAddItem 0) stays.
  TPick Untick(const TBaseItem& choice);
  // The same by item code, for the command line.
  TPick Tick(const std::string& code);
  TPick Untick(const std::string& code);

  // The combined items of the whole selection tree, in tree order, each code once.
  std::vector<TBaseItem*> ChosenCombinedItems() const;
  // The number of top-level members.
  int ChosenCount() const;
  // For each top-level member, in order, the choice to tick: the first single item,
  // else check set, else combined item of the same name (letter case ignored); null
  // where no choice has that name.
  std::vector<TBaseItem*> ChoicesToTick();

  TItem& Selection() const { return selection_; }

 private:
  TItem& selection_;
  TDBObjectList catalogue_;  // the picker's own objects (owned)
  std::vector<TBaseItem*> byType_[3];
  bool loaded_ = false;
};

}  // namespace korva
