// The "对比" page of the re-check window: the examinee's visits side by side for the
// items that were concluded for re-check or examined at a re-check (the grid of
// TVisitComparisonModel), with the visits named above the grid and a legend of its
// colours below. The comparison is read by recheck/VisitComparison, which the
// command line's compare uses too.
#pragma once

#include <QWidget>

class QLabel;
class QTableView;

namespace korva {

class TFullCheckResult;
class TVisitComparisonModel;

class TfrmVisitComparison : public QWidget {
  Q_OBJECT

 public:
  explicit TfrmVisitComparison(QWidget* parent = nullptr);

  // Reads and shows the comparison of the engine's examinee; database failures
  // raise and leave the page empty.
  void ShowComparison(const TFullCheckResult& engine);
  void Clear();
  // "对比", the tab's text.
  QString Caption() const;
  TVisitComparisonModel& Model() const { return *model_; }

 private:
  QLabel* lblVisits = nullptr;
  QTableView* grdCompare = nullptr;
  QLabel* lblLegend = nullptr;
  TVisitComparisonModel* model_ = nullptr;
};

}  // namespace korva
