/*
 * Builds the re-check registration dialog in code and keeps its list in step with a borrowed
 * selection. SetSelection stores the pointer, and ShowSelection refills the list model from it.
 * The picker button hands the same pointer to TfrmSelItem and refills the list after the picker
 * closes by any path, because the picker edits the selection in place. Moving the list's current
 * row shows that line's summary below the list. The contract button opens the contract search and
 * copies the chosen code into a read-only box, which GetContractCode reads.
 */
#include "ui/register/FrmReCheckItem.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <exception>

#include "catalogue/Item.h"
#include "records/Contract.h"
#include "ui/picker/FrmSelItem.h"
#include "ui/register/ReCheckItemListModel.h"
#include "ui/search/FrmQueryContract.h"
#include "ui/widgets/FormStyle.h"
#include "ui/widgets/MessageBoxes.h"

namespace korva {

TfrmReCheckItem::TfrmReCheckItem(QWidget* owner) : QDialog(owner) {
  setObjectName(QStringLiteral("frmReCheckItem"));
  setWindowTitle(QStringLiteral("复检登记"));
  TFormStyle::Apply(this);
  resize(285, 403);

  auto* label2 = new QLabel(QStringLiteral("条码号："), this);
  label2->setObjectName(QStringLiteral("Label2"));
  // The bar code row stays in the layout, but its label and its value are both hidden.
  label2->hide();
  lblBarID_ = new QLabel(this);
  lblBarID_->setObjectName(QStringLiteral("lblBarID"));
  lblBarID_->clear();  // FormCreate
  lblBarID_->hide();

  auto* label3 = new QLabel(QStringLiteral("协议号："), this);
  label3->setObjectName(QStringLiteral("Label3"));
  btnedtContractCode_ = new QLineEdit(this);
  btnedtContractCode_->setObjectName(QStringLiteral("btnedtContractCode"));
  // The box is read-only, so only the search button can put a code here.
  btnedtContractCode_->setReadOnly(true);
  auto* contractButton = new QToolButton(this);
  contractButton->setObjectName(QStringLiteral("btnedtContractCodeButton"));
  contractButton->setText(QStringLiteral("…"));
  contractButton->setToolTip(QStringLiteral("协议查询"));
  contractButton->setFocusPolicy(Qt::NoFocus);
  connect(contractButton, &QToolButton::clicked, this,
          &TfrmReCheckItem::btnedtContractCodeButtonClick);
  auto* contractBox = new QHBoxLayout;
  contractBox->setSpacing(0);
  contractBox->addWidget(btnedtContractCode_, 1);
  contractBox->addWidget(contractButton);
  auto* contractField = new QWidget(this);
  contractField->setLayout(contractBox);
  // With no margins and no spacing, the box and its "…" button sit flush as one field of 213
  // pixels.
  contractBox->setContentsMargins(0, 0, 0, 0);
  contractField->setFixedWidth(213);

  auto* label1 = new QLabel(QStringLiteral("待复检的项目："), this);
  label1->setObjectName(QStringLiteral("Label1"));
  auto* btnSelectItem = new QPushButton(QStringLiteral("选择项目"), this);
  btnSelectItem->setObjectName(QStringLiteral("btnSelectItem"));
  btnSelectItem->setFlat(true);
  btnSelectItem->setMinimumSize(58, 22);
  btnSelectItem->setAutoDefault(false);
  connect(btnSelectItem, &QPushButton::clicked, this, &TfrmReCheckItem::btnSelectItemClick);

  items_ = new TReCheckItemListModel(this);
  lstReCheckItem_ = new QListView(this);
  lstReCheckItem_->setObjectName(QStringLiteral("lstReCheckItem"));
  lstReCheckItem_->setModel(items_);
  lstReCheckItem_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  lstReCheckItem_->setMinimumSize(200, 120);
  // This is connected after setModel, because setting a model gives the view a new selection
  // model; a connection made earlier would go to the replaced one.
  connect(lstReCheckItem_->selectionModel(), &QItemSelectionModel::currentChanged, this,
          &TfrmReCheckItem::ShowReason);

  lblReason_ = new QLabel(this);
  lblReason_->setObjectName(QStringLiteral("lblReason"));
  lblReason_->setWordWrap(true);
  lblReason_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  lblReason_->setTextInteractionFlags(Qt::TextSelectableByMouse);

  btnOk_ = new QPushButton(QStringLiteral("确定"), this);
  btnOk_->setObjectName(QStringLiteral("btnOk"));
  btnOk_->setDefault(true);
  auto* btnCancel = new QPushButton(QStringLiteral("取消"), this);
  btnCancel->setObjectName(QStringLiteral("btnCancel"));
  btnCancel->setAutoDefault(false);
  connect(btnOk_, &QPushButton::clicked, this, &QDialog::accept);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

  auto* barRow = new QHBoxLayout;
  barRow->addWidget(label2);
  barRow->addWidget(lblBarID_, 1);
  auto* contractRow = new QHBoxLayout;
  contractRow->addWidget(label3);
  contractRow->addWidget(contractField);
  contractRow->addStretch();
  auto* itemsRow = new QHBoxLayout;
  itemsRow->addWidget(label1);
  itemsRow->addStretch();
  itemsRow->addWidget(btnSelectItem);
  auto* buttonRow = new QHBoxLayout;
  buttonRow->addStretch();
  buttonRow->addWidget(btnOk_);
  buttonRow->addWidget(btnCancel);
  buttonRow->addStretch();

  auto* form = new QVBoxLayout(this);
  form->setContentsMargins(12, 10, 12, 10);
  form->addLayout(barRow);
  form->addLayout(contractRow);
  form->addLayout(itemsRow);
  form->addWidget(lstReCheckItem_, 1);
  form->addWidget(lblReason_);
  form->addLayout(buttonRow);
}

void TfrmReCheckItem::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Focus moves to OK each time the dialog appears, so Enter accepts it straight away.
  btnOk_->setFocus();
}

