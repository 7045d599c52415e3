// The re-check tracking window opened from the re-check window: the list with its
// filters, sorting and overdue marks, a double click loading the examinee, the CSV
// export, the statistics with their chart, and a batch registration.
#include "ui/worklist/FrmReCheckWorklist.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QSortFilterProxyModel>
#include <QTabWidget>
#include <QTableView>
#include <QProgressDialog>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <filesystem>

#include "recheck/FullCheckResult.h"
#include "recheck/ReCheckSession.h"
#include "records/CheckUpPerson.h"
#include "support/ModalDriver.h"
#include "support/UiFixture.h"
#include "ui/main/FrmReCheck.h"
#include "ui/worklist/FrmNotToBeDone.h"
#include "ui/worklist/WorklistModel.h"
#include "ui/worklist/WorklistStatsModel.h"

namespace korva {
namespace {

class FrmReCheckWorklistTest : public test::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    workingFolder_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_.Path());
    main_ = new TfrmReCheck(host_.Get());
    main_->show();
    QTest::mouseClick(main_->findChild<QAbstractButton*>("btnReCheckTrack"), Qt::LeftButton);
    window_ = main_->findChild<TfrmReCheckWorklist*>();
    ASSERT_NE(window_, nullptr);
    QApplication::processEvents();
  }
  void TearDown() override {
    delete main_;
    std::filesystem::current_path(workingFolder_);
    UiTest::TearDown();
  }

  template <class W = QWidget>
  W* Child(const char* name) {
    W* w = window_->findChild<W*>(QString::fromUtf8(name));
    EXPECT_NE(w, nullptr) << name;
    return w;
  }
  void Click(const char* name) { QTest::mouseClick(Child<QAbstractButton>(name), Qt::LeftButton); }
  QTableView* Grid() { return Child<QTableView>("tvWorklist"); }
  QString Cell(int row, int column) {
    return Grid()->model()->index(row, column).data().toString();
  }
  void ChooseEmployer(const std::string& name) {
    auto* box = Child<QComboBox>("cbxEmployer");
    box->setCurrentIndex(box->findText(QString::fromStdString(name)));
    Click("btnRefresh");
  }
  int Concluded(const std::string& where = "1=1") {
    return Count("TJPersonRecs", "IsReCheck = 1 and FirstBarID = '' and " + where);
  }

  TfrmReCheck* main_ = nullptr;
  TfrmReCheckWorklist* window_ = nullptr;
  std::filesystem::path workingFolder_;
};

TEST_F(FrmReCheckWorklistTest, ListsEveryoneDueSortsFiltersAndMarksTheOverdue) {
  EXPECT_TRUE(window_->isVisible());
  EXPECT_EQ(window_->windowTitle(), "复检跟踪");
  ASSERT_EQ(Grid()->model()->rowCount(), Concluded());
  int overdue = 0;
  for (int r = 0; r < Grid()->model()->rowCount(); ++r) {
    const bool marked = Grid()->model()->index(r, 0).data(Qt::BackgroundRole).isValid();
    EXPECT_EQ(marked, Cell(r, TWorklistModel::kState) == "逾期") << r;
    overdue += marked;
  }
  EXPECT_GT(overdue, 0);  // the demo centre has examinees past their deadline

  // a click on the deadline heading sorts by it, a second one the other way
  QHeaderView* header = Grid()->horizontalHeader();
  const QPoint heading(header->sectionViewportPosition(TWorklistModel::kDeadline) + 10, 5);
  QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, heading);
  const int rows = Grid()->model()->rowCount();
  for (int r = 1; r < rows; ++r)
    EXPECT_LE(Cell(r - 1, TWorklistModel::kDeadline), Cell(r, TWorklistModel::kDeadline));
  QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, heading);
  EXPECT_GE(Cell(0, TWorklistModel::kDeadline), Cell(rows - 1, TWorklistModel::kDeadline));

  // typing narrows the rows shown to those mentioning the text (part of a bar code)
  const QString name = Cell(0, TWorklistModel::kBarID).left(6);
  QTest::keyClicks(Child<QLineEdit>("edtFilter"), name);
  ASSERT_GE(Grid()->model()->rowCount(), 1);
  for (int r = 0; r < Grid()->model()->rowCount(); ++r) {
    bool mentions = false;
    for (int c = 0; c < TWorklistModel::kColumnCount; ++c) mentions |= Cell(r, c).contains(name);
    EXPECT_TRUE(mentions);
  }
  Child<QLineEdit>("edtFilter")->clear();

  // the state and the employer read the list again
  auto* state = Child<QComboBox>("cbxState");
  state->setCurrentIndex(state->findText("逾期"));
  Click("btnRefresh");
  EXPECT_EQ(Grid()->model()->rowCount(), overdue);
  state->setCurrentIndex(0);
  const std::string employer = Query(
      "select NameOfUnits from TJPersonRecs where IsReCheck = 1 and FirstBarID = '' limit 1");
  ChooseEmployer(employer);
  EXPECT_EQ(Grid()->model()->rowCount(), Concluded("NameOfUnits = '" + employer + "'"));
}

