// The item picker driven as a user would: ticks by mouse on the demo database's
// catalogue, on real proposals of the re-check engine.
#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QLineEdit>
#include <QListView>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <memory>

#include "catalogue/Item.h"
#include "catalogue/ItemSelection.h"
#include "recheck/FullCheckResult.h"
#include "support/DemoProposal.h"
#include "support/TickClick.h"
#include "support/UiFixture.h"
#include "ui/picker/FrmSelItem.h"

namespace korva {
namespace {

// Each test gets a fresh session. TearDown destroys the picker before the session because `Open`
// hands the picker the address of the session's proposal.
class FrmSelItemTest : public test::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    session_ = std::make_unique<TReCheckSession>();
  }
  void TearDown() override {
    picker_.reset();
    session_.reset();
    UiTest::TearDown();
  }

  // Opens a picker on the session's proposal, shown as the user sees it.
  TfrmSelItem& Open() {
    // Assigning a new picker destroys any earlier one, so `Open` can be called again, as the
    // two-registration test does.
    picker_ = std::make_unique<TfrmSelItem>(nullptr);
    // The picker edits this proposal in place. The tests read `Proposal()` after each click and
    // see the change, with no OK needed.
    picker_->InitPicker(&session_->Engine().ProposedItems());
    picker_->show();
    // An EXPECT rather than an ASSERT, since gtest's ASSERT macros only work in functions
    // returning void and this one returns a reference.
    EXPECT_TRUE(QTest::qWaitForWindowExposed(picker_.get()));
    return *picker_;
  }
  QListView* List(const char* name) { return picker_->findChild<QListView*>(name); }
  QAbstractItemModel* Grid() { return picker_->findChild<QTableView*>("tsgSelItems")->model(); }
  QString ItemCount() { return picker_->findChild<QLineEdit*>("edtItemCount")->text(); }

  // The row of the entry named `name`; -1 when the list has none.
  static int Row(QListView* list, const std::string& name) {
    // `MatchFixedString` with a hit limit of 1 gives a whole-string, case-insensitive match and
    // stops at the first one. Of two entries with the same name, only the upper row is ever found.
    const QModelIndexList hits =
        list->model()->match(list->model()->index(0, 0), Qt::DisplayRole,
                             QString::fromStdString(name), 1, Qt::MatchFixedString);
    return hits.isEmpty() ? -1 : hits[0].row();
  }
  // Only `Qt::Checked` counts as ticked; a partly checked entry reads as false.
  static bool Ticked(QListView* list, int row) {
    return list->model()->index(row, 0).data(Qt::CheckStateRole).toInt() == Qt::Checked;
  }
  // Shows the list's tab and clicks the tick box of an entry.
  void ClickTick(QListView* list, int row) {
    // A failed ASSERT here only returns from this helper. The calling test goes on, already marked
    // failed.
    ASSERT_GE(row, 0);
    auto* tabs = picker_->findChild<QTabWidget*>("pagSelItem");
    // The list's parent widget is taken to be its tab page. It is brought to the front so the list
    // is visible and its tick box has a place to click.
    tabs->setCurrentIndex(tabs->indexOf(list->parentWidget()));
    test::ClickCheckBox(list, list->model()->index(row, 0));
  }
  std::vector<std::string> GridNames() {
    std::vector<std::string> names;
    for (int row = 0; row < Grid()->rowCount(); ++row)
      names.push_back(Grid()->index(row, 0).data().toString().toStdString());
    return names;
  }
  TItem& Proposal() { return session_->Engine().ProposedItems(); }

  std::unique_ptr<TReCheckSession> session_;
  std::unique_ptr<TfrmSelItem> picker_;
};

TEST_F(FrmSelItemTest, OpensOnTheCombinedItemsWithTheProposalTicked) {
  // `ProposeFor` must find an examinee whose proposal satisfies the predicate, here one holding an
  // item of type 1. An empty result means none was found.
  ASSERT_FALSE(test::ProposeFor(*session_, [](TItem& p) { return test::HoldsType(p, 1); }).empty());
  Open();
  auto* tabs = picker_->findChild<QTabWidget*>("pagSelItem");
  EXPECT_EQ(tabs->tabText(tabs->currentIndex()), "组合项目");
  EXPECT_EQ(tabs->currentWidget()->objectName(), "tabSelComb");
  EXPECT_EQ(ItemCount(), QString::number(Proposal().MemberCount()));

  QListView* combined = List("chkCombItems");
  int ticked = 0;
  for (int row = 0; row < combined->model()->rowCount(); ++row) ticked += Ticked(combined, row);
  // Counting ticks against `MemberCount` works only if every member is a combined item, since
  // other kinds are ticked in other lists.
  EXPECT_EQ(ticked, Proposal().MemberCount()) << "the proposal here is combined items only";
  std::vector<std::string> expected;
  for (const TBaseItem* member : Proposal().Members()) {
    EXPECT_TRUE(Ticked(combined, Row(combined, member->ItemName))) << member->ItemName;
    expected.push_back(member->ItemName);
  }
  // The grid lists the members in the proposal's own order, one row each.
  EXPECT_EQ(GridNames(), expected);
  const QAbstractItemModel* grid = Grid();
  EXPECT_EQ(grid->headerData(0, Qt::Horizontal).toString(), "项目名称");
  EXPECT_EQ(grid->headerData(1, Qt::Horizontal).toString(), "项目编号");
  auto* view = picker_->findChild<QTableView*>("tsgSelItems");
  EXPECT_EQ(view->columnWidth(0), 87);
  EXPECT_EQ(view->columnWidth(1), 77);
  EXPECT_TRUE(view->isColumnHidden(2));
  // Column 1 holds the item code of the member in the same row.
  EXPECT_EQ(grid->index(0, 1).data().toString().toStdString(), Proposal().GetMember(0)->ItemCode);
}

