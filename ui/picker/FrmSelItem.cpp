/*
 * Runs the item-choosing dialog: three tick lists (items, combined items, check sets) on tabs, and
 * a read-only grid with the count of what is chosen. InitPicker builds a TItemPicker over the
 * given selection, fills the lists from it, refills the grid and ticks what is already chosen, in
 * that order. Each tick toggle is routed through ClickCheck to the picker, and the grid and count
 * are then refilled from the picker.
 */
#include "ui/picker/FrmSelItem.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>
#include <exception>

#include "catalogue/Item.h"
#include "recheck/ItemPicker.h"
#include "ui/picker/ChosenItemsModel.h"
#include "ui/picker/TickList.h"
#include "ui/picker/TickListModel.h"
#include "ui/widgets/FormStyle.h"
#include "ui/widgets/MessageBoxes.h"

namespace korva {
namespace {

QWidget* Named(QWidget* widget, const char* name) {
  widget->setObjectName(QString::fromLatin1(name));
  return widget;
}

}  // namespace

TfrmSelItem::TfrmSelItem(QWidget* owner) : QDialog(owner) {
  setObjectName(QStringLiteral("frmSelItem"));
  setWindowTitle(QStringLiteral("选择检验项目"));
  TFormStyle::Apply(this);
  resize(696, 480);

  // Left: the three tick lists on their tabs.
  auto* panel4 = Named(new QWidget, "Panel4");
  pagSelItem_ = new QTabWidget(panel4);
  pagSelItem_->setObjectName(QStringLiteral("pagSelItem"));
  // list is a reference to the member pointer; it is assigned first, then captured by value in the
  // connection, so each toggle knows its own list.
  auto addTab = [this](const char* tabName, const char* listName, const QString& caption,
                       TTickList*& list) {
    auto* tab = Named(new QWidget, tabName);
    list = new TTickList(tab);
    list->setObjectName(QString::fromLatin1(listName));
    auto* layout = new QVBoxLayout(tab);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->addWidget(list);
    pagSelItem_->addTab(tab, caption);
    connect(list->Model(), &TTickListModel::Toggled, this,
            [this, list](int row, bool ticked) { ClickCheck(list, row, ticked); });
    return tab;
  };
  addTab("tabSelItem", "chkItems", QStringLiteral("项目"), chkItems_);
  tabSelComb_ = addTab("tabSelComb", "chkCombItems", QStringLiteral("组合项目"), chkCombItems_);
  addTab("tabSelCheckSet", "chkCheckSets", QStringLiteral("套餐"), chkCheckSets_);
  // The combined-items tab is the one open when the dialog first appears.
  pagSelItem_->setCurrentWidget(tabSelComb_);
  auto* left = new QVBoxLayout(panel4);
  left->setContentsMargins(0, 0, 0, 0);
  left->addWidget(pagSelItem_);

  // Right: the count line and the grid.
  auto* panel3 = Named(new QWidget, "Panel3");
  auto* panel5 = Named(new QWidget, "Panel5");
  panel5->setFixedHeight(33);
  auto* label2 = new QLabel(QStringLiteral("金额："), panel5);
  label2->setObjectName(QStringLiteral("Label2"));
  label2->hide();
  auto* edtTotal = new QLineEdit(panel5);
  edtTotal->setObjectName(QStringLiteral("edtTotal"));
  edtTotal->setReadOnly(true);
  edtTotal->hide();
  auto* label1 = new QLabel(QStringLiteral("已选项目数："), panel5);
  label1->setObjectName(QStringLiteral("Label1"));
  edtItemCount_ = new QLineEdit(panel5);
  edtItemCount_->setObjectName(QStringLiteral("edtItemCount"));
  edtItemCount_->setReadOnly(true);
  edtItemCount_->setFixedWidth(60);
  auto* count = new QHBoxLayout(panel5);
  count->setContentsMargins(6, 4, 6, 4);
  count->addWidget(label2);
  count->addWidget(edtTotal);
  count->addWidget(label1);
  count->addWidget(edtItemCount_);
  count->addStretch();

  auto* panel6 = Named(new QWidget, "Panel6");
  chosen_ = new TChosenItemsModel(this);
  tsgSelItems_ = new QTableView(panel6);
  tsgSelItems_->setObjectName(QStringLiteral("tsgSelItems"));
  tsgSelItems_->setModel(chosen_);
  tsgSelItems_->setColumnWidth(TChosenItemsModel::kName, 87);
  tsgSelItems_->setColumnWidth(TChosenItemsModel::kCode, 77);
  // The item-pointer column stays in the model but is hidden from the user.
  tsgSelItems_->setColumnHidden(TChosenItemsModel::kItem, true);
  tsgSelItems_->verticalHeader()->setDefaultSectionSize(19);
  tsgSelItems_->verticalHeader()->setMinimumSectionSize(19);
  tsgSelItems_->verticalHeader()->hide();
  tsgSelItems_->setSelectionBehavior(QAbstractItemView::SelectRows);
  tsgSelItems_->setSelectionMode(QAbstractItemView::SingleSelection);
  tsgSelItems_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  auto* grid = new QVBoxLayout(panel6);
  grid->setContentsMargins(0, 0, 0, 0);
  grid->addWidget(tsgSelItems_);
  auto* right = new QVBoxLayout(panel3);
  right->setContentsMargins(0, 0, 0, 0);
  right->setSpacing(0);
  right->addWidget(panel5);
  right->addWidget(panel6);

  auto* splitter = new QSplitter(Qt::Horizontal);
  splitter->setObjectName(QStringLiteral("Splitter1"));
  splitter->setHandleWidth(4);
  splitter->setChildrenCollapsible(false);
  splitter->addWidget(panel4);
  splitter->addWidget(panel3);
  splitter->setStretchFactor(0, 0);
  splitter->setStretchFactor(1, 1);
  // Starting widths: 472 for the tick lists and 220 for the grid; only the grid side grows when
  // the dialog is resized.
  splitter->setSizes({472, 220});

  // Bottom: the buttons.
  auto* panel2 = Named(new QWidget, "Panel2");
  panel2->setFixedHeight(41);
  auto* btnOK = new QPushButton(QStringLiteral("确定"), panel2);
  btnOK->setObjectName(QStringLiteral("btnOK"));
  btnOK->setDefault(true);
  auto* btnClose = new QPushButton(QStringLiteral("取消"), panel2);
  btnClose->setObjectName(QStringLiteral("btnClose"));
  auto* buttons = new QHBoxLayout(panel2);
  buttons->setContentsMargins(8, 6, 8, 6);
  buttons->addStretch();
  buttons->addWidget(btnOK);
  buttons->addWidget(btnClose);
  connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
  connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);