TEST_F(FrmReCheckWorklistTest, DoubleClickLoadsTheExamineeIntoTheReCheckWindow) {
  const QPoint row = Grid()->visualRect(Grid()->model()->index(2, 0)).center();
  const std::string bar = Cell(2, TWorklistModel::kBarID).toStdString();
  QTest::mouseClick(Grid()->viewport(), Qt::LeftButton, {}, row);
  QTest::mouseDClick(Grid()->viewport(), Qt::LeftButton, {}, row);
  ASSERT_GT(main_->Engine().GroupCount(), 0);
  EXPECT_EQ(main_->Engine().FirstVisit().BarID, bar);
  EXPECT_TRUE(boxes_.Texts().empty());
  // the button brings back the same window
  QTest::mouseClick(main_->findChild<QAbstractButton*>("btnReCheckTrack"), Qt::LeftButton);
  EXPECT_EQ(main_->findChildren<TfrmReCheckWorklist*>().size(), 1);
}

TEST_F(FrmReCheckWorklistTest, ExportsWhatEachPageShows) {
  const QString list = QString::fromStdString(dir_.File("list.csv"));
  const QString stats = QString::fromStdString(dir_.File("stats.csv"));
  QString asked;
  window_->askFileName = [&](const QString& suggested) {
    asked = suggested;
    return Child<QTabWidget>("pgcWorklist")->currentIndex() == 0 ? list : stats;
  };
  QTest::keyClicks(Child<QLineEdit>("edtFilter"), Cell(0, TWorklistModel::kBarID).left(4));
  const int shown = Grid()->model()->rowCount();
  Click("btnExport");
  EXPECT_EQ(asked, "复检跟踪.csv");
  QFile file(list);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray bytes = file.readAll();
  EXPECT_TRUE(bytes.startsWith("\xEF\xBB\xBF"));  // the byte order mark spreadsheets look for
  const QString text = QString::fromUtf8(bytes.mid(3));
  EXPECT_TRUE(text.startsWith(QStringLiteral("条码号,姓名,")));
  EXPECT_EQ(text.count("\r\n"), shown + 1);

  Child<QTabWidget>("pgcWorklist")->setCurrentIndex(1);
  Click("btnExport");
  EXPECT_EQ(asked, "复检统计.csv");
  QFile statsFile(stats);
  ASSERT_TRUE(statsFile.open(QIODevice::ReadOnly));
  EXPECT_TRUE(QString::fromUtf8(statsFile.readAll()).contains("\r\n合计,"));
  EXPECT_EQ(boxes_.Texts().size(), 2u);  // "已导出到 ..." twice
}

TEST_F(FrmReCheckWorklistTest, StatisticsAsTableAndChart) {
  const int employers = std::stoi(Query(
      "select count(distinct NameOfUnits) from TJPersonRecs where IsReCheck = 1 and FirstBarID = ''"));
  auto* table = Child<QTableView>("tvStats");
  ASSERT_EQ(table->model()->rowCount(), employers + 1);
  EXPECT_EQ(table->model()->index(employers, 0).data().toString(), "合计");
  EXPECT_EQ(table->model()->index(employers, TWorklistStatsModel::kConcluded).data().toInt(),
            Concluded());
  QChart* chart = Child<QChartView>("chvStats")->chart();
  ASSERT_EQ(chart->series().size(), 1);
  auto* series = qobject_cast<QBarSeries*>(chart->series()[0]);
  ASSERT_NE(series, nullptr);
  ASSERT_EQ(series->count(), 4);
  EXPECT_EQ(series->barSets()[0]->label(), "需复检");
  EXPECT_EQ(series->barSets()[0]->count(), employers);  // the total is not a bar
  int sum = 0;
  for (int i = 0; i < employers; ++i) sum += static_cast<int>(series->barSets()[0]->at(i));
  EXPECT_EQ(sum, Concluded());
}

TEST_F(FrmReCheckWorklistTest, BatchRegistrationOfOneEmployer) {
  // everyone shown belongs to several employers: refused
  Click("btnBatchRegister");
  EXPECT_EQ(boxes_.Texts().back(), "批量登记只能针对一个用人单位，请先选择用人单位。");

  const std::string employer = Query(
      "select NameOfUnits from TJPersonRecs p where IsReCheck = 1 and FirstBarID = '' and not "
      "exists (select 1 from TJPersonRecs r where r.FirstBarID = p.BarID) group by NameOfUnits "
      "order by count(*) desc limit 1");
  const int due = Concluded("NameOfUnits = '" + employer +
                            "' and not exists (select 1 from TJPersonRecs r where "
                            "r.FirstBarID = TJPersonRecs.BarID)");
  ChooseEmployer(employer);
  const int rows = Grid()->model()->rowCount();
  boxes_.shown.clear();
  boxes_.answers = {true, false};  // register; do not print
  Click("btnBatchRegister");
  ASSERT_EQ(window_->LastBatch().size(), static_cast<size_t>(rows));
  int registered = 0;
  for (const TBatchEntry& e : window_->LastBatch()) {
    registered += e.outcome == TBatchEntry::TOutcome::kRegistered;
    if (e.outcome == TBatchEntry::TOutcome::kRegistered) {
      EXPECT_EQ(Query("select FirstBarID from TJPersonRecs where BarID = '" + e.newBarID + "'"), e.barID);
    }
  }
  EXPECT_EQ(registered, due);
  const auto texts = boxes_.Texts();
  ASSERT_EQ(texts.size(), 3u);  // the question, the outcome, the print question
  EXPECT_EQ(texts[0], "为“" + employer + "”的 " + std::to_string(rows) + " 人登记复检吗？");
  EXPECT_EQ(texts[1].rfind("已登记 " + std::to_string(due) + " 人。", 0), 0u) << texts[1];
  // the list was read again: nobody of them is still waiting for a registration
  for (int r = 0; r < Grid()->model()->rowCount(); ++r) {
    EXPECT_NE(Cell(r, TWorklistModel::kState), "未通知");
    EXPECT_NE(Cell(r, TWorklistModel::kState), "已通知");
  }
}

