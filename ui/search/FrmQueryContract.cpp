#include "ui/search/FrmQueryContract.h"

#include <QHBoxLayout>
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
  resize(708, 472);

  model_ = new TContractGridModel(this);
  model_->SetContracts(foundContracts_.get());
  tsgrdContract_ = new QTableView(this);
  tsgrdContract_->setObjectName("tsgrdContract");
  tsgrdContract_->setModel(model_);
  std::vector<int> widths;
  for (int c = 0; c < TContractGridModel::kColumns; ++c)
    widths.push_back(TContractGridModel::ColumnWidth(c));
  SetUpGrid(tsgrdContract_, 24, 26, widths);
  ClientLayout()->addWidget(tsgrdContract_, 1);

  auto* panel = new QWidget(this);
  panel->setObjectName("Panel1");
  panel->setFixedHeight(41);
  auto* buttons = new QHBoxLayout(panel);
  buttons->setContentsMargins(8, 0, 12, 0);
  buttons->addStretch(1);
  auto* ok = new QPushButton(QStringLiteral("确定"), panel);
  ok->setObjectName("RzButton1");
  ok->setDefault(true);
  auto* cancel = new QPushButton(QStringLiteral("取消"), panel);
  cancel->setObjectName("RzButton2");
  cancel->setAutoDefault(false);
  buttons->addWidget(ok);
  buttons->addSpacing(12);
  buttons->addWidget(cancel);
  ClientLayout()->addWidget(panel);

  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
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
  auto found = std::make_unique<TDBObjectList>();
  try {
    TContractSearch().Run(condition, *found);
  } catch (const std::exception& e) {
    TMessageBoxes::Warning(this, e.what());
    return;
  }
  model_->SetContracts(found.get());
  foundContracts_ = std::move(found);
}

}  // namespace korva
