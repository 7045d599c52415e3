// The re-check tracking window opened from the re-check window: the list with its
// filters, sorting and overdue marks, a double click loading the examinee, the CSV
// export, the statistics with their chart, and a batch registration: its contract,
// its cancel, and its new forms printed as one document.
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
#include <QProgressDialog>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <cstdio>
#include <filesystem>
#include <memory>

#include "recheck/FullCheckResult.h"
#include "recheck/ReCheckSession.h"
#include "records/CheckUpPerson.h"
#include "support/ModalDriver.h"
#include "support/QueryWindowDriver.h"
#include "support/ReCheckWindowFixture.h"
#include "ui/main/FrmReCheck.h"
#include "ui/search/FrmQueryContract.h"
#include "ui/worklist/FrmNotToBeDone.h"
#include "ui/worklist/WorklistModel.h"
#include "ui/worklist/WorklistStatsModel.h"

namespace korva {
namespace {

// The re-check window of ReCheckWindowTest with its tracking window opened; Child
// and Click reach the tracking window's controls.
class FrmReCheckWorklistTest : public test::ReCheckWindowTest {
 protected:
  void SetUp() override {
    ReCheckWindowTest::SetUp();
    ReCheckWindowTest::Click("btnReCheckTrack");
    list_ = window_->findChild<TfrmReCheckWorklist*>();
    ASSERT_NE(list_, nullptr);
    QApplication::processEvents();
  }

  template <class W = QWidget>
  W* Child(const char* name) {
    return Find<W>(list_, name);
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

  // The forms the host's print service hands to its preview from now on (what a
  // graphical workstation shows), one list of titles per document.
  void RecordPreviews() {
    host_->PrintService().SetPreviewHook([this](const std::vector<host::TPrintedForm>& forms) {
      std::vector<std::string> titles;
      for (const host::TPrintedForm& f : forms) titles.push_back(f.Title());
      previews_.push_back(titles);
    });
  }
  // The PDF files written into the test's folder (the print service's default place).
  std::vector<std::string> PdfFiles() {
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(dir_.Path()))
      if (entry.path().extension() == ".pdf") files.push_back(entry.path().filename().string());
    return files;
  }
  static std::string Form(const std::string& bar) { return "职业卫生体检复检登记表.pdc " + bar; }
  // The employer with the most examinees whose re-check is yet to be registered.
  std::string EmployerWithMostDue() {
    return Query(
        "select NameOfUnits from TJPersonRecs p where IsReCheck = 1 and FirstBarID = '' and not "
        "exists (select 1 from TJPersonRecs r where r.FirstBarID = p.BarID) group by NameOfUnits "
        "order by count(*) desc limit 1");
  }
  int Due(const std::string& employer) {
    return Concluded("NameOfUnits = '" + employer +
                     "' and not exists (select 1 from TJPersonRecs r where "
                     "r.FirstBarID = TJPersonRecs.BarID)");
  }
  std::vector<std::string> NewBars() {
    std::vector<std::string> bars;
    for (const TBatchEntry& e : list_->LastBatch())
      if (e.outcome == TBatchEntry::TOutcome::kRegistered) bars.push_back(e.newBarID);
    return bars;
  }

