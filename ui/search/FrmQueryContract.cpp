/*
 * Builds the contract search window on top of the base's condition group: a grid model over the
 * contract list the window owns, the grid, and the OK panel. RunSearch swaps in a new list for
 * each clicked condition. The model only points at the list, so the window must repoint it before
 * any list is freed.
 */
#include "ui/search/FrmQueryContract.h"

#include <QItemSelectionModel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include "records/Contract.h"
#include "ui/search/ContractGridModel.h"
#include "ui/widgets/MessageBoxes.h"

namespace korva {

TfrmQueryContract::TfrmQueryContract(QWidget* owner)
    : TfrmCustomQueryBase(owner, TContractSearch::kSource),
      foundContracts_(std::make_unique<TDBObjectList>()) {
  setWindowTitle(QStringLiteral("协议查询"));

  model_ = new TContractGridModel(this);
  model_->SetContracts(foundContracts_.get());
  tsgrdContract_ = new QTableView(this);
  tsgrdContract_->setObjectName("tsgrdContract");
  tsgrdContract_->setModel(model_);
  std::vector<TGridColumn> columns;
  for (int c = 0; c < TContractGridModel::kColumns; ++c)
    columns.push_back({TContractGridModel::ColumnWidth(c), TContractGridModel::ColumnSample(c)});
  const int grown = SetUpGrid(tsgrdContract_, 24, 26, columns);
  resize(708 + grown, 472);  // wider columns widen the window, not the scroll range
  ClientLayout()->addWidget(tsgrdContract_, 1);

  QPushButton* ok = AddButtonPanel();
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  // Only a row reports a double click, so this always confirms a contract.
  connect(tsgrdContract_, &QTableView::doubleClicked, this, &QDialog::accept);
}

TfrmQueryContract::~TfrmQueryContract() {
  model_->SetContracts(nullptr);  // the list goes before the model and the view
}

TContract* TfrmQueryContract::SelectedContract() const {
  const QModelIndexList rows = tsgrdContract_->selectionModel()->selectedRows();
  return rows.isEmpty() ? nullptr : model_->Contract(rows.first().row());
}

void TfrmQueryContract::RunSearch(const std::string& condition) {
  // The results go into a fresh list, so a failing search leaves the shown list and rows
  // untouched.
  auto found = std::make_unique<TDBObjectList>();
  try {
    TContractSearch().Run(condition, *found);
  } catch (const std::exception& e) {
    TMessageBoxes::Warning(this, e.what());
    return;
  }
  // The model is repointed before the move frees the old list, so it never reads a freed list.
  model_->SetContracts(found.get());
  foundContracts_ = std::move(found);
}

}  // namespace korva
