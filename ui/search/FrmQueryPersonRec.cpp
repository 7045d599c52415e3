#include "ui/search/FrmQueryPersonRec.h"

#include <QHBoxLayout>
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
  resize(799, 567);

  model_ = new TPersonGridModel(this);
  model_->SetVisits(foundVisits_.get());
  tsgrdPerson_ = new QTableView(this);
  tsgrdPerson_->setObjectName("tsgrdPerson");
  tsgrdPerson_->setModel(model_);
  std::vector<int> widths;
  for (int c = 0; c < TPersonGridModel::kColumns; ++c)
    widths.push_back(TPersonGridModel::ColumnWidth(c));
  SetUpGrid(tsgrdPerson_, 28, 34, widths);
  ClientLayout()->addWidget(tsgrdPerson_, 1);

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

  connect(ok, &QPushButton::clicked, this, [this] { Confirm(); });
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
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
  if (model_->rowCount() > 0) tsgrdPerson_->selectRow(0);
}

void TfrmQueryPersonRec::Confirm() {
  if (CurrentVisit()) accept();
}

}  // namespace korva
