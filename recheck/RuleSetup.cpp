/*
 * Drives the rule setup window's workflow on a TReItemSet without any widgets. FillRuleTree
 * rebuilds tree_ from the reloaded rules, and FillItemList fills items_ with a parallel ticks_
 * vector. SelectRule, SetTick and SaveCodes move the ticks. AddRule, EditRule and DeleteRule write
 * one rule row and then rebuild the tree, so any rule pointer taken before the write is dead
 * afterwards. Nodes record rule IDs rather than rule pointers, so a node reaches its rule again
 * through FindRuleByID after every reload.
 */
#include "recheck/RuleSetup.h"

#include <algorithm>
#include <charconv>
#include <cstdint>

#include "catalogue/ItemManager.h"
#include "common/Exceptions.h"
#include "common/Format.h"
#include "common/Strings.h"

namespace korva {

int TRuleSetup::PriorityOf(std::string_view text) {
  if (text.empty()) return 0;
  std::string_view digits = text;
  // std::from_chars does not accept a leading '+', so one is dropped first; "+-5" keeps its '+'
  // and so fails, and a lone "+" is not stripped and fails too.
  if (digits.size() > 1 && digits.front() == '+' && digits[1] != '-') digits.remove_prefix(1);
  std::int32_t value = 0;
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  // Out-of-range text such as "99999999999" fails with result_out_of_range, and trailing text such
  // as "12a" stops short of the end; both raise.
  if (ec != std::errc() || end != digits.data() + digits.size())
    throw EConvertError("'" + std::string(text) + "' is not a valid integer value");
  return value;
}

TRuleSetup::TRuleSetup(TReItemSet& set) : set_(set) {}

void TRuleSetup::Show() {
  FillRuleTree();
  FillItemList();
}

// "000046;000047;" gives "000046"; an empty text gives an empty code.
std::string TRuleSetup::FirstCode(const std::string& text) {
  const size_t end = text.find(';');
  return end == std::string::npos ? text : text.substr(0, end);
}

void TRuleSetup::FillRuleTree() {
  // The tree holds item pointers and rule IDs, never rule pointers, so it stays usable even though
  // LoadRules frees the previous rule objects.
  set_.LoadRules();
  tree_.clear();
  treeWarning_.clear();
  for (int i = 0; i < set_.RuleCount(); ++i) {
    const TReCheckItemRecord* rule = set_.GetRule(i);
    // Only the first code names the node, whatever else the rule's code list holds.
    const std::string code = FirstCode(rule->reCheckItemcodes);
    try {
      TBaseItem* item = set_.ResolveItem(code);
      tree_.push_back({item->ItemName, item, rule->ID, false});
    } catch (const Exception& e) {
      // One stale rule must not hide the others (nor block its own deletion).
      tree_.push_back({code, nullptr, rule->ID, true});
      // Each failing rule adds one line, so several stale rules give a multi-line warning.
      if (!treeWarning_.empty()) treeWarning_ += '\n';
      treeWarning_ += e.what();
    }
  }
}

void TRuleSetup::FillItemList() {
  items_.clear();
  ticks_.clear();
  for (TBaseItem* item : TItemManager::Instance().Members()) {
    // Only single items with an examination step can be ticked; combined items never appear in the
    // tick list.
    if (item->ItemType != 0 || !item->IsHaveExamProcess) continue;
    items_.push_back({item->ItemName, item});
    // ticks_ is kept the same length as items_, index for index; CheckedItemCodes and SaveCodes
    // index both vectors alike.
    ticks_.push_back(false);
  }
}

// at() raises std::out_of_range, and a negative index converts to a huge size_t, so it raises as
// well.
void TRuleSetup::SetTick(int index, bool ticked) { ticks_.at(static_cast<size_t>(index)) = ticked; }

int TRuleSetup::EntryOfCode(std::string_view code) const {
  // Only the wanted code is trimmed; each ItemCode is only lowercased, so "AB01 " matches an
  // ItemCode "ab01".
  const std::string wanted = LowerCaseAscii(Trim(code));
  for (size_t i = 0; i < items_.size(); ++i)
    if (LowerCaseAscii(items_[i].Item->ItemCode) == wanted) return static_cast<int>(i);
  return -1;
}

void TRuleSetup::CheckItemsOf(const std::string& codes) {
  std::fill(ticks_.begin(), ticks_.end(), false);
  // The blank test keeps an empty piece, such as the one after a trailing ";", from ticking an
  // item whose ItemCode is empty.
  for (const std::string& code : SplitList(codes, ';'))
    if (const int entry = EntryOfCode(code); entry >= 0 && !Trim(code).empty())
      ticks_[static_cast<size_t>(entry)] = true;
}

std::string TRuleSetup::CheckedItemCodes() const {
  std::string codes;
  for (size_t i = 0; i < items_.size(); ++i) {
    // Ticks at entries 0 and 2 with codes A and C give "A;C;"; no ticks give "".
    if (!ticks_[i]) continue;
    codes += items_[i].Item->ItemCode;
    codes += ';';
  }
  return codes;
}

int TRuleSetup::NodeOfName(const std::string& itemName) const {
  for (size_t i = 0; i < tree_.size(); ++i)
    if (tree_[i].ItemName == itemName) return static_cast<int>(i);
  return kRoot;
}

int TRuleSetup::NodeOfRule(int ruleId) const {
  for (size_t i = 0; i < tree_.size(); ++i)
    if (tree_[i].RuleID == ruleId) return static_cast<int>(i);
  return kRoot;
}

TReCheckItemRecord* TRuleSetup::RuleOfNode(int node) const {
  if (node < 0 || node >= static_cast<int>(tree_.size())) return nullptr;
  // The lookup goes by ID, so an Unknown node still reaches its rule.
  return set_.FindRuleByID(tree_[static_cast<size_t>(node)].RuleID);
}

const TReCheckItemRecord* TRuleSetup::SelectRule(int node) {
  TReCheckItemRecord* rule = RuleOfNode(node);
  // CheckItemNames holds codes in the "A;B;" form that CheckedItemCodes writes.
  if (rule) CheckItemsOf(rule->CheckItemNames);
  return rule;
}

std::string TRuleSetup::CheckDialog(const std::string& itemName, std::string_view priText,
                                    int& pri) {
  // The name is checked before the priority, so an empty name with a bad priority reports only the
  // missing name.
  if (itemName.empty()) return kNoItemName;
  try {
    pri = TRuleSetup::PriorityOf(priText);
  } catch (const EConvertError& e) {
    return e.Message();
  }
  return {};
}

TBaseItem* TRuleSetup::ItemOfName(const std::string& itemName, TRuleOutcome& refusal) const {
  TBaseItem* item = set_.FindItemByName(itemName);
  if (!item) refusal = {false, Format("没有名称为[%s]的项目!", itemName)};
  return item;
}

TRuleOutcome TRuleSetup::AddRule(const std::string& itemName, const std::string& processName,
                                 std::string_view priText) {
  int pri = 0;
  if (std::string refusal = CheckDialog(itemName, priText, pri); !refusal.empty())
    return {false, refusal};
  TRuleOutcome outcome;
  TBaseItem* item = ItemOfName(itemName, outcome);
  if (!item) return outcome;
  try {
    TReCheckItemRecord rule(set_.ConnPool());
    rule.ProcessName = processName;
    // Written as "CODE;" so that it has the same form as stored code lists, which is what the
    // uniqueness test and the later search compare against.
    rule.reCheckItemcodes = item->ItemCode + ";";
    rule.PRI = pri;
    rule.CheckItemNames.clear();
    if (!rule.IsCodesUnique(rule.reCheckItemcodes)) return {false, kDuplicateRule};
    rule.Insert(false);
    // This rebuild also runs when the insert succeeds; if it raises, the row stays stored while
    // the outcome reports failure.
    FillRuleTree();
    // The new row's ID is not read back; its code list is unique among the rules.
    for (size_t i = 0; i < tree_.size(); ++i) {
      const TReCheckItemRecord* stored = set_.FindRuleByID(tree_[i].RuleID);
      if (stored && stored->reCheckItemcodes == rule.reCheckItemcodes)
        outcome.node = static_cast<int>(i);
    }
  } catch (const Exception& e) {
    return {false, e.what()};
  }
  outcome.ok = true;
  return outcome;
}

TRuleOutcome TRuleSetup::EditRule(int node, const std::string& itemName,
                                  const std::string& processName, std::string_view priText) {
  TReCheckItemRecord* rule = RuleOfNode(node);
  if (!rule) return {};
  // For an Unknown node this is the code itself, so itemName must equal that code.
  const std::string selectedItemName = tree_[static_cast<size_t>(node)].ItemName;
  int pri = 0;
  if (std::string refusal = CheckDialog(itemName, priText, pri); !refusal.empty())
    return {false, refusal};
  if (itemName != selectedItemName)
    return {false, Format("不能更改规则的项目[%s]!", selectedItemName)};
  TRuleOutcome outcome;
  TBaseItem* item = ItemOfName(itemName, outcome);
  if (!item) return outcome;
  // Copies of the old values, used to put the in-memory rule back if Update raises; id is kept
  // because the rebuild below frees the rule.
  const std::string oldProcess = rule->ProcessName, oldCodes = rule->reCheckItemcodes;
  const int oldPri = rule->PRI, id = rule->ID;
  try {
    rule->ProcessName = processName;
    rule->reCheckItemcodes = item->ItemCode + ";";
    rule->PRI = pri;
    rule->Update(false);
  } catch (const Exception& e) {
    // The row is unchanged, so the rule shown stays as it was too.
    rule->ProcessName = oldProcess;
    rule->reCheckItemcodes = oldCodes;
    rule->PRI = oldPri;
    return {false, e.what()};
  }
  try {
    FillRuleTree();  // frees `rule`
    outcome.node = NodeOfRule(id);
  } catch (const Exception& e) {
    return {false, e.what()};
  }
  outcome.ok = true;
  return outcome;
}

TRuleOutcome TRuleSetup::DeleteRule(int node) {
  TReCheckItemRecord* rule = RuleOfNode(node);
  if (!rule) return {};
  try {
    // The WHERE clause limits the delete to this rule's row alone.
    rule->SetWhere(Format("ID = %d", rule->ID));
    rule->Delete(false);
    FillRuleTree();  // frees `rule`
  } catch (const Exception& e) {
    return {false, e.what()};
  }
  return {true, {}};
}

TRuleOutcome TRuleSetup::SaveItems(int node) {
  TReCheckItemRecord* rule = RuleOfNode(node);
  if (!rule) return {};
  const std::string oldItems = rule->CheckItemNames;
  try {
    rule->CheckItemNames = CheckedItemCodes();
    // A nonzero result is reported as a failure with no message.
    if (rule->Update(false) != 0) return {false, {}};
  } catch (const Exception& e) {
    rule->CheckItemNames = oldItems;  // not stored, so not shown as stored either
    return {false, e.what()};
  }
  // The tree is not rebuilt, so rule pointers handed out earlier stay valid.
  return {true, kSaved};
}

TRuleOutcome TRuleSetup::SaveCodes(int node, const std::vector<std::string>& codes) {
  if (!RuleOfNode(node)) return {};
  // The ticks are built aside so that a refused code leaves ticks_ untouched; an empty list stores
  // an empty item list.
  std::vector<bool> ticks(items_.size(), false);
  for (const std::string& code : codes) {
    const int entry = EntryOfCode(code);
    if (entry < 0) return {false, Format("项目[%s]不在对应不合格项目中，不能保存!", code)};
    ticks[static_cast<size_t>(entry)] = true;
  }
  ticks_ = std::move(ticks);
  return SaveItems(node);
}

}  // namespace korva
