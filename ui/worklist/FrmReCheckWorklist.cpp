/*
 * Shows examinees whose re-check is tracked, filtered by employer, state, exam dates and hazard,
 * with per-employer statistics as a table and a bar chart. Refresh turns the filter controls into
 * a TWorkFilter, fetches rows from TReCheckWorklist, feeds the list and statistics models and
 * redraws the chart. The list view reads through a sort and filter proxy, so each action maps
 * proxy indexes back to model rows. Export writes the shown list or the statistics as CSV. Batch
 * registration registers re-checks for one employer's examinees and may print their forms, and the
 * not-to-be-done button records or withdraws a reason.
 */
#include "ui/worklist/FrmReCheckWorklist.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateEdit>
#include <QFile>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QSplitter>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>
#include <QValueAxis>
#include <set>

#include "common/DateTime.h"
#include "common/Exceptions.h"
#include "plugin/HostInterfaces.h"
#include "plugin/SingleComm.h"
#include "records/Contract.h"
#include "ui/search/FrmQueryContract.h"
#include "ui/widgets/ErrorDisplay.h"
#include "ui/widgets/FormStyle.h"
#include "ui/widgets/MessageBoxes.h"
#include "ui/worklist/FrmNotToBeDone.h"
#include "ui/worklist/WorklistModel.h"
#include "ui/worklist/WorklistStatsModel.h"

