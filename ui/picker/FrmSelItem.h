// The item picker "选择检验项目": every catalogue item in three tick lists (single
// items, combined items, check sets), the combined items of the selection in a grid
// and the count of its top-level members. Every tick and untick changes the
// selection at once, by the rules of TItemPicker; closing with OK or Cancel keeps
// the changes (OK only tells the caller to show them).
//
// The selection is borrowed and must outlive the picker; what the user adds becomes
// the selection's own, so it stays valid after the picker is freed.
#pragma once

#include <QDialog>
#include <memory>

class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTableView;

namespace korva {

class TChosenItemsModel;
class TItem;
class TItemPicker;
class TTickList;

class TfrmSelItem : public QDialog {
  Q_OBJECT

 public:
  explicit TfrmSelItem(QWidget* owner);
  ~TfrmSelItem() override;

  // Reads the catalogue into the tick lists, fills the grid and ticks the entries
  // of the selection's members. A null selection leaves the lists unticked and
  // disabled. Database failures raise.
  void InitPicker(TItem* selection);

 private:
  void LoadChoices();
  void FillChosenGrid();
  void TickChosen();
  // The user ticked or unticked entry `row` of `list`.
  void ClickCheck(TTickList* list, int row, bool ticked);

  std::unique_ptr<TItemPicker> picker_;
  QTabWidget* pagSelItem_ = nullptr;
  QWidget* tabSelComb_ = nullptr;
  TTickList* chkItems_ = nullptr;
  TTickList* chkCombItems_ = nullptr;
  TTickList* chkCheckSets_ = nullptr;
  QLineEdit* edtItemCount_ = nullptr;
  QTableView* tsgSelItems_ = nullptr;
  TChosenItemsModel* chosen_ = nullptr;
};

}  // namespace korva