TEST_F(FrmReCheckWorklistTest, CancellingABatchStopsAfterTheExamineeUnderWay) {
  const std::string employer = Query(
      "select NameOfUnits from TJPersonRecs where IsReCheck = 1 and FirstBarID = '' "
      "group by NameOfUnits order by count(*) desc limit 1");
  ChooseEmployer(employer);
  const int rows = Grid()->model()->rowCount();
  ASSERT_GT(rows, 2);
  const int visits = Count("TJPersonRecs");
  // the cancel button is clicked as soon as the progress shows
  QTimer::singleShot(0, window_, [this] {
    auto* progress = window_->findChild<QProgressDialog*>("dlgBatchProgress");
    ASSERT_NE(progress, nullptr);
    QPushButton* cancel = progress->findChild<QPushButton*>();
    ASSERT_NE(cancel, nullptr);
    QTest::mouseClick(cancel, Qt::LeftButton);
  });
  boxes_.answers = {true, false};
  Click("btnBatchRegister");
  ASSERT_EQ(window_->LastBatch().size(), 1u);
  const int registered = window_->LastBatch()[0].outcome == TBatchEntry::TOutcome::kRegistered;
  EXPECT_EQ(Count("TJPersonRecs"), visits + registered);
  const auto texts = boxes_.Texts();
  ASSERT_GE(texts.size(), 2u);
  EXPECT_NE(texts[1].find("已取消（余下 " + std::to_string(rows - 1) + " 人未处理）"), std::string::npos)
      << texts[1];
}

TEST_F(FrmReCheckWorklistTest, NotToBeDoneIsRecordedAndTakenBack) {
  auto selectRow = [&](const QString& bar) {
    for (int r = 0; r < Grid()->model()->rowCount(); ++r)
      if (Cell(r, TWorklistModel::kBarID) == bar) {
        QTest::mouseClick(Grid()->viewport(), Qt::LeftButton, {},
                          Grid()->visualRect(Grid()->model()->index(r, 1)).center());
        return r;
      }
    ADD_FAILURE() << bar.toStdString() << " not shown";
    return -1;
  };
  const QString bar = Cell(3, TWorklistModel::kBarID);
  selectRow(bar);
  test::WhenModal<TfrmNotToBeDone>([](TfrmNotToBeDone* ask) {
    auto* reason = ask->findChild<QComboBox*>("cbxReason");
    EXPECT_EQ(reason->count(), 3);  // the demo centre's list
    reason->setCurrentIndex(reason->findText("本人拒绝"));
    QTest::keyClicks(ask->findChild<QLineEdit*>("edtNote"), "2 calls");
    QTest::mouseClick(ask->findChild<QPushButton*>("btnOK"), Qt::LeftButton);
  });
  Click("btnNotToBeDone");
  EXPECT_EQ(Query("select Reason || '/' || Note || '/' || RecordedBy from TJReCheckWaiver where "
                  "FirstBarID = '" + bar.toStdString() + "'"),
            "本人拒绝/2 calls/admin");
  const int row = selectRow(bar);
  EXPECT_EQ(Cell(row, TWorklistModel::kState), "不再复检");
  EXPECT_EQ(Cell(row, TWorklistModel::kReason), "本人拒绝（2 calls）");

  // chosen again: the record is taken back after a question
  boxes_.answers = {true};
  Click("btnNotToBeDone");
  EXPECT_EQ(Count("TJReCheckWaiver"), 0);
  EXPECT_NE(Cell(selectRow(bar), TWorklistModel::kState), "不再复检");

  // an empty reason is refused and nothing is recorded
  selectRow(bar);
  test::WhenModal<TfrmNotToBeDone>([](TfrmNotToBeDone* ask) {
    ask->findChild<QComboBox*>("cbxReason")->setEditText("");
    QTest::mouseClick(ask->findChild<QPushButton*>("btnOK"), Qt::LeftButton);
  });
  Click("btnNotToBeDone");
  EXPECT_EQ(boxes_.Texts().back(), "请填写不再复检的原因。");
  EXPECT_EQ(Count("TJReCheckWaiver"), 0);
}

}  // namespace
}  // namespace korva
