// The examinee search window on the demo database, driven through its condition
// entries and buttons as the re-check window's user would.
#include <gtest/gtest.h>

#include <QHeaderView>
#include <QStyle>
#include <QTableView>
#include <QTest>

#include "common/Exceptions.h"
#include "recheck/ReCheckSession.h"
#include "records/CheckUpPerson.h"
#include "support/ModalDriver.h"
#include "support/QueryWindowDriver.h"
#include "support/UiFixture.h"
#include "ui/search/FrmQueryPersonRec.h"

namespace korva {
namespace {

using test::ClickButton;
using test::ClickCondition;
using test::ConditionNames;

// Fixture of the examinee search tests. Unlike the contract fixture, each window gets
// TReCheckSession::kBaseFilter before it shows; the tests below expect that filter to keep only
// first visits concluded for re-check (IsReCheck = 1 and FirstBarID = '').
class FrmQueryPersonRecTest : public test::UiTest {
 protected:
  static constexpr const char* kSource = "TJPersonBaseView";

  // A window as the re-check window opens it: base condition set, shown.
  std::unique_ptr<TfrmQueryPersonRec> Open() {
    auto window = std::make_unique<TfrmQueryPersonRec>(nullptr);
    // Set before show, the same order the modal test uses before exec().
    window->SetBaseFilter(TReCheckSession::kBaseFilter);
    window->show();
    return window;
  }
  // Saves a condition for admin; it must run before Open for the window to list it.
  void Save(const std::string& name, const std::string& sql) {
    host_->CustomQuery().SaveQuery(kSource, "admin", name, sql);
  }
  static QTableView* Grid(QWidget& window) { return window.findChild<QTableView*>("tsgrdPerson"); }
  // Column 0 of each row is the bar code; returned in grid order.
  static std::vector<std::string> ShownBarIDs(QWidget& window) {
    std::vector<std::string> bars;
    QAbstractItemModel* model = Grid(window)->model();
    for (int r = 0; r < model->rowCount(); ++r)
      bars.push_back(model->index(r, 0).data().toString().toStdString());
    return bars;
  }
  // The host's saved conditions for a user, in host order; the expected list of a window's
  // entries.
  std::vector<std::string> HostNames(const std::string& user = "admin") {
    std::vector<std::string> names;
    host_->CustomQuery().ListQueries(kSource, user, names);
    return names;
  }
};

// Opening runs no condition: the seven admin entries appear, the grid is empty, there is no
// current visit, and no message shows.
TEST_F(FrmQueryPersonRecTest, OpensWithTheUsersConditionsAndAnEmptyGrid) {
  auto window = Open();
  EXPECT_EQ(window->windowTitle().toStdString(), "个人信息查询");
  EXPECT_EQ(ConditionNames(*window), HostNames());
  EXPECT_EQ(ConditionNames(*window).size(), 7u);
  EXPECT_EQ(Grid(*window)->model()->rowCount(), 0);
  EXPECT_EQ(window->CurrentVisit(), nullptr);
  EXPECT_TRUE(boxes_.shown.empty());
}

TEST_F(FrmQueryPersonRecTest, GridShowsTheColumnsOfTheVisitsFound) {
  auto window = Open();
  ClickCondition(*window, "全部复检人员");
  QTableView* grid = Grid(*window);
  QAbstractItemModel* model = grid->model();
  // Eight columns, each with a fixed heading and a laid-out width; rows 28 and the header 34
  // pixels high, one whole row selectable at a time.
  ASSERT_EQ(model->columnCount(), 8);
  const char* headings[] = {"条码号", "姓名",     "性别",     "身份证",
                            "单位",   "登记日期", "体检类别", "职业危害"};
  const int widths[] = {81, 53, 20, 117, 117, 68, 59, 80};
  for (int c = 0; c < 8; ++c) {
    EXPECT_EQ(model->headerData(c, Qt::Horizontal).toString().toStdString(), headings[c]);
    // free-text columns as laid out; bar code, ID card and date never narrower
    const bool fixedFormat = c == 0 || c == 3 || c == 5;
    // Column 7 is also checked only from below, so it may be wider than 80.
    if (fixedFormat || c == 7) {
      EXPECT_GE(grid->columnWidth(c), widths[c]) << headings[c];
    } else {
      EXPECT_EQ(grid->columnWidth(c), widths[c]) << headings[c];
    }
    // Only the centre bits are compared, so other alignment flags may be set on a heading.
    EXPECT_EQ(model->headerData(c, Qt::Horizontal, Qt::TextAlignmentRole).toInt() & Qt::AlignCenter,
              Qt::AlignCenter);
  }
  EXPECT_EQ(grid->verticalHeader()->defaultSectionSize(), 28);
  EXPECT_EQ(grid->horizontalHeader()->height(), 34);
  EXPECT_EQ(grid->selectionMode(), QAbstractItemView::SingleSelection);
  EXPECT_EQ(grid->selectionBehavior(), QAbstractItemView::SelectRows);

  // one row per first visit concluded for re-check, newest first, the cells from the visit
  ASSERT_EQ(model->rowCount(), Count("TJPersonRecs", "IsReCheck = 1 and FirstBarID = ''"));
  ASSERT_EQ(window->FoundVisits().Count(), model->rowCount());
  // the room a cell keeps beside its text: the style's text margin each side and the grid line
  const int textRoom =
      2 * (grid->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, grid) + 1) + 1;
  for (int r = 0; r < model->rowCount(); ++r) {
    auto* v = window->FoundVisits().ItemAs<TCheckUpPerson>(r);
    const std::string cells[] = {v->BarID,      v->Name,        v->Sex,
                                 v->NoOfIDCard, v->NameOfUnits, FormatDate(v->RegDate),
                                 v->CareerName, v->HazardName};
    for (int c : {0, 3, 5})  // shown whole, whatever CJK font draws them
      EXPECT_LE(
          grid->fontMetrics().horizontalAdvance(model->index(r, c).data().toString()) + textRoom,
          grid->columnWidth(c))
          << cells[c];
    // Every cell shows its visit's field as text, dates through FormatDate, and is centred.
    for (int c = 0; c < 8; ++c) {
      EXPECT_EQ(model->index(r, c).data().toString().toStdString(), cells[c]) << r << "," << c;
      EXPECT_EQ(model->index(r, c).data(Qt::TextAlignmentRole).toInt(), int(Qt::AlignCenter));
    }
    // Bar codes fall strictly from row to row, compared as strings.
    if (r > 0) {
      EXPECT_LT(v->BarID, window->FoundVisits().ItemAs<TCheckUpPerson>(r - 1)->BarID);
    }
  }
  // row 1 is selected
  const QModelIndexList selected = grid->selectionModel()->selectedRows();
  // Unlike the contract window, a search selects row 0 itself and makes it the current visit.
  ASSERT_EQ(selected.size(), 1);
  EXPECT_EQ(selected.first().row(), 0);
  EXPECT_EQ(window->CurrentVisit(), window->FoundVisits().Items(0));
  // FilterSQL gives the condition's own SQL, here "1=1", without the base condition.
  EXPECT_EQ(window->FilterSQL(), "1=1");
}

// A condition holding "or" stays inside the base condition: no visit that is not a
// first visit concluded for re-check is ever listed.
TEST_F(FrmQueryPersonRecTest, ConditionWithOrCannotReachPastTheBaseCondition) {
  // Joined unbracketed, "base and A or B" reads as "(base and A) or B" under SQL precedence, so
  // the dust half would list visits outside the base; the expected count brackets the condition.
  const std::string either = "HazardName like '%噪声%' or HazardName like '%粉尘%'";
  // the trap exists: visits not concluded for re-check match the condition's second half
  ASSERT_GT(Count("TJPersonRecs", "IsReCheck = 0 and HazardName like '%粉尘%'"), 0);
  Save("噪声或粉尘", either);
  auto window = Open();
  ClickCondition(*window, "噪声或粉尘");
  const std::vector<std::string> bars = ShownBarIDs(*window);
  EXPECT_EQ(static_cast<int>(bars.size()),
            Count("TJPersonRecs", "IsReCheck = 1 and FirstBarID = '' and (" + either + ")"));
  ASSERT_FALSE(bars.empty());
  // Concatenating the two fields gives "1|" only when IsReCheck is 1 and FirstBarID is empty.
  for (const std::string& bar : bars)
    EXPECT_EQ(Query("select IsReCheck || '|' || FirstBarID from TJPersonRecs where BarID = '" +
                    bar + "'"),
              "1|")
        << bar;
}

TEST_F(FrmQueryPersonRecTest, ReCheckVisitsAreNeverListed) {
  // Selects only the re-check visits the base condition excludes; the assert makes sure they
  // exist, so an empty grid proves the base condition held.
  const std::string reCheckVisit = "FirstBarID <> ''";
  ASSERT_GT(Count("TJPersonRecs", "IsReCheck = 1 and FirstBarID <> ''"), 0);
  Save("复检记录", reCheckVisit);
  auto window = Open();
  ClickCondition(*window, "复检记录");
  EXPECT_TRUE(ShownBarIDs(*window).empty());
  EXPECT_EQ(window->CurrentVisit(), nullptr);
  EXPECT_TRUE(boxes_.shown.empty());
}

TEST_F(FrmQueryPersonRecTest, ConditionMatchingNothingEmptiesTheGrid) {
  Save("无人", "Name = '不存在的人'");
  auto window = Open();
  ClickCondition(*window, "噪声作业");
  ASSERT_FALSE(ShownBarIDs(*window).empty());
  // A condition that finds nothing clears the rows, the selection and the current visit left by
  // "噪声作业".
  ClickCondition(*window, "无人");
  EXPECT_TRUE(ShownBarIDs(*window).empty());
  EXPECT_EQ(window->FoundVisits().Count(), 0);
  EXPECT_TRUE(Grid(*window)->selectionModel()->selectedRows().isEmpty());
  EXPECT_EQ(window->CurrentVisit(), nullptr);

  // "确定" does nothing then: the window stays open, also on a double click in the grid
  ClickButton(*window, "RzButton1");
  EXPECT_TRUE(window->isVisible());
  // The point lies in the empty viewport, where no row is drawn, so neither click can confirm and
  // the result stays Rejected.
  QTest::mouseClick(Grid(*window)->viewport(), Qt::LeftButton, {}, QPoint(40, 20));
  QTest::mouseDClick(Grid(*window)->viewport(), Qt::LeftButton, {}, QPoint(40, 20));
  EXPECT_TRUE(window->isVisible());
  EXPECT_EQ(window->result(), QDialog::Rejected);
  EXPECT_TRUE(boxes_.shown.empty());
}

TEST_F(FrmQueryPersonRecTest, ConditionTheDatabaseRefusesShowsTheSearchMessageAndKeepsTheRows) {
  // A column the table lacks makes the query fail.
  Save("坏条件", "NoSuchColumn = 1");
  auto window = Open();
  ClickCondition(*window, "江城机械");
  const std::vector<std::string> before = ShownBarIDs(*window);
  ASSERT_FALSE(before.empty());
  ClickCondition(*window, "坏条件");
  ASSERT_EQ(boxes_.shown.size(), 1u);
  EXPECT_EQ(boxes_.shown[0].kind, "warning");
  EXPECT_EQ(boxes_.shown[0].text.rfind("查询体检人员信息出错,", 0), 0u) << boxes_.shown[0].text;
  // The warning must carry more than the fixed prefix, so text from the failure follows it.
  EXPECT_GT(boxes_.shown[0].text.size(), std::string("查询体检人员信息出错,").size());
  EXPECT_EQ(ShownBarIDs(*window), before);
  // The failed search also keeps row 0 as the current visit.
  EXPECT_EQ(window->CurrentVisit(), window->FoundVisits().Items(0));
  EXPECT_TRUE(window->isVisible());
}

TEST_F(FrmQueryPersonRecTest, UserWithoutSavedConditions) {
  // A second host for the user "nurse", installed so the window reads nurse's conditions; all of
  // them are removed first.
  TIntfPtr<host::THostWinMain> nurse(new host::THostWinMain(*pool_, "nurse"));
  TSingleComm::Instance().SetWinMain(nurse.Get());
  for (const std::string& name : HostNames("nurse"))
    nurse->CustomQuery().RemoveQuery(kSource, "nurse", name);
  {
    auto window = Open();
    EXPECT_TRUE(ConditionNames(*window).empty());
    EXPECT_EQ(Grid(*window)->model()->rowCount(), 0);
    EXPECT_TRUE(boxes_.shown.empty());
    ClickButton(*window, "RzButton1");  // nothing to confirm
    EXPECT_TRUE(window->isVisible());
    // RzButton2 closes the window with Rejected, even with nothing found.
    ClickButton(*window, "RzButton2");
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(window->result(), QDialog::Rejected);
  }
  // Restores the fixture's host for whatever runs after this test.
  TSingleComm::Instance().SetWinMain(host_.Get());
}

// "自定义" opens the host's editor, then the group shows what the host holds afterwards.
TEST_F(FrmQueryPersonRecTest, CustomReloadsTheConditionsAsTheHostReturnsThem) {
  auto window = Open();
  std::vector<std::string> editedFor;
  // The hook records the user and source it was opened for, then drops one condition and adds
  // another, as a user would in the editor.
  host_->CustomQuery().SetEditHook([&](const std::string& user, const std::string& source) {
    editedFor = {user, source};
    host_->CustomQuery().RemoveQuery(kSource, user, "噪声作业");
    host_->CustomQuery().SaveQuery(kSource, user, "男性", "Sex = '男'");
  });
  ClickButton(*window, "btnCustomFilter");
  EXPECT_EQ(editedFor, (std::vector<std::string>{"admin", kSource}));
  // After the editor closes, the group is reloaded to match the host's list, the new condition
  // last.
  EXPECT_EQ(ConditionNames(*window), HostNames());
  EXPECT_EQ(ConditionNames(*window).back(), "男性");
  ClickCondition(*window, "男性");
  const int men = Count("TJPersonRecs", "IsReCheck = 1 and FirstBarID = '' and Sex = '男'");
  EXPECT_EQ(static_cast<int>(ShownBarIDs(*window).size()), men);

  // the user deletes every condition
  host_->CustomQuery().SetEditHook([&](const std::string& user, const std::string&) {
    for (const std::string& name : HostNames(user))
      host_->CustomQuery().RemoveQuery(kSource, user, name);
  });
  ClickButton(*window, "btnCustomFilter");
  EXPECT_TRUE(ConditionNames(*window).empty());
  EXPECT_TRUE(boxes_.shown.empty());
}

TEST_F(FrmQueryPersonRecTest, FailuresOfTheHostServiceAreShown) {
  auto window = Open();
  // An exception from the editor is shown as the fixed prefix followed by its message.
  host_->CustomQuery().SetEditHook(
      [](const std::string&, const std::string&) { throw Exception("编辑器无法打开"); });
  ClickButton(*window, "btnCustomFilter");
  EXPECT_EQ(boxes_.Texts(), std::vector<std::string>{"编辑自定义查询条件出错,编辑器无法打开"});
  EXPECT_EQ(ConditionNames(*window).size(), 7u);  // the group as it was

  // the host's store of conditions is gone: looking one up fails with the host's own
  // message, the grid keeps its rows
  ClickCondition(*window, "江城机械");
  const std::vector<std::string> before = ShownBarIDs(*window);
  // path_ is the database file whose HostQueries table holds the conditions, so dropping it makes
  // the next lookup fail.
  test::MakeSqliteFile(path_, "drop table HostQueries");
  // Cleared so the count below sees only the failure of this click.
  boxes_.shown.clear();
  ClickCondition(*window, "噪声作业");
  ASSERT_EQ(boxes_.shown.size(), 1u);
  EXPECT_EQ(boxes_.shown[0].kind, "warning");
  EXPECT_NE(boxes_.Last().find("HostQueries"), std::string::npos) << boxes_.Last();
  EXPECT_EQ(ShownBarIDs(*window), before);
  // FilterSQL still gives the SQL of "江城机械", the last condition that ran, so the failed lookup
  // changed nothing.
  EXPECT_EQ(window->FilterSQL(), "NameOfUnits = '江城机械制造有限公司'");

  // ... and loading them fails too
  boxes_.shown.clear();
  // A new window cannot load its conditions either: one warning with the loading prefix, no
  // entries, and the window still shows.
  auto second = Open();
  ASSERT_EQ(boxes_.shown.size(), 1u);
  EXPECT_EQ(boxes_.shown[0].kind, "warning");
  EXPECT_EQ(boxes_.Last().rfind("初始化查询条件出错,", 0), 0u) << boxes_.Last();
  EXPECT_TRUE(ConditionNames(*second).empty());
  EXPECT_TRUE(second->isVisible());
}

// A name too long for the group is shortened on its entry; clicking it still runs
// the condition of the full name.
TEST_F(FrmQueryPersonRecTest, LongConditionNameIsShortenedButRunsWhole) {
  // Too long for the group box, so its entry shows a shortened text with the full name as tooltip.
  const std::string name = "江城机械制造有限公司在岗期间噪声作业人员复查名单";
  Save(name, "NameOfUnits = '江城机械制造有限公司' and CareerName = '在岗期间'");
  auto window = Open();
  // The condition saved last is the group's last entry.
  QPushButton* entry = test::ConditionEntries(*window).back();
  EXPECT_LT(entry->text().size(), QString::fromStdString(name).size());
  EXPECT_EQ(entry->toolTip().toStdString(), name);
  // The shortened entry fits within the group box rzgrpbr1.
  EXPECT_LE(entry->width(), window->findChild<QWidget*>("rzgrpbr1")->width());
  QTest::mouseClick(entry, Qt::LeftButton);
  EXPECT_TRUE(boxes_.shown.empty());
  EXPECT_EQ(static_cast<int>(ShownBarIDs(*window).size()),
            Count("TJPersonRecs",
                  "IsReCheck = 1 and FirstBarID = '' and NameOfUnits = '江城机械制造有限公司' "
                  "and CareerName = '在岗期间'"));
  EXPECT_TRUE(entry->isChecked());  // the condition in use stays marked
}

// The keyboard after a search: Down moves to the next visit, Enter confirms it.
TEST_F(FrmQueryPersonRecTest, KeyboardMovesThroughTheVisits) {
  auto window = Open();
  // Key clicks go to the focus widget, so the window must be active first; after the search the
  // grid must hold focus.
  window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
  ClickCondition(*window, "全部复检人员");
  ASSERT_GE(Grid(*window)->model()->rowCount(), 2);
  ASSERT_EQ(QApplication::focusWidget(), Grid(*window));
  // Row 0 is current after the search; Down makes row 1 current.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
  EXPECT_EQ(window->CurrentVisit(), window->FoundVisits().Items(1));
  // Return confirms the current visit without a button click.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  EXPECT_EQ(window->result(), QDialog::Accepted);
  EXPECT_EQ(window->CurrentVisit(), window->FoundVisits().Items(1));
}

TEST_F(FrmQueryPersonRecTest, ConfirmingTakesTheSelectedVisit) {
  auto window = Open();
  ClickCondition(*window, "在岗期间体检");
  QTableView* grid = Grid(*window);
  ASSERT_GE(grid->model()->rowCount(), 3);
  // Clicking column 1 of row 2 makes that visit current before RzButton1 confirms it.
  QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                    grid->visualRect(grid->model()->index(2, 1)).center());
  EXPECT_EQ(window->CurrentVisit(), window->FoundVisits().Items(2));
  ClickButton(*window, "RzButton1");
  EXPECT_FALSE(window->isVisible());
  EXPECT_EQ(window->result(), QDialog::Accepted);
  // The visit confirmed under "在岗期间体检" carries that career name.
  EXPECT_EQ(window->CurrentVisit()->CareerName, "在岗期间");
}

