// What the re-check window adds beyond its five buttons and visit pages: the "对比"
// page after the visit pages, the re-check deadline in the personal data, and
// "复查通知" printing both copies of the notice through the host's print service,
// each recorded.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLabel>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QToolBar>
#include <filesystem>

#include "recheck/ReCheckDeadline.h"
#include "recheck/ReCheckNotice.h"
#include "recheck/ReCheckSession.h"
#include "recheck/VisitComparison.h"
#include "records/CheckUpPerson.h"
#include "support/ReCheckWindowFixture.h"
#include "support/UiFixture.h"
#include "ui/main/FrmReCheck.h"
#include "ui/result/FrmVisitComparison.h"

namespace korva {
namespace {

class FrmReCheckCompareTest : public test::ReCheckWindowTest {
 protected:
  QLabel* Deadline() {
    return Child<QWidget>("GroupBox1")->findChild<QLabel*>("lblReCheckDeadline");
  }
};

TEST_F(FrmReCheckCompareTest, TheComparisonPageComesAfterTheVisitPages) {
  Click("btnReCheck");  // nothing loaded: refused, and no comparison either
  EXPECT_EQ(Tabs()->count(), 0);
  ASSERT_NE(Deadline(), nullptr);
  EXPECT_EQ(Deadline()->text(), "");

  const std::string first = "2505020002";  // a first visit and two re-checks
  window_->LoadExaminee(first);
  const int visits = window_->Engine().GroupCount();
  ASSERT_EQ(visits, 3);
  ASSERT_EQ(Tabs()->count(), visits + 1);
  EXPECT_EQ(Tabs()->tabText(visits), "对比");
  // the newest visit's page stays the one shown
  EXPECT_EQ(Tabs()->currentIndex(), visits - 1);
  Tabs()->setCurrentIndex(visits);
  auto* page = qobject_cast<TfrmVisitComparison*>(Tabs()->widget(visits));
  ASSERT_NE(page, nullptr);
  TVisitComparison expected;
  expected.Build(window_->Engine());
  auto* grid = page->findChild<QTableView*>("grdCompare");
  ASSERT_NE(grid, nullptr);
  EXPECT_EQ(grid->model()->rowCount(), static_cast<int>(expected.Rows().size()));
  EXPECT_GT(grid->model()->rowCount(), 0);

  // another examinee replaces it; still one comparison page, last
  window_->LoadExaminee("2503100001");
  EXPECT_EQ(Tabs()->count(), window_->Engine().GroupCount() + 1);
  EXPECT_EQ(Tabs()->tabText(Tabs()->count() - 1), "对比");
  EXPECT_EQ(window_->findChildren<TfrmVisitComparison*>().size(), 1);
}

TEST_F(FrmReCheckCompareTest, ThePersonalDataShowTheDeadline) {
  const std::string first = "2503100001";
  window_->LoadExaminee(first);
  const TReCheckDeadline deadline = TReCheckDeadline::For(window_->Engine().FirstVisit());
  ASSERT_TRUE(deadline.Known());
  EXPECT_EQ(Deadline()->text().toStdString(), deadline.DateText());
  EXPECT_EQ(Deadline()->toolTip().toStdString(), deadline.Description());
}

TEST_F(FrmReCheckCompareTest, NoticePrintsBothCopiesAndRecordsEach) {
  // the button follows the five of the window
  auto* toolbar = Child<QToolBar>("RzToolbar1");
  QStringList order;
  for (QAction* action : toolbar->actions())
    if (QWidget* w = toolbar->widgetForAction(action)) order << w->objectName();
  EXPECT_EQ(order, (QStringList{"btnQuery", "btnReCheck", "btnPrint", "btnReCheckSetup", "btnClose",
                                "btnNotice", "btnReCheckTrack"}));
  EXPECT_EQ(Child<QAbstractButton>("btnNotice")->text(), "复查通知");

  Click("btnNotice");
  EXPECT_EQ(boxes_.Texts(), std::vector<std::string>{"没有初检登记，不能打印复查通知书。"});
  const std::string due = Query(
      "select BarID from TJPersonRecs p where IsReCheck = 1 and FirstBarID = '' and not exists "
      "(select 1 from TJPersonRecs r where r.FirstBarID = p.BarID) order by BarID limit 1");
  window_->LoadExaminee(due);
  Click("btnNotice");
  EXPECT_EQ(boxes_.Texts().size(), 1u);
  for (const char* copy : {TReCheckNotice::kWorkerTemplate, TReCheckNotice::kEmployerTemplate}) {
    const std::string stem = std::filesystem::path(copy).stem().string();
    EXPECT_TRUE(std::filesystem::exists(dir_.File(stem + "_" + due + ".pdf"))) << stem;
  }
  EXPECT_EQ(Count("TJReCheckNotice", "FirstBarID = '" + due + "' and PrintedBy = 'admin'"), 2);
  EXPECT_EQ(Count("TJReCheckNotice", "Copy = '劳动者'"), 1);
  EXPECT_EQ(Count("TJReCheckNotice", "Copy = '用人单位'"), 1);

  // an examinee whose re-check is registered and under way gets none
  const std::string open = Query(
      "select FirstBarID from TJPersonRecs where FirstBarID <> '' and IsCheckFlag = 0 limit 1");
  window_->LoadExaminee(open);
  Click("btnNotice");
  EXPECT_EQ(boxes_.Texts().back(), "已经进行过复检登记，不需要复查通知书。");
  EXPECT_EQ(Count("TJReCheckNotice"), 2);
}

}  // namespace
}  // namespace korva