void TfrmReCheckItem::SetSelection(TItem* selection) {
  // The selection is borrowed; the dialog never frees it and only shows or hands on the pointer.
  ReCheckSelection = selection;
  ShowSelection();
}

void TfrmReCheckItem::ShowSelection() {
  items_->Fill(ReCheckSelection);
  // Filling resets the model, which drops the current row; making the first line current again
  // shows its summary.
  if (items_->rowCount() > 0) lstReCheckItem_->setCurrentIndex(items_->index(0));
  // ShowReason is also called directly, so the status line is emptied when the list has no lines
  // and no row becomes current.
  ShowReason();
}

void TfrmReCheckItem::ShowReason() {
  const QModelIndex current = lstReCheckItem_->currentIndex();
  lblReason_->setText(current.isValid() ? items_->Summary(current.row()) : QString());
}

std::string TfrmReCheckItem::GetContractCode() const {
  return btnedtContractCode_->text().toStdString();
}

void TfrmReCheckItem::btnSelectItemClick() {
  // With no selection there is nothing for the picker to edit, so the button does nothing.
  if (!ReCheckSelection) return;
  try {
    TfrmSelItem picker(this);
    picker.InitPicker(ReCheckSelection);
    picker.exec();
  } catch (const std::exception& e) {
    // A database failure raised by InitPicker ends up here. The picker has already been destroyed
    // by then, and the list is still refilled below.
    TMessageBoxes::Warning(this, e.what());
  }
  // The picker changed the selection as it went, also when it was cancelled.
  ShowSelection();
}

void TfrmReCheckItem::btnedtContractCodeButtonClick() {
  try {
    TfrmQueryContract search(this);
    // Without a chosen contract the code stays as it was; the box itself is
    // read-only, so a code can only be replaced, never typed or cleared.
    if (search.exec() == QDialog::Accepted)
      if (const TContract* contract = search.SelectedContract())
        btnedtContractCode_->setText(QString::fromStdString(contract->Code));
  } catch (const std::exception& e) {
    // A failing contract search leaves the code box as it was.
    TMessageBoxes::Warning(this, e.what());
  }
}

}  // namespace korva
