#include "ui/search/FrmQueryPersonRec.h"

#include <QItemSelectionModel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include "records/CheckUpPerson.h"
#include "ui/search/PersonGridModel.h"
#include "ui/widgets/MessageBoxes.h"

namespace korva {

TfrmQueryPersonRec::TfrmQueryPersonRec(QWidget* owner)
    : TfrmCustomQueryBase(owner, TPersonSearch::kSource),
      foundVisits_(std::make_unique<TDBObjectList>()) {
  setWindowTitle(QStringLiteral("个人信息查询"));

  model_ = new TPersonGridModel(this);
  model_->SetVisits(foundVisits_.get());
  tsgrdPerson_ = new QTableView(this);
  tsgrdPerson_->setObjectName("tsgrdPerson");
  tsgrdPerson_->setModel(model_);
  std::vector<TGridColumn> columns;
  for (int c = 0; c < TPersonGridModel::kColumns; ++c)
    columns.push_back({TPersonGridModel::ColumnWidth(c), TPersonGridModel::ColumnSample(c)});
  const int grown = SetUpGrid(tsgrdPerson_, 28, 34, columns);
  resize(799 + grown, 567);  // wider columns widen the window, not the scroll range
  ClientLayout()->addWidget(tsgrdPerson_, 1);

  QPushButton* ok = AddButtonPanel();
  connect(ok, &QPushButton::clicked, this, [this] { Confirm(); });
  // A double click lands on a row by construction (the view reports no index elsewhere).
  connect(tsgrdPerson_, &QTableView::doubleClicked, this, [this] { Confirm(); });
}

TfrmQueryPersonRec::~TfrmQueryPersonRec() {
  model_->SetVisits(nullptr);  // the list goes before the model and the view
}

TCheckUpPerson* TfrmQueryPersonRec::CurrentVisit() const {
  const QModelIndexList rows = tsgrdPerson_->selectionModel()->selectedRows();
  return rows.isEmpty() ? nullptr : model_->Visit(rows.first().row());
}

void TfrmQueryPersonRec::RunSearch(const std::string& condition) {
  auto found = std::make_unique<TDBObjectList>();
  try {
    search_.Run(condition, *found);
  } catch (const std::exception& e) {
    TMessageBoxes::Warning(this, e.what());
    return;
  }
  model_->SetVisits(found.get());
  foundVisits_ = std::move(found);
  if (model_->rowCount() > 0) {
    tsgrdPerson_->selectRow(0);
    tsgrdPerson_->setFocus();  // the arrow keys move through the visits, Enter confirms
  }
}

void TfrmQueryPersonRec::Confirm() {
  if (CurrentVisit()) accept();
}

}  // namespace korva
