// The workflow of the rule setup window without its widgets, so that a command line
// and a window drive the same code: the rule tree (one node per rule, named after
// the item its first code covers), the tick list of single items with an
// examination step, and the operations behind the window's buttons.
//
// Nothing here shows a window. Each operation returns an outcome whose message is
// for the caller to show; an empty message means there is nothing to show. The
// confirmation before deleting ("确定要删除这条记录吗?") is the caller's to ask.
//
// Nodes are addressed by their position in RuleTree(); kRoot stands for the root
// node (or no node), for which delete, edit and save do nothing. Each node carries
// its own rule's ID, so two rules covering the same item are two nodes that each
// reach their own rule.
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
// the write stays. node: after an add or an edit, the node of the rule written (to
// select it again in the rebuilt tree); kRoot otherwise.
struct TRuleOutcome {
  bool ok = false;
  std::string message;
  int node = -1;
};

// One node of the rule tree: the text it shows, the catalogue item it carries and
// the rule it stands for. A rule whose first code is not in the catalogue is still
// a node, so that it can be deleted: named by that code, with no item, and Unknown.
struct TRuleNode {
  std::string ItemName;
  TBaseItem* Item = nullptr;
  int RuleID = 0;
  bool Unknown = false;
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
  static constexpr int kRoot = -1;

  // What showing the window does: FillRuleTree, then FillItemList. When the tree
  // raises (the rules cannot be read), the tick list is not filled.
  void Show();

  // Reads the rules again and rebuilds the tree in Rules order. A rule whose first
  // code is not in the catalogue becomes an Unknown node, and the item-not-found
  // error of each such rule goes to TreeWarning() instead of ending the filling.
  void FillRuleTree();
  // The item-not-found errors of the last FillRuleTree, one line each; empty when
  // every rule's item was found. The caller shows it once, as a warning.
  const std::string& TreeWarning() const { return treeWarning_; }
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

  // Ticks every entry whose ItemCode is one of the codes of the list (split at ";",
  // blanks around a code ignored), ignoring the case of ASCII letters; unticks the
  // others. A whole code must match: 000046; does not tick the item 00004.
  void CheckItemsOf(const std::string& codes);
  // The ItemCode of every ticked entry in list order, each followed by ";".
  std::string CheckedItemCodes() const;

  // The priority field's text as a 32-bit integer: empty gives 0; anything but an
  // optionally signed decimal number in range raises EConvertError
  // ("'TEXT' is not a valid integer value").
  static int PriorityOf(std::string_view text);

  // The first node showing that text; kRoot when none does.
  int NodeOfName(const std::string& itemName) const;
  // The node of the rule with that ID; kRoot when none is.
  int NodeOfRule(int ruleId) const;

  // The rule a node stands for, leaving the ticks alone; null for the root or a
  // position outside the tree. It lives until the tree is filled again.
  const TReCheckItemRecord* Rule(int node) const { return RuleOfNode(node); }

  // What selecting a node does: for a rule node, the rule it stands for (whose
  // ProcessName and PRI the window shows), with the tick list set from its
  // CheckItemNames; null for the root, with the ticks left alone. The rule lives
  // until the tree is filled again.
  const TReCheckItemRecord* SelectRule(int node);

  // "新增": a new rule for the named item, with an empty item list. A name that is
  // no catalogue item is refused with a message naming it; nothing is stored.
  TRuleOutcome AddRule(const std::string& itemName, const std::string& processName,
                       std::string_view priText);
  // "修改": the selected rule's process name and priority. The item of an existing
  // rule cannot be changed: itemName must be the node's. No uniqueness test.
  TRuleOutcome EditRule(int node, const std::string& itemName, const std::string& processName,
                        std::string_view priText);
  // "删除": removes the selected rule's row (after the caller's confirmation); an
  // Unknown node's rule too.
  TRuleOutcome DeleteRule(int node);
  // "保存": stores exactly the ticked entries (CheckedItemCodes) as the selected
  // rule's item list; codes the rule listed that the tick list does not offer are
  // thereby dropped. The tree is not rebuilt.
  TRuleOutcome SaveItems(int node);
  // "保存" with the ticks given as codes (the command line): ticks exactly the
  // entries of those codes (letter case ignored) and saves. A code the tick list
  // does not offer is refused with a message naming it; nothing is stored and the
  // ticks stay as they were.
  TRuleOutcome SaveCodes(int node, const std::vector<std::string>& codes);

 private:
  // The rule of that node; null for the root or a position outside the tree.
  TReCheckItemRecord* RuleOfNode(int node) const;
  // The dialog's checks on confirming: a name, and a priority that converts.
  // Fills `pri` and returns an empty message when both pass.
  static std::string CheckDialog(const std::string& itemName, std::string_view priText, int& pri);
  // The catalogue item of that name, or the refusal to show when there is none.
  TBaseItem* ItemOfName(const std::string& itemName, TRuleOutcome& refusal) const;
  // The entry of the tick list with that code (letter case ignored); -1 when none.
  int EntryOfCode(std::string_view code) const;

  TReItemSet& set_;
  std::vector<TRuleNode> tree_;
  std::string treeWarning_;
  std::vector<TItemEntry> items_;
  std::vector<bool> ticks_;
};

}  // namespace korva
