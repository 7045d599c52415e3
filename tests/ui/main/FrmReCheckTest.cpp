#include "ui/main/FrmReCheck.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <filesystem>

#include "catalogue/Item.h"
#include "recheck/FullCheckResult.h"
#include "recheck/ReCheckSession.h"
#include "support/ModalDriver.h"
#include "support/ReCheckWindowFixture.h"
#include "support/UiFixture.h"
#include "ui/register/FrmReCheckItem.h"
#include "ui/result/FrmCheckResult.h"
#include "ui/rules/FrmReItemSet.h"
#include "ui/search/FrmQueryPersonRec.h"

namespace korva {
namespace {

using test::WhenModal;

class FrmReCheckTest : public test::ReCheckWindowTest {
 protected:
  QTabWidget* Pages() { return Tabs(); }
  // The visit pages' tabs: all but the "对比" page after them.
  int VisitTabs() {
    const int n = Pages()->count();
    return n > 0 && Pages()->tabText(n - 1) == "对比" ? n - 1 : n;
  }
  // The personal-data panel's own labels (the pages have labels of the same names).
  QString Label(const char* name) {
    auto* label = Child<QWidget>("GroupBox1")->findChild<QLabel*>(QString::fromUtf8(name));
    EXPECT_NE(label, nullptr) << name;
    return label ? label->text() : QString();
  }

