#include "recheck/RuleSetup.h"

#include <charconv>
#include <cstdint>

#include "catalogue/ItemManager.h"
#include "common/Exceptions.h"
#include "common/Format.h"
#include "common/Strings.h"

namespace korva {

namespace {

// The priority field's text as a 32-bit integer: empty gives 0, anything but an
// optionally signed decimal number in range raises the standard conversion error.
int PriorityOf(std::string_view text) {
  if (text.empty()) return 0;
  std::string_view digits = text;
  if (digits.size() > 1 && digits.front() == '+' && digits[1] != '-') digits.remove_prefix(1);
  std::int32_t value = 0;
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (ec != std::errc() || end != digits.data() + digits.size())
    throw EConvertError("'" + std::string(text) + "' is not a valid integer value");
  return value;
}

}  // namespace

TRuleSetup::TRuleSetup(TReItemSet& set) : set_(set) {}

void TRuleSetup::Show() {
  FillRuleTree();
  FillItemList();
}

std::string TRuleSetup::FirstCode(const std::string& text) {
  const size_t end = text.find(';');
  return end == std::string::npos ? text : text.substr(0, end);
}

void TRuleSetup::FillRuleTree() {
  set_.LoadRules();
  tree_.clear();
  for (int i = 0; i < set_.RuleCount(); ++i) {
    TBaseItem* item = set_.ResolveItem(FirstCode(set_.GetRule(i)->reCheckItemcodes));
    tree_.push_back({item->ItemName, item});
  }
}

void TRuleSetup::FillItemList() {
  items_.clear();
  ticks_.clear();
  for (TBaseItem* item : TItemManager::Instance().Members()) {
    if (item->ItemType != 0 || !item->IsHaveExamProcess) continue;
    items_.push_back({item->ItemName, item});
    ticks_.push_back(false);
  }
}

void TRuleSetup::SetTick(int index, bool ticked) { ticks_.at(static_cast<size_t>(index)) = ticked; }

void TRuleSetup::CheckItemsOf(const std::string& codes) {
  const std::string text = LowerCaseAscii(codes);
  for (size_t i = 0; i < items_.size(); ++i)
    ticks_[i] = text.find(LowerCaseAscii(items_[i].Item->ItemCode)) != std::string::npos;
}

std::string TRuleSetup::CheckedItemCodes() const {
  std::string codes;
  for (size_t i = 0; i < items_.size(); ++i) {
    if (!ticks_[i]) continue;
    codes += items_[i].Item->ItemCode;
    codes += ';';
  }
  return codes;
}

TReCheckItemRecord* TRuleSetup::RuleOfNode(const std::string& itemName) const {
  if (itemName.empty()) return nullptr;
  for (const TRuleNode& node : tree_)
    if (node.ItemName == itemName) return set_.FindRuleByCode(node.Item->ItemCode);
  return nullptr;
}

const TReCheckItemRecord* TRuleSetup::SelectRule(const std::string& itemName) {
  TReCheckItemRecord* rule = RuleOfNode(itemName);
  if (rule) CheckItemsOf(rule->CheckItemNames);
  return rule;
}

std::string TRuleSetup::CheckDialog(const std::string& itemName, std::string_view priText,
                                    int& pri) {
  if (itemName.empty()) return kNoItemName;
  try {
    pri = PriorityOf(priText);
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
    rule.reCheckItemcodes = item->ItemCode + ";";
    rule.PRI = pri;
    rule.CheckItemNames.clear();
    if (!rule.IsCodesUnique(rule.reCheckItemcodes)) return {false, kDuplicateRule};
    rule.Insert(false);
    FillRuleTree();
  } catch (const Exception& e) {
    return {false, e.Message()};
  }
  return {true, {}};
}

TRuleOutcome TRuleSetup::EditRule(const std::string& selectedItemName,
                                  const std::string& itemName, const std::string& processName,
                                  std::string_view priText) {
  TReCheckItemRecord* rule = RuleOfNode(selectedItemName);
  if (!rule) return {};
  int pri = 0;
  if (std::string refusal = CheckDialog(itemName, priText, pri); !refusal.empty())
    return {false, refusal};
  if (itemName != selectedItemName)
    return {false, Format("不能更改规则的项目[%s]!", selectedItemName)};
  TRuleOutcome outcome;
  TBaseItem* item = ItemOfName(itemName, outcome);
  if (!item) return outcome;
  try {
    rule->ProcessName = processName;
    rule->reCheckItemcodes = item->ItemCode + ";";
    rule->PRI = pri;
    rule->Update(false);
    FillRuleTree();  // frees `rule`
  } catch (const Exception& e) {
    return {false, e.Message()};
  }
  return {true, {}};
}

TRuleOutcome TRuleSetup::DeleteRule(const std::string& itemName) {
  TReCheckItemRecord* rule = RuleOfNode(itemName);
  if (!rule) return {};
  try {
    rule->SetWhere(Format("ID = %d", rule->ID));
    rule->Delete(false);
    FillRuleTree();  // frees `rule`
  } catch (const Exception& e) {
    return {false, e.Message()};
  }
  return {true, {}};
}

TRuleOutcome TRuleSetup::SaveItems(const std::string& itemName, const std::string& codes) {
  TReCheckItemRecord* rule = RuleOfNode(itemName);
  if (!rule) return {};
  CheckItemsOf(codes);
  try {
    rule->CheckItemNames = CheckedItemCodes();
    if (rule->Update(false) != 0) return {false, {}};
  } catch (const Exception& e) {
    return {false, e.Message()};
  }
  return {true, kSaved};
}

}  // namespace korva