TEST_F(FrmSelItemTest, AProposedItemTicksItselfAgainAndAUserTickedOneGoes) {
  ASSERT_FALSE(test::ProposeFor(*session_, [](TItem& p) { return test::HoldsType(p, 1); }).empty());
  Open();
  QListView* combined = List("chkCombItems");
  const std::string proposed = Proposal().GetMember(0)->ItemName;
  const int count = Proposal().MemberCount();

  // Clicking a proposed item's tick leaves it ticked and the proposal unchanged, so a proposed
  // item cannot be removed here.
  ClickTick(combined, Row(combined, proposed));
  EXPECT_TRUE(Ticked(combined, Row(combined, proposed)));
  EXPECT_EQ(Proposal().MemberCount(), count);

  // A combined item nobody proposed, whose code is nowhere in the selection.
  int row = 0;
  // Looks for the first unticked entry whose name is not in the grid, so ticking it must add
  // exactly one member.
  for (; row < combined->model()->rowCount(); ++row) {
    if (Ticked(combined, row)) continue;
    bool inTree = false;
    for (const std::string& name : GridNames())
      inTree = inTree || name == combined->model()->index(row, 0).data().toString().toStdString();
    if (!inTree) break;
  }
  const std::string added = combined->model()->index(row, 0).data().toString().toStdString();
  ClickTick(combined, row);
  EXPECT_TRUE(Ticked(combined, row));
  EXPECT_EQ(Proposal().MemberCount(), count + 1);
  EXPECT_EQ(Proposal().Members().back()->ItemName, added);
  // `IsAddItem` 2 is what marks a member as added by the user.
  EXPECT_EQ(Proposal().Members().back()->IsAddItem, 2);
  EXPECT_EQ(ItemCount(), QString::number(count + 1));
  EXPECT_EQ(GridNames().back(), added) << "a row for it";

  // A second click on the user's own item unticks it and removes its member, its grid row and one
  // from the count.
  ClickTick(combined, row);
  EXPECT_FALSE(Ticked(combined, row));
  EXPECT_EQ(Proposal().MemberCount(), count);
  EXPECT_EQ(ItemCount(), QString::number(count));
  EXPECT_NE(GridNames().back(), added);
}

TEST_F(FrmSelItemTest, ASingleItemOfAChosenCheckSetAddsNothingAndStaysTicked) {
  ASSERT_FALSE(test::WaitingExaminees(*session_).empty());
  session_->Load(test::WaitingExaminees(*session_)[0]);
  session_->Propose();
  // `RebuildSelection` takes item codes each ending in ';'. Here it replaces the proposal with the
  // single check set.
  RebuildSelection(Proposal(),
                   Query("select ItemCode from TJItem where ItemName = '噪声作业在岗套餐'") + ";");
  Open();
  EXPECT_TRUE(Ticked(List("chkCheckSets"), Row(List("chkCheckSets"), "噪声作业在岗套餐")));
  const std::vector<std::string> grid = GridNames();
  // The check set is one member, yet the grid shows its four combined items.
  EXPECT_EQ(grid.size(), 4u) << "the set's combined items";

  QListView* singles = List("chkItems");
  // Ticking a single item that the chosen set already contains adds no member, so the count stays
  // 1 and the grid stays as it was.
  const int row = Row(singles, "收缩压");  // in 血压, in the set
  ClickTick(singles, row);
  EXPECT_TRUE(Ticked(singles, row));
  EXPECT_EQ(Proposal().MemberCount(), 1);
  EXPECT_EQ(ItemCount(), "1");
  EXPECT_EQ(GridNames(), grid);
}