TEST_F(FrmQueryPersonRecTest, DoubleClickingARowConfirmsIt) {
  auto window = Open();
  ClickCondition(*window, "粉尘作业");
  QTableView* grid = Grid(*window);
  ASSERT_GE(grid->model()->rowCount(), 2);
  // The centre of row 1's first cell; both clicks land there.
  const QPoint row2 = grid->visualRect(grid->model()->index(1, 0)).center();
  QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, row2);  // the first click of the two
  QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, row2);
  EXPECT_EQ(window->result(), QDialog::Accepted);
  EXPECT_EQ(window->CurrentVisit(), window->FoundVisits().Items(1));
}

// As the re-check window uses it: modal, a condition clicked, Enter confirms row 1.
TEST_F(FrmQueryPersonRecTest, ModalSearchConfirmedWithEnter) {
  TfrmQueryPersonRec window(nullptr);
  window.SetBaseFilter(TReCheckSession::kBaseFilter);
  // The actions are given to WhenModal before exec(), which returns the result they leave; Return
  // in the grid confirms row 0, which the search selected itself.
  test::WhenModal<TfrmQueryPersonRec>([](TfrmQueryPersonRec* search) {
    ClickCondition(*search, "江城机械");
    QTest::keyClick(search->findChild<QTableView*>("tsgrdPerson"), Qt::Key_Return);
  });
  ASSERT_EQ(window.exec(), QDialog::Accepted);
  ASSERT_NE(window.CurrentVisit(), nullptr);
  EXPECT_EQ(window.CurrentVisit()->NameOfUnits, "江城机械制造有限公司");
  EXPECT_EQ(window.CurrentVisit(), window.FoundVisits().Items(0));
}

}  // namespace
}  // namespace korva