namespace korva {
namespace {

// This is the first item of both filter boxes. Refresh reads index 0 of the employer box, and data
// -1 of the state box, as no filter.
const char* kAll = "全部";

// Converts a date through EncodeDate from its year, month and day only.
TDateTime FromQDate(const QDate& d) { return EncodeDate(d.year(), d.month(), d.day()); }

// Returns false when the file cannot be opened or when fewer bytes were written than the mark plus
// the text. An existing file is overwritten.
bool WriteFile(const QString& path, const std::string& text) {
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
  // With the byte order mark, spreadsheet programs read the Chinese right.
  const QByteArray bytes = QByteArray("\xEF\xBB\xBF") + QByteArray::fromStdString(text);
  return file.write(bytes) == bytes.size();
}

}  // namespace

// Opens as a top-level window that is deleted when it closes.
TfrmReCheckWorklist::TfrmReCheckWorklist(QWidget* parent) : QWidget(parent, Qt::Window) {
  setObjectName(QStringLiteral("frmReCheckWorklist"));
  setWindowTitle(QStringLiteral("复检跟踪"));
  setAttribute(Qt::WA_DeleteOnClose);
  TFormStyle::Apply(this);
  // The export reads the file name through this member rather than calling the dialog itself. By
  // default it offers a save dialog with a CSV filter.
  askFileName = [this](const QString& suggested) {
    return QFileDialog::getSaveFileName(this, QStringLiteral("导出"), suggested,
                                        QStringLiteral("CSV 文件 (*.csv)"));
  };
  BuildLayout();
  resize(1000, 600);
  // Loads the list once at construction, under the guard so a failing query is shown as an error.
  TErrorDisplay::Guard(this, [this] { Refresh(); });
}

TfrmReCheckWorklist::~TfrmReCheckWorklist() = default;

void TfrmReCheckWorklist::BuildLayout() {
  auto* outer = new QVBoxLayout(this);
  auto* filters = new QHBoxLayout;
  outer->addLayout(filters);
  auto label = [&](const char* text) { filters->addWidget(new QLabel(QString::fromUtf8(text), this)); };

  label("用人单位");
  cbxEmployer = new QComboBox(this);
  cbxEmployer->setObjectName(QStringLiteral("cbxEmployer"));
  cbxEmployer->setMinimumWidth(180);
  cbxEmployer->addItem(QString::fromUtf8(kAll));
  filters->addWidget(cbxEmployer);

  label("状态");
  cbxState = new QComboBox(this);
  cbxState->setObjectName(QStringLiteral("cbxState"));
  // The state items carry -1 for no state; Refresh filters only on data of 0 or more.
  cbxState->addItem(QString::fromUtf8(kAll), -1);
  // Each state item carries its enum value as an int, which Refresh casts back to TWorkState.
  for (TWorkState s : {TWorkState::kNotNotified, TWorkState::kNotified, TWorkState::kRegistered,
                       TWorkState::kCompleted, TWorkState::kOverdue, TWorkState::kNotToBeDone})
    cbxState->addItem(QString::fromUtf8(TReCheckWorklist::StateName(s)), static_cast<int>(s));
  filters->addWidget(cbxState);

  chkDate = new QCheckBox(QStringLiteral("体检日期"), this);
  chkDate->setObjectName(QStringLiteral("chkDate"));
  filters->addWidget(chkDate);
  const QDate today = QDate::currentDate();
  // The dates default to the three months up to today. They stay disabled until chkDate is ticked,
  // through the toggled connection below.
  dtFrom = new QDateEdit(today.addMonths(-3), this);
  dtFrom->setObjectName(QStringLiteral("dtFrom"));
  dtTo = new QDateEdit(today, this);
  dtTo->setObjectName(QStringLiteral("dtTo"));
  for (QDateEdit* d : {dtFrom, dtTo}) {
    d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    d->setCalendarPopup(true);
    d->setEnabled(false);
  }
  filters->addWidget(dtFrom);
  label("至");
  filters->addWidget(dtTo);

  label("职业危害");
  edtHazard = new QLineEdit(this);
  edtHazard->setObjectName(QStringLiteral("edtHazard"));
  edtHazard->setMaximumWidth(100);
  filters->addWidget(edtHazard);

  btnRefresh = new QPushButton(QStringLiteral("查询"), this);
  btnRefresh->setObjectName(QStringLiteral("btnRefresh"));
  filters->addWidget(btnRefresh);
  filters->addStretch(1);

  auto* actions = new QHBoxLayout;
  outer->addLayout(actions);
  actions->addWidget(new QLabel(QStringLiteral("查找"), this));
  edtFilter = new QLineEdit(this);
  edtFilter->setObjectName(QStringLiteral("edtFilter"));
  edtFilter->setPlaceholderText(QStringLiteral("条码号、姓名、单位…"));
  edtFilter->setClearButtonEnabled(true);
  actions->addWidget(edtFilter, 1);
  btnExport = new QPushButton(QStringLiteral("导出"), this);
  btnExport->setObjectName(QStringLiteral("btnExport"));
  actions->addWidget(btnExport);
  actions->addWidget(new QLabel(QStringLiteral("合同"), this));
  edtContractCode = new QLineEdit(this);
  edtContractCode->setObjectName(QStringLiteral("edtContractCode"));
  edtContractCode->setPlaceholderText(QStringLiteral("不指定"));
  edtContractCode->setToolTip(QStringLiteral("批量登记的复检归入此合同；空则不指定"));
  edtContractCode->setClearButtonEnabled(true);
  edtContractCode->setFixedWidth(120);
  btnContractCode = new QToolButton(this);
  btnContractCode->setObjectName(QStringLiteral("btnContractCode"));
  btnContractCode->setText(QStringLiteral("…"));
  btnContractCode->setToolTip(QStringLiteral("协议查询"));
  auto* contract = new QHBoxLayout;
  contract->setSpacing(0);
  contract->addWidget(edtContractCode);
  contract->addWidget(btnContractCode);
  actions->addLayout(contract);
  btnBatchRegister = new QPushButton(QStringLiteral("批量登记"), this);
  btnBatchRegister->setObjectName(QStringLiteral("btnBatchRegister"));
  btnBatchRegister->setToolTip(QStringLiteral("为所选用人单位的人员逐一登记复检"));
  actions->addWidget(btnBatchRegister);
  btnNotToBeDone = new QPushButton(QStringLiteral("不再复检"), this);
  btnNotToBeDone->setObjectName(QStringLiteral("btnNotToBeDone"));
  btnNotToBeDone->setToolTip(QStringLiteral("记录当前人员不再复检的原因，或撤销该记录"));
  actions->addWidget(btnNotToBeDone);

  pgcWorklist = new QTabWidget(this);
  pgcWorklist->setObjectName(QStringLiteral("pgcWorklist"));
  outer->addWidget(pgcWorklist, 1);

  model_ = new TWorklistModel(this);
  proxy_ = new QSortFilterProxyModel(this);
  proxy_->setSourceModel(model_);
  // Sorts by each cell's Qt::UserRole data, not its display text.
  proxy_->setSortRole(Qt::UserRole);
  // With filter column -1, the search text matches in any column.
  proxy_->setFilterKeyColumn(-1);
  proxy_->setFilterCaseSensitivity(Qt::CaseInsensitive);
  tvWorklist = new QTableView(pgcWorklist);
  tvWorklist->setObjectName(QStringLiteral("tvWorklist"));
  tvWorklist->setModel(proxy_);
  tvWorklist->setSortingEnabled(true);
  tvWorklist->sortByColumn(TWorklistModel::kBarID, Qt::AscendingOrder);
  tvWorklist->setSelectionBehavior(QAbstractItemView::SelectRows);
  tvWorklist->setEditTriggers(QAbstractItemView::NoEditTriggers);
  tvWorklist->verticalHeader()->setDefaultSectionSize(20);
  tvWorklist->verticalHeader()->hide();
  // Needs one width per model column. More initialisers than kColumnCount fail to compile, and
  // fewer leave zero widths.
  const int widths[TWorklistModel::kColumnCount] = {90, 64, 36, 180, 100, 80, 80, 80, 64, 50, 90, 140};
  for (int c = 0; c < TWorklistModel::kColumnCount; ++c) tvWorklist->setColumnWidth(c, widths[c]);
  pgcWorklist->addTab(tvWorklist, QStringLiteral("名单"));

  auto* statsPage = new QSplitter(Qt::Vertical, pgcWorklist);
  statsPage->setObjectName(QStringLiteral("splStats"));
  statsModel_ = new TWorklistStatsModel(this);
  tvStats = new QTableView(statsPage);
  tvStats->setObjectName(QStringLiteral("tvStats"));
  tvStats->setModel(statsModel_);
  tvStats->verticalHeader()->hide();
  tvStats->verticalHeader()->setDefaultSectionSize(20);
  tvStats->setColumnWidth(TWorklistStatsModel::kEmployer, 220);
  chvStats = new QChartView(statsPage);
  chvStats->setObjectName(QStringLiteral("chvStats"));
  chvStats->setRenderHint(QPainter::Antialiasing);
  chvStats->setMinimumHeight(240);
  statsPage->addWidget(tvStats);
  statsPage->addWidget(chvStats);
  // Gives the chart, at index 1, twice the table's share of spare height.
  statsPage->setStretchFactor(1, 2);
  pgcWorklist->addTab(statsPage, QStringLiteral("统计"));

  connect(chkDate, &QCheckBox::toggled, this, [this](bool on) {
    dtFrom->setEnabled(on);
    dtTo->setEnabled(on);
  });
  connect(btnRefresh, &QPushButton::clicked, this,
          [this] { TErrorDisplay::Guard(this, [this] { Refresh(); }); });
  connect(cbxState, &QComboBox::activated, this,
          [this] { TErrorDisplay::Guard(this, [this] { Refresh(); }); });
  connect(cbxEmployer, &QComboBox::activated, this,
          [this] { TErrorDisplay::Guard(this, [this] { Refresh(); }); });
  // Typing only filters rows already fetched in the proxy; it runs no new query, unlike the
  // refresh button and the two combo boxes.
  connect(edtFilter, &QLineEdit::textChanged, proxy_, &QSortFilterProxyModel::setFilterFixedString);
  connect(tvWorklist, &QTableView::doubleClicked, this,
          [this](const QModelIndex& index) { tvWorklistDoubleClicked(index); });
  connect(btnExport, &QPushButton::clicked, this, [this] { btnExportClick(); });
  connect(btnBatchRegister, &QPushButton::clicked, this, [this] { btnBatchRegisterClick(); });
  connect(btnContractCode, &QToolButton::clicked, this, [this] { btnContractCodeClick(); });
  connect(btnNotToBeDone, &QPushButton::clicked, this, [this] { btnNotToBeDoneClick(); });
}

// Filter fields left unset mean no limit. The employer stays empty at index 0, the state stays
// unset for data -1, and the dates apply only when chkDate is ticked. The hazard is passed even
// when empty.
void TfrmReCheckWorklist::Refresh() {
  TWorkFilter filter;
  if (cbxEmployer->currentIndex() > 0) filter.employer = cbxEmployer->currentText().toStdString();
  const int state = cbxState->currentData().toInt();
  if (state >= 0) filter.state = static_cast<TWorkState>(state);
  if (chkDate->isChecked()) {
    filter.from = FromQDate(dtFrom->date());
    filter.to = FromQDate(dtTo->date());
  }
  filter.hazard = edtHazard->text().trimmed().toStdString();
  std::vector<TWorkRow> rows = TReCheckWorklist::List(filter, Today());
  // FillEmployers clears the box, which would drop a chosen employer, so it runs only when no
  // employer is chosen.
  if (filter.employer.empty()) FillEmployers(rows);
  // The statistics count every state, whatever state the list shows.
  if (filter.state) {
    TWorkFilter all = filter;
    all.state.reset();
    // Runs a second query with the same filter minus the state.
    statsModel_->SetStats(TReCheckWorklist::Stats(TReCheckWorklist::List(all, Today())));
  } else {
    statsModel_->SetStats(TReCheckWorklist::Stats(rows));
  }
  // The rows are moved only here, after their last use above.
  model_->SetRows(std::move(rows));
  // The whole table above the chart, the total line included.
  const int tableHeight = tvStats->horizontalHeader()->sizeHint().height() +
                          tvStats->verticalHeader()->defaultSectionSize() * statsModel_->rowCount() +
                          2 * tvStats->frameWidth() + 2;
  // The height is capped at 320 so a long employer table does not squeeze the chart. For example,
  // a 24 px header, 5 rows of 20 px and a 1 px frame give 24 + 100 + 2 + 2 = 128.
  tvStats->setMinimumHeight(std::min(tableHeight, 320));
  ShowChart();
}

// Merges the employers found in rows with those already listed, skipping index 0, so names only
// accumulate across refreshes. The std::set sorts them and drops duplicates. Clearing the box
// leaves 全部 as the current item.
void TfrmReCheckWorklist::FillEmployers(const std::vector<TWorkRow>& rows) {
  std::set<std::string> names;
  for (const TWorkRow& r : rows) names.insert(r.employer);
  for (int i = 1; i < cbxEmployer->count(); ++i) names.insert(cbxEmployer->itemText(i).toStdString());
  cbxEmployer->clear();
  cbxEmployer->addItem(QString::fromUtf8(kAll));
  for (const std::string& n : names) cbxEmployer->addItem(QString::fromStdString(n));
}

// Rebuilds the chart from the statistics model's current rows. It draws one category per employer
// and one coloured bar set per measure, then scales the value axis to the largest bar.
void TfrmReCheckWorklist::ShowChart() {
  auto* chart = new QChart;
  chart->setTitle(QStringLiteral("各用人单位复检情况"));
  chart->setFont(font());
  chart->setTitleFont(font());
  auto* series = new QBarSeries;
  struct Measure {
    const char* name;
    int TEmployerStats::*count;
    QColor color;
  } measures[] = {{"需复检", &TEmployerStats::concluded, QColor(0x4E, 0x79, 0xA7)},
                  {"已完成", &TEmployerStats::completed, QColor(0x59, 0xA1, 0x4F)},
                  {"逾期", &TEmployerStats::overdue, QColor(0xE1, 0x57, 0x59)},
                  {"不再复检", &TEmployerStats::notToBeDone, QColor(0x9C, 0x9C, 0x9C)}};
  QStringList categories;
  int most = 0;
  const auto& stats = statsModel_->Stats();
  // With a single statistics row, that row is charted; with none, the chart has no categories.
  const size_t employers = stats.size() > 1 ? stats.size() - 1 : stats.size();  // not the total
  for (size_t i = 0; i < employers; ++i) categories << QString::fromStdString(stats[i].employer);
  // Each measure reads its count through a pointer to a member of TEmployerStats, and most keeps
  // the largest count seen.
  for (const Measure& m : measures) {
    auto* set = new QBarSet(QString::fromUtf8(m.name));
    set->setColor(m.color);
    set->setBorderColor(m.color);
    for (size_t i = 0; i < employers; ++i) {
      *set << stats[i].*(m.count);
      most = std::max(most, stats[i].*(m.count));
    }
    series->append(set);
  }
  chart->addSeries(series);
  auto* axisX = new QBarCategoryAxis;
  axisX->append(categories);
  axisX->setLabelsFont(font());
  chart->addAxis(axisX, Qt::AlignBottom);
  series->attachAxis(axisX);
  auto* axisY = new QValueAxis;
  // Whole-number ticks, at most ten steps.
  const int step = std::max(1, (most + 9) / 10);
  // Rounds most up to a multiple of step. For example, most 23 gives step 3 and top 24, with 9
  // ticks from 0 to 24; most 0 gives step 1 and top 1.
  const int top = std::max(1, (most + step - 1) / step) * step;
  axisY->setRange(0, top);
  axisY->setLabelFormat(QStringLiteral("%d"));
  axisY->setTickCount(top / step + 1);
  chart->addAxis(axisY, Qt::AlignLeft);
  series->attachAxis(axisY);
  chart->legend()->setAlignment(Qt::AlignTop);
  chart->legend()->setFont(font());
  // setChart releases the view's hold on the previous chart without deleting it, so the old chart
  // is deleted here, after the new one is in place.
  QChart* old = chvStats->chart();
  chvStats->setChart(chart);
  delete old;
}

// Does nothing without an onOpenExaminee callback. It maps the proxy row to the model row so
// sorting and filtering still pick the right examinee.
void TfrmReCheckWorklist::tvWorklistDoubleClicked(const QModelIndex& index) {
  if (!index.isValid() || !onOpenExaminee) return;
  const TWorkRow& row = model_->Row(proxy_->mapToSource(index).row());
  onOpenExaminee(row.barID);
}

void TfrmReCheckWorklist::btnExportClick() {
  // Index 1 is the statistics tab, added second in BuildLayout; any other tab exports the list.
  const bool stats = pgcWorklist->currentIndex() == 1;
  const QString path =
      askFileName(stats ? QStringLiteral("复检统计.csv") : QStringLiteral("复检跟踪.csv"));
  // An empty path means the save dialog was cancelled.
  if (path.isEmpty()) return;
  std::string text;
  if (stats) {
    text = TReCheckWorklist::StatsCsv(statsModel_->Stats());
  } else {
    // What the list shows: filtered and in its order.
    std::vector<TWorkRow> shown;
    for (int i = 0; i < proxy_->rowCount(); ++i)
      shown.push_back(model_->Row(proxy_->mapToSource(proxy_->index(i, 0)).row()));
    text = TReCheckWorklist::Csv(shown);
  }
  // A write failure is reported as a warning box, not thrown.
  if (!WriteFile(path, text))
    TMessageBoxes::Warning(this, "无法写入文件：" + path.toStdString());
  else
    TMessageBoxes::Information(this, "已导出到 " + path.toStdString());
}

// Collects the bar IDs of the selected rows, or of every shown row when nothing is selected. It
// refuses an empty set, or rows from more than one employer, before asking anything.
void TfrmReCheckWorklist::btnBatchRegisterClick() {
  // The selected rows, or every row shown; all of one employer.
  std::vector<std::string> bars;
  std::set<std::string> employers;
  const QModelIndexList selected = tvWorklist->selectionModel()->selectedRows();
  auto take = [&](const QModelIndex& proxyIndex) {
    const TWorkRow& r = model_->Row(proxy_->mapToSource(proxyIndex).row());
    bars.push_back(r.barID);
    employers.insert(r.employer);
  };
  if (!selected.isEmpty())
    for (const QModelIndex& i : selected) take(i);
  else
    for (int i = 0; i < proxy_->rowCount(); ++i) take(proxy_->index(i, 0));
  if (bars.empty()) {
    TMessageBoxes::Information(this, "没有要登记的人员。");
    return;
  }
  if (employers.size() > 1) {
    TMessageBoxes::Information(this, "批量登记只能针对一个用人单位，请先选择用人单位。");
    return;
  }
  // An empty code registers without a contract.
  const std::string contract = edtContractCode->text().trimmed().toStdString();

  TErrorDisplay::Guard(this, [&] {
    // A contract not on record is refused before anyone is asked or registered.
    TBatchRegistration batch(contract, false);
    if (!TMessageBoxes::Question(this, "为“" + *employers.begin() + "”的 " +
                                           std::to_string(bars.size()) + " 人登记复检" +
                                           (contract.empty() ? "" : "（合同 " + contract + "）") +
                                           "吗？"))
      return;
    QProgressDialog progress(QStringLiteral("正在登记复检…"), QStringLiteral("取消"), 0,
                             static_cast<int>(bars.size()), this);
    progress.setObjectName(QStringLiteral("dlgBatchProgress"));
    progress.setWindowTitle(QStringLiteral("批量登记"));
    // Window-modal and shown at once (minimum duration 0). The processEvents in the callback lets
    // it repaint and notice Cancel.
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(0);
    progress.setValue(0);
    // The callback returns false once Cancel is pressed. The summary below reads fewer entries
    // than bars as a cancelled batch.
    lastBatch_ = batch.Run(bars, [&](int done, int, const TBatchEntry& e) {
      progress.setLabelText(QString::fromStdString(e.barID + " " + e.name + "：" +
                                                   TBatchRegistration::OutcomeName(e.outcome)));
      progress.setValue(done);
      QCoreApplication::processEvents();
      return !progress.wasCanceled();
    });
    // Closes the progress dialog before the report box appears.
    progress.reset();

    int registered = 0;
    std::string report;
    // Counts the registered entries; each other entry adds a report line with its outcome and
    // reason.
    for (const TBatchEntry& e : lastBatch_) {
      if (e.outcome == TBatchEntry::TOutcome::kRegistered) {
        ++registered;
        continue;
      }
      report += "\n" + e.barID + " " + e.name + "：" +
                TBatchRegistration::OutcomeName(e.outcome) + "，" + e.reason;
    }
    std::string summary = "已登记 " + std::to_string(registered) + " 人";
    // For example, 10 bars with 4 entries returned adds "已取消（余下 6 人未处理）".
    if (lastBatch_.size() < bars.size())
      summary += "，已取消（余下 " + std::to_string(bars.size() - lastBatch_.size()) + " 人未处理）";
    TMessageBoxes::Information(this, summary + "。" + report);
    // Refreshes before the print question, so the list shows the new states even when printing
    // fails or throws.
    Refresh();
    // A cancelled batch is asked too: the registrations made before the cancel stand,
    // and their examinees need their forms as much as those of a finished batch.
    if (registered > 0 &&
        TMessageBoxes::Question(
            this, "打印新登记的 " + std::to_string(registered) + " 份复检登记表吗？")) {
      IWinMain* host = TSingleComm::Instance().WinMain();
      IPrintService* print = host ? host->GetPrintService() : nullptr;
      // Thrown to the guard, which shows it; the registrations made stay in place.
      if (!print) throw Exception("The workstation offers no print service");
      try {
        TBatchRegistration::PrintForms(*print, lastBatch_);  // one document
      } catch (const std::exception& e) {
        // The registrations stand; the forms can be printed again from the re-check window.
        TMessageBoxes::Warning(this, std::string("登记表打印失败: ") + e.what());
      }
    }
  });
}

void TfrmReCheckWorklist::btnContractCodeClick() {
  TErrorDisplay::Guard(this, [this] {
    // The search dialog lives on the stack and is destroyed when the guarded lambda returns.
    TfrmQueryContract search(this);
    // Without a chosen contract the code stays as it was.
    if (search.exec() == QDialog::Accepted)
      if (const TContract* chosen = search.SelectedContract())
        edtContractCode->setText(QString::fromStdString(chosen->Code));
  });
}

// Works on the current index, not the selection.
void TfrmReCheckWorklist::btnNotToBeDoneClick() {
  const QModelIndex current = tvWorklist->currentIndex();
  if (!current.isValid()) {
    TMessageBoxes::Information(this, "请先选择人员。");
    return;
  }
  // The row is copied because Refresh, inside the guard, replaces the model's rows, which would
  // leave a reference dangling.
  const TWorkRow row = model_->Row(proxy_->mapToSource(current).row());
  TErrorDisplay::Guard(this, [&] {
    if (!row.reason.empty()) {  // recorded already: take it back
      if (TMessageBoxes::Question(this, "撤销“" + row.name + "”不再复检的记录吗？")) {
        TReCheckWorklist::ClearNotToBeDone(row.barID);
        Refresh();
      }
      return;
    }
    // The dialog heads with the bar ID and name and offers the recorded reasons.
    TfrmNotToBeDone ask(this, row.barID + " " + row.name, TReCheckWorklist::Reasons());
    if (ask.exec() != QDialog::Accepted) return;
    // With no host or no current user, the record is stored with an empty user name.
    IWinMain* host = TSingleComm::Instance().WinMain();
    IUser* user = host ? host->GetCurrentUser() : nullptr;
    TReCheckWorklist::RecordNotToBeDone(row.barID, ask.Reason(), ask.Note(),
                                        user ? user->UserName() : std::string());
    Refresh();
  });
}

}  // namespace korva