TEST_F(FrmSelItemTest, ThreeSingleItemsGiveAnEmptyGridAndTheCountThree) {
  session_->Load(test::WaitingExaminees(*session_).at(0));
  session_->Propose();
  // `group_concat` joins the three codes with ';', and the appended ';' gives the same terminated
  // form as a single code plus ';'.
  const std::string codes = Query(
      "select group_concat(ItemCode, ';') || ';' from (select ItemCode from TJItem "
      "where ItemName in ('收缩压', '空腹血糖', '骨密度'))");
  RebuildSelection(Proposal(), codes);
  Open();
  // Single items alone give no grid rows, yet each still counts in the item count.
  EXPECT_EQ(Grid()->rowCount(), 0);
  EXPECT_EQ(ItemCount(), "3");
  for (const char* name : {"收缩压", "空腹血糖", "骨密度"})
    EXPECT_TRUE(Ticked(List("chkItems"), Row(List("chkItems"), name))) << name;
}

// Two registrations in one window's life: what the first examinee's picker added
// is, for the second, an item the system proposed like any other.
TEST_F(FrmSelItemTest, TwoRegistrationsOneAfterTheOther) {
  // B is proposed a combined item X; A is someone whose proposal lacks it.
  std::string xName, xCode, a;
  // Records the name and code of B's first type-1 member as X.
  const std::string b = test::ProposeFor(*session_, [&](TItem& p) {
    for (const TBaseItem* m : p.Members())
      if (m->ItemType == 1) {
        xName = m->ItemName;
        xCode = m->ItemCode;
        return true;
      }
    return false;
  });
  ASSERT_FALSE(b.empty());
  // The search is run again, this time for an examinee whose proposal tree has no item with X's
  // code. The picker then opens on that proposal, A's.
  a = test::ProposeFor(*session_, [&](TItem& p) {
    TBaseItem* found = nullptr;
    return !FindInTree(p, xCode, found);
  });
  ASSERT_FALSE(a.empty());

  TCollectedNotices notices;
  {
    Open();
    ClickTick(List("chkCombItems"), Row(List("chkCombItems"), xName));
    ASSERT_EQ(Proposal().Members().back()->ItemCode, xCode);
    // The picker is closed with OK before registering, and the registration is made with no
    // contract code.
    QTest::mouseClick(picker_->findChild<QWidget*>("btnOK"), Qt::LeftButton);
    const std::string bar = session_->Register("", notices);
    EXPECT_EQ(Count("TJCheckResults",
                    "BarID = '" + bar + "' and IsAddItem = 2 and ItemCode = '" + xCode + "'"),
              1);
  }
  // B is loaded and proposed afresh. X is part of B's own proposal, so clicking it keeps it ticked
  // and does not mark it as added.
  session_->Load(b);
  session_->Propose();
  Open();
  QListView* combined = List("chkCombItems");
  ClickTick(combined, Row(combined, xName));
  EXPECT_TRUE(Ticked(combined, Row(combined, xName))) << "proposed: it ticks itself again";
  const std::string bar = session_->Register("", notices);
  EXPECT_GT(Count("TJCheckResults", "BarID = '" + bar + "'"), 0);
  // No row of B's registration is marked as added, so nothing picked for A carries over to B.
  EXPECT_EQ(Count("TJCheckResults", "BarID = '" + bar + "' and IsAddItem <> 0"), 0)
      << "nothing of the first examinee's choice stays";
}

}  // namespace
}  // namespace korva

namespace korva {
namespace {

// Entries are found by name: of two catalogue items with the same name, only the
// first entry is ticked.
TEST_F(FrmSelItemTest, OfTwoItemsWithOneNameOnlyTheFirstIsTicked) {
  std::string name;
  // The loop does not stop at the first match, so `name` ends as the last type-1 member's name.
  ASSERT_FALSE(test::ProposeFor(*session_, [&](TItem& p) {
                 for (const TBaseItem* m : p.Members())
                   if (m->ItemType == 1) name = m->ItemName;
                 return !name.empty();
               }).empty());
  // Writes a second catalogue item of type 1 with that same name into the database file, so the
  // combined list holds two entries named alike.
  test::MakeSqliteFile(path_,
                       "insert into TJItem (ItemID, ItemCode, ItemName, ItemType, "
                       "ItemsString, IsHaveExamProcess) values (9001, 'Z90001', '" +
                           name + "', 1, '', 1)");
  Open();
  QListView* combined = List("chkCombItems");
  std::vector<int> rows;
  for (int row = 0; row < combined->model()->rowCount(); ++row)
    if (combined->model()->index(row, 0).data().toString().toStdString() == name)
      rows.push_back(row);
  ASSERT_EQ(rows.size(), 2u);
  // Only the upper of the two entries is ticked, the one `Row`'s first match finds.
  EXPECT_TRUE(Ticked(combined, rows[0]));
  EXPECT_FALSE(Ticked(combined, rows[1]));
}

}  // namespace
}  // namespace korva
