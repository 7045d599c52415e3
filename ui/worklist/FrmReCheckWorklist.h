// The re-check tracking window ("复检跟踪"), opened from the re-check window: the
// worklist of everyone concluded for re-check (sortable, filterable, overdue rows
// marked), the counts per employer as a table and a bar chart, CSV export of both,
// and batch registration of one employer's examinees with a progress bar, a cancel
// button and the contract the registrations go under (typed, or chosen in the
// contract search "…"), their new registration forms printed as one document, and
// the record of a re-check that will not happen ("不再复检"). A double click on a
// row hands its bar code to `onOpenExaminee` (the re-check window loads it).
//
// All data comes from TReCheckWorklist and TBatchRegistration; the window only
// shows and collects.
#pragma once

#include <QWidget>
#include <functional>
#include <string>
#include <vector>

#include "recheck/BatchRegistration.h"
#include "recheck/ReCheckWorklist.h"

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLineEdit;
class QPushButton;
class QSortFilterProxyModel;
class QTabWidget;
class QTableView;
class QToolButton;
class QChartView;
class QProgressDialog;

namespace korva {

class TWorklistModel;
class TWorklistStatsModel;

class TfrmReCheckWorklist : public QWidget {
  Q_OBJECT

 public:
  explicit TfrmReCheckWorklist(QWidget* parent = nullptr);
  ~TfrmReCheckWorklist() override;

  // Reads the worklist again with the filters shown.
  void Refresh();

  // Called with the bar code of a double-clicked row.
  std::function<void(const std::string&)> onOpenExaminee;
  // Asks for the file to export to; empty: cancelled. A file dialog by default.
  std::function<QString(const QString& suggested)> askFileName;

  TWorklistModel& Model() const { return *model_; }
  QSortFilterProxyModel& Proxy() const { return *proxy_; }
  TWorklistStatsModel& StatsModel() const { return *statsModel_; }
  // The entries of the last batch.
  const std::vector<TBatchEntry>& LastBatch() const { return lastBatch_; }

 private:
  void BuildLayout();
  void FillEmployers(const std::vector<TWorkRow>& rows);
  void ShowChart();
  void btnExportClick();
  void btnBatchRegisterClick();
  void btnContractCodeClick();
  void btnNotToBeDoneClick();
  void tvWorklistDoubleClicked(const QModelIndex& index);

  TWorklistModel* model_ = nullptr;
  QSortFilterProxyModel* proxy_ = nullptr;
  TWorklistStatsModel* statsModel_ = nullptr;
  std::vector<TBatchEntry> lastBatch_;

  QComboBox* cbxEmployer = nullptr;
  QComboBox* cbxState = nullptr;
  QCheckBox* chkDate = nullptr;
  QDateEdit* dtFrom = nullptr;
  QDateEdit* dtTo = nullptr;
  QLineEdit* edtHazard = nullptr;
  QLineEdit* edtFilter = nullptr;
  QPushButton* btnRefresh = nullptr;
  QPushButton* btnExport = nullptr;
  QLineEdit* edtContractCode = nullptr;
  QToolButton* btnContractCode = nullptr;
  QPushButton* btnBatchRegister = nullptr;
  QPushButton* btnNotToBeDone = nullptr;
  QTabWidget* pgcWorklist = nullptr;
  QTableView* tvWorklist = nullptr;
  QTableView* tvStats = nullptr;
  QChartView* chvStats = nullptr;
};

}  // namespace korva