  TfrmReCheckWorklist* list_ = nullptr;
  std::vector<std::vector<std::string>> previews_;
};

// The pages of a PDF file as pdfinfo counts them; -1 when it cannot be read.
int PdfPages(const std::string& pdf) {
  const std::string command = "pdfinfo '" + pdf + "' 2>/dev/null";
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  if (!pipe) return -1;
  char line[512];
  while (fgets(line, sizeof line, pipe.get()))
    if (std::string(line).rfind("Pages:", 0) == 0) return std::atoi(line + 6);
  return -1;
}

TEST_F(FrmReCheckWorklistTest, ListsEveryoneDueSortsFiltersAndMarksTheOverdue) {
  EXPECT_TRUE(list_->isVisible());
  EXPECT_EQ(list_->windowTitle(), "复检跟踪");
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
  ASSERT_GT(window_->Engine().GroupCount(), 0);
  EXPECT_EQ(window_->Engine().FirstVisit().BarID, bar);
  EXPECT_TRUE(boxes_.Texts().empty());
  // the button brings back the same window
  ReCheckWindowTest::Click("btnReCheckTrack");
  EXPECT_EQ(window_->findChildren<TfrmReCheckWorklist*>().size(), 1);
}

TEST_F(FrmReCheckWorklistTest, ExportsWhatEachPageShows) {
  const QString list = QString::fromStdString(dir_.File("list.csv"));
  const QString stats = QString::fromStdString(dir_.File("stats.csv"));
  QString asked;
  list_->askFileName = [&](const QString& suggested) {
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

  const std::string employer = EmployerWithMostDue();
  const int due = Due(employer);
  ChooseEmployer(employer);
  RecordPreviews();
  const int rows = Grid()->model()->rowCount();
  boxes_.shown.clear();
  boxes_.answers = {true, false};  // register; do not print
  Click("btnBatchRegister");
  ASSERT_EQ(list_->LastBatch().size(), static_cast<size_t>(rows));
  int registered = 0;
  for (const TBatchEntry& e : list_->LastBatch()) {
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
  EXPECT_EQ(texts[2], "打印新登记的 " + std::to_string(due) + " 份复检登记表吗？");
  EXPECT_TRUE(previews_.empty());  // declined: nothing printed
  EXPECT_TRUE(PdfFiles().empty());
  // the list was read again: nobody of them is still waiting for a registration
  for (int r = 0; r < Grid()->model()->rowCount(); ++r) {
    EXPECT_NE(Cell(r, TWorklistModel::kState), "未通知");
    EXPECT_NE(Cell(r, TWorklistModel::kState), "已通知");
  }
}

// The new forms of a batch are one document: one PDF file a page each where the
// host writes files, one preview (printed or saved once) on a graphical workstation.
// Those skipped (registered before) add no page.
TEST_F(FrmReCheckWorklistTest, TheNewFormsOfABatchPrintAsOneDocument) {
  const std::string employer = EmployerWithMostDue();
  const int due = Due(employer);
  ASSERT_GT(due, 1);
  ASSERT_GT(Concluded("NameOfUnits = '" + employer + "'"), due);  // some are skipped
  ChooseEmployer(employer);
  boxes_.answers = {true, true};  // register; print
  Click("btnBatchRegister");
  const std::vector<std::string> bars = NewBars();
  ASSERT_EQ(bars.size(), static_cast<size_t>(due));
  EXPECT_EQ(PdfFiles(), std::vector<std::string>{"职业卫生体检复检登记表_" + bars[0] + ".pdf"});
  EXPECT_EQ(PdfPages(dir_.File("职业卫生体检复检登记表_" + bars[0] + ".pdf")), due);
  for (const test::ShownMessage& m : boxes_.shown) EXPECT_NE(m.kind, "warning") << m.text;

  // the same through the workstation's preview: every form in order, handed over once
  for (const auto& entry : std::filesystem::directory_iterator(dir_.Path()))
    if (entry.path().extension() == ".pdf") std::filesystem::remove(entry.path());
  const std::string other = Query(
      "select NameOfUnits from TJPersonRecs p where IsReCheck = 1 and FirstBarID = '' and not "
      "exists (select 1 from TJPersonRecs r where r.FirstBarID = p.BarID) and NameOfUnits <> '" +
      employer + "' group by NameOfUnits order by count(*) desc limit 1");
  ASSERT_FALSE(other.empty());
  ChooseEmployer(other);
  RecordPreviews();
  boxes_.answers = {true, true};
  Click("btnBatchRegister");
  std::vector<std::string> forms;
  for (const std::string& bar : NewBars()) forms.push_back(Form(bar));
  ASSERT_FALSE(forms.empty());
  EXPECT_EQ(previews_, std::vector<std::vector<std::string>>{forms});
  EXPECT_TRUE(PdfFiles().empty());
}

// A print that fails says so and leaves the registrations standing.
TEST_F(FrmReCheckWorklistTest, AFailedPrintLeavesTheRegistrationsStanding) {
  const std::string employer = EmployerWithMostDue();
  const int due = Due(employer);
  ChooseEmployer(employer);
  host_->PrintService().SetPreviewHook(
      [](const std::vector<host::TPrintedForm>&) { throw host::EHostError("打印机未就绪"); });
  const int visits = Count("TJPersonRecs");
  boxes_.answers = {true, true};  // register; print
  Click("btnBatchRegister");
  EXPECT_EQ(NewBars().size(), static_cast<size_t>(due));
  EXPECT_EQ(Count("TJPersonRecs"), visits + due);
  ASSERT_FALSE(boxes_.shown.empty());
  EXPECT_EQ(boxes_.shown.back().kind, "warning");
  EXPECT_EQ(boxes_.shown.back().text, "登记表打印失败: 打印机未就绪");
  EXPECT_FALSE(host_->PrintService().InBatch());
}

// The registrations made before the cancel stand, so their forms are offered as
// those of a finished batch: the one examinee done is registered and printed.
TEST_F(FrmReCheckWorklistTest, CancellingABatchStopsAfterTheExamineeUnderWay) {
  // an employer whose first examinee (in bar code order) is still to be registered
  const std::string employer = Query(
      "select NameOfUnits from TJPersonRecs where IsReCheck = 1 and FirstBarID = '' "
      "group by NameOfUnits having count(*) > 2 and min(BarID) not in "
      "(select FirstBarID from TJPersonRecs) order by count(*) desc limit 1");
  ASSERT_FALSE(employer.empty());
  ChooseEmployer(employer);
  RecordPreviews();
  const int rows = Grid()->model()->rowCount();
  ASSERT_GT(rows, 2);
  const int visits = Count("TJPersonRecs");
  // the cancel button is clicked as soon as the progress shows
  QTimer::singleShot(0, list_, [this] {
    auto* progress = list_->findChild<QProgressDialog*>("dlgBatchProgress");
    ASSERT_NE(progress, nullptr);
    QPushButton* cancel = progress->findChild<QPushButton*>();
    ASSERT_NE(cancel, nullptr);
    QTest::mouseClick(cancel, Qt::LeftButton);
  });
  boxes_.answers = {true, true};  // register; print
  Click("btnBatchRegister");
  ASSERT_EQ(list_->LastBatch().size(), 1u);
  ASSERT_EQ(list_->LastBatch()[0].outcome, TBatchEntry::TOutcome::kRegistered)
      << list_->LastBatch()[0].reason;
  EXPECT_EQ(Count("TJPersonRecs"), visits + 1);
  const auto texts = boxes_.Texts();
  ASSERT_EQ(texts.size(), 3u);
  EXPECT_NE(texts[1].find("已取消（余下 " + std::to_string(rows - 1) + " 人未处理）"), std::string::npos)
      << texts[1];
  EXPECT_EQ(texts[2], "打印新登记的 1 份复检登记表吗？");
  EXPECT_EQ(previews_,
            std::vector<std::vector<std::string>>{{Form(list_->LastBatch()[0].newBarID)}});
}

// The contract the registrations go under: chosen in the contract search or typed;
// one not on record is refused before anyone is asked or registered.
TEST_F(FrmReCheckWorklistTest, TheBatchGoesUnderTheChosenContract) {
  const std::string employer = EmployerWithMostDue();
  const std::string code =
      Query("select Code from TJContract where UnitName = '" + employer + "' order by Code desc");
  ASSERT_FALSE(code.empty());
  ChooseEmployer(employer);
  auto* box = Child<QLineEdit>("edtContractCode");
  EXPECT_TRUE(box->text().isEmpty());

  // a code typed that is not on record
  QTest::keyClicks(box, "HT-404");
  const int visits = Count("TJPersonRecs");
  boxes_.shown.clear();
  Click("btnBatchRegister");
  ASSERT_EQ(boxes_.shown.size(), 1u);
  EXPECT_EQ(boxes_.shown[0].kind, "warning");
  EXPECT_EQ(boxes_.shown[0].text, "没有此合同: HT-404");
  EXPECT_EQ(Count("TJPersonRecs"), visits);

  // the contract search: leaving it without a choice keeps the code shown
  test::WhenModal<TfrmQueryContract>([](TfrmQueryContract* search) {
    test::ClickCondition(*search, "全部协议");
    test::ClickButton(*search, "RzButton2");
  });
  QTest::mouseClick(Child<QAbstractButton>("btnContractCode"), Qt::LeftButton);
  EXPECT_EQ(box->text(), "HT-404");
  // a row chosen replaces it
  test::WhenModal<TfrmQueryContract>([&](TfrmQueryContract* search) {
    test::ClickCondition(*search, "全部协议");
    auto* grid = search->findChild<QTableView*>("tsgrdContract");
    for (int r = 0; r < grid->model()->rowCount(); ++r)
      if (grid->model()->index(r, 0).data().toString().toStdString() == code)
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                          grid->visualRect(grid->model()->index(r, 1)).center());
    test::ClickButton(*search, "RzButton1");
  });
  QTest::mouseClick(Child<QAbstractButton>("btnContractCode"), Qt::LeftButton);
  ASSERT_EQ(box->text().toStdString(), code);

  const int due = Due(employer);
  boxes_.shown.clear();
  boxes_.answers = {true, false};  // register; do not print
  Click("btnBatchRegister");
  EXPECT_EQ(boxes_.Texts()[0], "为“" + employer + "”的 " +
                                   std::to_string(Grid()->model()->rowCount()) +
                                   " 人登记复检（合同 " + code + "）吗？");
  const std::vector<std::string> bars = NewBars();
  ASSERT_EQ(bars.size(), static_cast<size_t>(due));
  for (const std::string& bar : bars)
    EXPECT_EQ(Query("select ContractCode from TJPersonRecs where BarID = '" + bar + "'"), code)
        << bar;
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
