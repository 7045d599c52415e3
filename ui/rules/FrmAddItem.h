// The rule item dialog "复检项目编辑": asks for the item and the priority of a rule
// when the rule setup window adds one ("Add") or changes one ("Edit"). It only
// collects values; the caller reads them after exec() returned Accepted and does
// every database write itself.
//
// The item name is an editable combo box of every catalogue item name, completed
// while typing (any part of a name, letter case ignored). The priority field lets
// through digits, Backspace and Enter only; other keys beep. The process name field
// is hidden, so the process name passes through unchanged in "Edit" mode and stays
// empty in "Add" mode.
#pragma once

#include <QDialog>
#include <string>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace korva {

class TReItemSet;

class TfrmAddItem : public QDialog {
  Q_OBJECT

 public:
  static constexpr const char* kModeAdd = "Add";
  static constexpr const char* kModeEdit = "Edit";

  explicit TfrmAddItem(QWidget* owner);

  // Set by the caller before exec(), read by it afterwards.
  std::string Mode = kModeAdd;
  TReItemSet* ReItemSet = nullptr;  // the caller's rule list; kept, not used here
  std::string ItemName;
  std::string ProcessName;
  int Num = 0;

 protected:
  void showEvent(QShowEvent* event) override;

  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void FormShow();
  void FillItemNames();
  // True when the key may reach the priority field.
  static bool edtNumKeyPress(const QKeyEvent& key);
  void btnOkClick();
  void btnCancelClick();

  QComboBox* cmbItemName_ = nullptr;
  QLineEdit* edtNum_ = nullptr;
  QLabel* lblProcessName_ = nullptr;
  QComboBox* cmbProcessName_ = nullptr;
  QPushButton* btnOk_ = nullptr;
  QPushButton* btnCancel_ = nullptr;
};

}  // namespace korva