  auto* form = new QVBoxLayout(this);
  form->setContentsMargins(0, 0, 0, 0);
  form->setSpacing(0);
  form->addWidget(splitter, 1);
  form->addWidget(panel2);
}

TfrmSelItem::~TfrmSelItem() = default;

// A null selection leaves no picker; the three lists are then disabled and emptied, and the count
// shows 0.
void TfrmSelItem::InitPicker(TItem* selection) {
  picker_.reset();
  if (selection) picker_ = std::make_unique<TItemPicker>(*selection);
  for (TTickList* list : {chkItems_, chkCombItems_, chkCheckSets_})
    list->setEnabled(picker_ != nullptr);
  LoadChoices();
  FillChosenGrid();
  TickChosen();
}

void TfrmSelItem::LoadChoices() {
  // All lists are emptied first, so they stay empty when there is no picker.
  for (TTickList* list : {chkItems_, chkCombItems_, chkCheckSets_}) list->Model()->SetItems({});
  if (!picker_) return;
  picker_->LoadChoices();
  // The picker's choice kinds map to lists: 2 to check sets, 1 to combined items, 0 to items.
  chkCheckSets_->Model()->SetItems(picker_->Choices(2));
  chkCombItems_->Model()->SetItems(picker_->Choices(1));
  chkItems_->Model()->SetItems(picker_->Choices(0));
}

void TfrmSelItem::FillChosenGrid() {
  chosen_->SetItems(picker_ ? picker_->ChosenCombinedItems() : std::vector<TBaseItem*>());
  edtItemCount_->setText(QString::number(picker_ ? picker_->ChosenCount() : 0));
}

void TfrmSelItem::TickChosen() {
  if (!picker_) return;
  // Each choice is looked up in all three lists and ticked wherever RowOf finds it; a null choice
  // or a row of -1 is skipped.
  for (TBaseItem* choice : picker_->ChoicesToTick()) {
    if (!choice) continue;
    for (TTickList* list : {chkItems_, chkCheckSets_, chkCombItems_}) {
      const int row = list->Model()->RowOf(choice);
      if (row >= 0) list->Model()->SetTicked(row, true);
    }
  }
}

void TfrmSelItem::ClickCheck(TTickList* list, int row, bool ticked) {
  TBaseItem* item = list->Model()->Item(row);
  // Toggles are ignored when there is no picker or the row has no item.
  if (!picker_ || !item) return;
  // Runs inside Qt's event handling, which an exception must not cross.
  try {
    if (ticked) {
      picker_->Tick(*item);
    } else if (picker_->Untick(*item) == TItemPicker::TPick::kProposedKept) {
      list->Model()->SetTicked(row, true);  // proposed by the system: it stays
    }
  } catch (const std::exception& e) {
    TMessageBoxes::Warning(this, e.what());
  }
  // The grid and count are refilled even after a failed tick, so they always show the picker's
  // state.
  FillChosenGrid();
}

}  // namespace korva
