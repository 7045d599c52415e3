/*
 * Shows the comparison grid of one examinee's visits. ShowComparison first empties the page, then
 * builds a TVisitComparison from the engine and passes it to the model. It then names the visits
 * in the label above the grid and sizes the columns. The legend below the grid is fixed text that
 * matches the colours the model gives.
 */
#include "ui/result/FrmVisitComparison.h"

#include <QHeaderView>
#include <QLabel>
#include <QTableView>
#include <QVBoxLayout>

#include "recheck/VisitComparison.h"
#include "ui/result/VisitComparisonModel.h"
#include "ui/widgets/FormStyle.h"

namespace korva {

TfrmVisitComparison::TfrmVisitComparison(QWidget* parent) : QWidget(parent) {
  setObjectName("frmVisitComparison");
  TFormStyle::Apply(this);
  // The window title is the same text the tab shows.
  setWindowTitle(Caption());
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(4, 4, 4, 4);
  lblVisits = new QLabel(this);
  lblVisits->setObjectName("lblVisits");
  lblVisits->setWordWrap(true);
  layout->addWidget(lblVisits);
  model_ = new TVisitComparisonModel(this);
  grdCompare = new QTableView(this);
  grdCompare->setObjectName("grdCompare");
  grdCompare->setModel(model_);
  grdCompare->setSelectionBehavior(QAbstractItemView::SelectRows);
  grdCompare->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grdCompare->setWordWrap(false);
  grdCompare->verticalHeader()->hide();
  // Rows are 20 px high; word wrap is off, so each row holds one line.
  grdCompare->verticalHeader()->setDefaultSectionSize(20);
  layout->addWidget(grdCompare, 1);
  lblLegend = new QLabel(this);
  lblLegend->setObjectName("lblLegend");
  lblLegend->setWordWrap(true);
  lblLegend->setText(QStringLiteral(
      "<span style='color:#ff0000'><b>红色粗体</b></span>：结论为复查；"
      "<span style='color:#c00000'>红色</span>：异常或超出参考范围；"
      "<span style='color:#008000'>绿色</span>：回到参考范围内；"
      "<span "
      "style='color:#808080'><i>灰色斜体</i></span>：结果未存参考范围，显示项目目录的现行范围；"
      "单位或参考范围不同时不计算变化。"));
  layout->addWidget(lblLegend);
}

QString TfrmVisitComparison::Caption() const { return QStringLiteral("对比"); }

void TfrmVisitComparison::Clear() {
  // An empty comparison resets the model to no rows and only the item column.
  model_->SetComparison(TVisitComparison());
  lblVisits->clear();
}

void TfrmVisitComparison::ShowComparison(const TFullCheckResult& engine) {
  // Clearing first means that if Build throws, the page is left with an empty grid and label
  // rather than the previous examinee.
  Clear();
  TVisitComparison comparison;
  comparison.Build(engine);
  model_->SetComparison(comparison);
  QString visits;
  for (const TComparedVisit& v : comparison.Visits())
    visits += (visits.isEmpty() ? QString() : QStringLiteral("　→　")) +
              QString::fromStdString(v.label + " " + v.barID +
                                     (v.date.empty() ? "" : "（" + v.date + "）"));
  // The note appears only when there are visits but no item to compare; with no visits the label
  // stays empty.
  if (comparison.Rows().empty() && !comparison.Visits().empty())
    visits += QStringLiteral("　　没有需要对比的项目");
  lblVisits->setText(visits);
  grdCompare->resizeColumnsToContents();
  const QHeaderView* header = grdCompare->horizontalHeader();
  // After fitting to contents, the item-name column is widened to at least 140 px.
  if (header->count() > 0 && grdCompare->columnWidth(0) < 140) grdCompare->setColumnWidth(0, 140);
}

}  // namespace korva
