// The rule setup window "复检项目设置": the re-check rules as a tree (the root
// "复检项目" and one node per rule, named after the item it covers, in ascending
// priority), and for the selected rule the single items with an examination step,
// ticked where the rule lists them as items to examine again. "新增", "修改" and
// "删除" change the rules through the rule item dialog; "保存" stores the ticks.
//
// The re-check window creates it, owned by itself, and opens it with exec() each
// time "复检设置" is pressed; every showing reads the rules and the tick list again.
// The workflow lives in recheck/RuleSetup; this window shows it and asks the user.
#pragma once

#include <QDialog>
#include <memory>

class QLineEdit;
class QListView;
class QPushButton;
class QTreeView;

namespace korva {

class TReItemSet;
class TRuleSetup;
class TRuleItemListModel;
class TRuleTreeModel;
struct TRuleOutcome;

class TfrmReItemSet : public QDialog {
  Q_OBJECT

 public:
  explicit TfrmReItemSet(QWidget* owner);
  ~TfrmReItemSet() override;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void FormShow();
  void ItemTreeChange(const QModelIndex& current);
  void BtnAddClick();
  void BtnDelClick();
  void BtnEditClick();
  void BitBtn1Click();
  void BtnCloseClick();

  // The TRuleSetup position of the selected node; kRoot for the root or none.
  int SelectedNode() const;
  // After the rules were read again: shows the new tree and selects `node` (the
  // root for kRoot).
  void TreeRebuilt(int node);
  // Shows an operation's message, if it has one, as a warning.
  void ShowOutcome(const TRuleOutcome& outcome);

  std::unique_ptr<TReItemSet> set_;
  std::unique_ptr<TRuleSetup> setup_;
  TRuleTreeModel* treeModel_ = nullptr;
  TRuleItemListModel* itemModel_ = nullptr;
  QTreeView* ItemTree_ = nullptr;
  QListView* cbItem_ = nullptr;
  QLineEdit* edtPri_ = nullptr;
  QLineEdit* edtProcess_ = nullptr;
};

}  // namespace korva
