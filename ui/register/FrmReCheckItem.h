// The registration dialog "复检登记": the items the re-check will cover (one line
// per top-level member of the selection, with why the system proposed it as
// tooltip and in the status line below the list), "选择项目" opening the item
// picker on that selection, and the contract code, chosen only through the
// contract search.
//
// The dialog edits the selection it is given (borrowed; it must outlive the
// dialog) and holds no copy of it: after the picker closes, with OK or Cancel, the
// list shows the selection as it now is, which is what the registration uses.
#pragma once

#include <QDialog>
#include <string>

class QLabel;
class QLineEdit;
class QListView;
class QPushButton;
class QToolButton;

namespace korva {

class TItem;
class TReCheckItemListModel;

class TfrmReCheckItem : public QDialog {
  Q_OBJECT

 public:
  explicit TfrmReCheckItem(QWidget* owner);

  void SetSelection(TItem* selection);
  // The chosen contract's code; empty when none was chosen.
  std::string GetContractCode() const;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void ShowSelection();
  void ShowReason();
  void btnSelectItemClick();
  void btnedtContractCodeButtonClick();

  TItem* ReCheckSelection = nullptr;
  QLabel* lblBarID_ = nullptr;
  QLineEdit* btnedtContractCode_ = nullptr;
  QListView* lstReCheckItem_ = nullptr;
  TReCheckItemListModel* items_ = nullptr;
  QLabel* lblReason_ = nullptr;
  QPushButton* btnOk_ = nullptr;
};

}  // namespace korva