  // First visits concluded for re-check, with no re-check visit yet / with an open one.
  std::string Waiting() {
    return Query("select BarID from TJPersonRecs p where IsReCheck = 1 and FirstBarID = '' and not exists "
                 "(select 1 from TJPersonRecs r where r.FirstBarID = p.BarID) order by BarID limit 1");
  }
  std::string WithOpenReCheck() {
    return Query("select FirstBarID from TJPersonRecs where FirstBarID <> '' and IsCheckFlag = 0 limit 1");
  }

};

TEST_F(FrmReCheckTest, BeforeAnySearchRegisteringAndPrintingAreRefused) {
  Click("btnReCheck");
  EXPECT_EQ(boxes_.Texts(), std::vector<std::string>{"没有初检登记无法复检。"});
  // The empty examinee shown afterwards: a birthday of 0 reads 1899-12-30.
  EXPECT_EQ(Label("lblBirthday"), "1899-12-30");
  EXPECT_EQ(Label("lblName"), "");
  EXPECT_EQ(Pages()->count(), 0);

  Click("btnPrint");
  EXPECT_EQ(boxes_.Last(), "请先查询要打印的体检人员。");
  EXPECT_TRUE(host_->PrintService().LastPrintedFile().empty());
}

TEST_F(FrmReCheckTest, SearchShowsPhotoDataAndOnePagePerVisit) {
  // An examinee with a concluded re-check has two visits, so two pages.
  const std::string bar = Query(
      "select p.BarID from TJPersonRecs p join TJPersonRecs r on r.FirstBarID = p.BarID "
      "where r.IsCheckFlag = 1 and p.IsReCheck = 1 order by p.BarID limit 1");
  ASSERT_FALSE(bar.empty());
  WhenModal<TfrmQueryPersonRec>([&](TfrmQueryPersonRec* search) {
    // The saved condition "全部复检人员" lists every first visit for re-check.
    const auto entries = search->findChildren<QAbstractButton*>();
    for (QAbstractButton* b : entries)
      if (b->text() == QStringLiteral("全部复检人员")) QTest::mouseClick(b, Qt::LeftButton);
    auto* grid = search->findChild<QAbstractItemView*>("tsgrdPerson");
    ASSERT_NE(grid, nullptr);
    for (int row = 0; row < grid->model()->rowCount(); ++row)
      if (grid->model()->index(row, 0).data().toString().toStdString() == bar)
        grid->setCurrentIndex(grid->model()->index(row, 0));
    search->accept();
  });
  Click("btnQuery");
  EXPECT_TRUE(boxes_.shown.empty()) << boxes_.Last();
  EXPECT_EQ(Label("lblName").toStdString(), Query("select Name from TJPersonRecs where BarID = '" + bar + "'"));
  EXPECT_FALSE(Child<QPlainTextEdit>("mmoNameOfUnits")->toPlainText().isEmpty());
  const QPixmap photo = Child<QLabel>("imgPhoto")->pixmap();
  EXPECT_FALSE(photo.isNull());
  EXPECT_LE(photo.width(), 144);
  EXPECT_LE(photo.height(), 170);
  ASSERT_EQ(VisitTabs(), 2);
  EXPECT_EQ(Pages()->tabText(0), "初检");
  EXPECT_EQ(Pages()->tabText(1), "复检");
}

TEST_F(FrmReCheckTest, CancellingTheSearchLeavesTheWindowAsItWas) {
  window_->LoadExaminee(Waiting());
  const QString name = Label("lblName");
  WhenModal<TfrmQueryPersonRec>([](TfrmQueryPersonRec* search) { search->reject(); });
  Click("btnQuery");
  EXPECT_EQ(Label("lblName"), name);
  EXPECT_EQ(VisitTabs(), 1);
}

TEST_F(FrmReCheckTest, AnOpenReCheckIsRefusedWithoutTheDialog) {
  const std::string bar = WithOpenReCheck();
  ASSERT_FALSE(bar.empty());
  window_->LoadExaminee(bar);
  bool dialogOpened = false;
  WhenModal<TfrmReCheckItem>([&](TfrmReCheckItem* d) { dialogOpened = true; d->reject(); }, 500);
  Click("btnReCheck");
  QTest::qWait(100);
  EXPECT_FALSE(dialogOpened);
  EXPECT_EQ(boxes_.Texts(), std::vector<std::string>{"已经进行过复检登记。"});
}

TEST_F(FrmReCheckTest, CancellingTheRegistrationRegistersNothing) {
  const std::string bar = Waiting();
  window_->LoadExaminee(bar);
  const int visits = Count("TJPersonRecs");
  WhenModal<TfrmReCheckItem>([](TfrmReCheckItem* d) { d->reject(); });
  Click("btnReCheck");
  EXPECT_EQ(Count("TJPersonRecs"), visits);
  EXPECT_EQ(VisitTabs(), 1);
}

TEST_F(FrmReCheckTest, ARegistrationAddsItsPageAndPrintsTheNewBarCode) {
  const std::string bar = Waiting();
  window_->LoadExaminee(bar);
  WhenModal<TfrmReCheckItem>([](TfrmReCheckItem* d) { d->accept(); });
  Click("btnReCheck");
  const std::string newBar =
      Query("select BarID from TJPersonRecs where FirstBarID = '" + bar + "' and TestID = 1");
  ASSERT_FALSE(newBar.empty()) << boxes_.Last();
  EXPECT_GT(Count("TJCheckResults", "BarID = '" + newBar + "'"), 0);
  ASSERT_EQ(VisitTabs(), 2);
  EXPECT_EQ(Pages()->tabText(1), "复检");
  EXPECT_EQ(Pages()->currentIndex(), 1);

  // A second registration is refused: the new visit is open.
  Click("btnReCheck");
  EXPECT_EQ(boxes_.Last(), "已经进行过复检登记。");

  Click("btnPrint");
  EXPECT_NE(host_->PrintService().LastPrintedFile().find(newBar), std::string::npos)
      << host_->PrintService().LastPrintedFile();
  EXPECT_TRUE(std::filesystem::exists(host_->PrintService().LastPrintedFile()));
}

// The window lives for hours: one examinee's registration must not change what the
// next one gets. The first registration adds a combined item through the picker.
TEST_F(FrmReCheckTest, TwoRegistrationsInOneWindowStartFromTheCatalogue) {
  const std::string first = Waiting();
  const std::string second = Query(
      "select BarID from TJPersonRecs p where IsReCheck = 1 and FirstBarID = '' and not exists "
      "(select 1 from TJPersonRecs r where r.FirstBarID = p.BarID) order by BarID limit 1 offset 1");
  ASSERT_FALSE(second.empty());

  window_->LoadExaminee(first);
  const std::string added = "000086";  // a combined item of the demo catalogue
  WhenModal<TfrmReCheckItem>([&](TfrmReCheckItem* d) {
    // What the picker does when the user ticks the item, through the session's rules.
    window_->Session().Tick(added);
    d->accept();
  });
  Click("btnReCheck");
  const std::string firstNew = Query("select BarID from TJPersonRecs where FirstBarID = '" + first + "'");
  ASSERT_FALSE(firstNew.empty()) << boxes_.Last();

  window_->LoadExaminee(second);
  WhenModal<TfrmReCheckItem>([](TfrmReCheckItem* d) { d->accept(); });
  Click("btnReCheck");
  const std::string secondNew = Query("select BarID from TJPersonRecs where FirstBarID = '" + second + "'");
  ASSERT_FALSE(secondNew.empty()) << boxes_.Last();
  // Nothing of the second examinee's proposal was added by the user.
  EXPECT_EQ(Count("TJCheckResults", "BarID = '" + secondNew + "' and IsAddItem <> 0"), 0);
}

TEST_F(FrmReCheckTest, RuleSetupOpensModallyOwnedByTheWindow) {
  QWidget* owner = nullptr;
  WhenModal<TfrmReItemSet>([&](TfrmReItemSet* setup) {
    owner = setup->parentWidget();
    setup->reject();
  });
  Click("btnReCheckSetup");
  EXPECT_EQ(owner, window_);
}

}  // namespace
}  // namespace korva
