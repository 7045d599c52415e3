// The workflow of the rule setup window without its widgets, so that a command line
// and a window drive the same code: the rule tree (one node per rule, named after
// the item its first code covers), the tick list of single items with an
// examination step, and the operations behind the window's buttons.
//
// Nothing here shows a window. Each operation returns an outcome whose message is
// for the caller to show; an empty message means there is nothing to show. The
// confirmation before deleting ("确定要删除这条记录吗?") is the caller's to ask.
//
// A rule node is selected by its item name (the text the tree shows); an empty name
// or one that is not in the tree stands for the root node, for which delete, edit
// and save do nothing. With two nodes of the same name the first one is meant.
//
// Item names and priorities arrive as the rule item dialog holds them: the name as
// typed or picked, the priority as the text of its field (empty means 0).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "catalogue/BaseItem.h"
#include "catalogue/ReCheckItemRecord.h"
#include "recheck/ReItemSet.h"

namespace korva {

// What an operation did. ok: it was carried out in full. message: the text to show
// (a warning, a notice or the error that stopped it), or empty. When the rule list
// cannot be read again after a successful write, ok is false with that error and
// the write stays.
struct TRuleOutcome {
  bool ok = false;
  std::string message;
};

// One node of the rule tree: the text it shows and the catalogue item it carries.
struct TRuleNode {
  std::string ItemName;
  TBaseItem* Item = nullptr;
};

// One entry of the tick list: the text it shows and the item it carries.
struct TItemEntry {
  std::string ItemName;
  TBaseItem* Item = nullptr;
};

class TRuleSetup {
 public:
  // Works on `set`, which must outlive it.
  explicit TRuleSetup(TReItemSet& set);

  static constexpr const char* kDuplicateRule = "已有此项目对应记录，不能重复添加！";
  static constexpr const char* kNoItemName = "请选择项目名称!";
  static constexpr const char* kSaved = "保存成功!";
  static constexpr const char* kConfirmDelete = "确定要删除这条记录吗?";

  // What showing the window does: FillRuleTree, then FillItemList. When the tree
  // raises, the tick list is not filled.
  void Show();

  // Reads the rules again and rebuilds the tree in Rules order. A rule whose first
  // code is not in the catalogue raises the item-not-found error there; the nodes
  // made before it stay.
  void FillRuleTree();
  // The single items (ItemType 0) with an examination step, in catalogue order,
  // all unticked.
  void FillItemList();
  // The text before the first ";", or the whole text without one.
  static std::string FirstCode(const std::string& text);

  const std::vector<TRuleNode>& RuleTree() const { return tree_; }
  const std::vector<TItemEntry>& ItemList() const { return items_; }
  const std::vector<bool>& Ticks() const { return ticks_; }
  // Ticks or unticks one entry of the tick list (out of range raises).
  void SetTick(int index, bool ticked);

  // Ticks every entry whose ItemCode the codes text contains, ignoring the case of
  // ASCII letters; unticks the others.
  void CheckItemsOf(const std::string& codes);
  // The ItemCode of every ticked entry in list order, each followed by ";".
  std::string CheckedItemCodes() const;

  // What selecting a node does: for a rule node, the rule it stands for (whose
  // ProcessName and PRI the window shows), with the tick list set from its
  // CheckItemNames; null for the root, with the ticks left alone. The rule lives
  // until the tree is filled again.
  const TReCheckItemRecord* SelectRule(const std::string& itemName);

  // "新增": a new rule for the named item, with an empty item list.
  TRuleOutcome AddRule(const std::string& itemName, const std::string& processName,
                       std::string_view priText);
  // "修改": the selected rule's process name and priority. The item of an existing
  // rule cannot be changed: itemName must be the selected one. No uniqueness test.
  TRuleOutcome EditRule(const std::string& selectedItemName, const std::string& itemName,
                        const std::string& processName, std::string_view priText);
  // "删除": removes the selected rule's row (after the caller's confirmation).
  TRuleOutcome DeleteRule(const std::string& itemName);
  // "保存": ticks the list from `codes` and stores the ticked codes as the selected
  // rule's item list (codes of items not in the list are dropped). The tree is not
  // rebuilt.
  TRuleOutcome SaveItems(const std::string& itemName, const std::string& codes);

 private:
  // The rule of the named node; null for the root or an unknown name.
  TReCheckItemRecord* RuleOfNode(const std::string& itemName) const;
  // The dialog's checks on confirming: a name, and a priority that converts.
  // Fills `pri` and returns an empty message when both pass.
  static std::string CheckDialog(const std::string& itemName, std::string_view priText,
                                 int& pri);
  // The catalogue item of that name, or the refusal to show when there is none.
  TBaseItem* ItemOfName(const std::string& itemName, TRuleOutcome& refusal) const;

  TReItemSet& set_;
  std::vector<TRuleNode> tree_;
  std::vector<TItemEntry> items_;
  std::vector<bool> ticks_;
};

}  // namespace korva
