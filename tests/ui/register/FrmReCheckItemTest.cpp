// The registration dialog on real proposals of the demo database: its list, why
// each item is there, and the item picker opened from it and closed either way.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <memory>

#include "catalogue/Item.h"
#include "recheck/FullCheckResult.h"
#include "support/DemoProposal.h"
#include "support/ModalDriver.h"
#include "support/QueryWindowDriver.h"
#include "support/UiFixture.h"
#include "ui/picker/FrmSelItem.h"
#include "ui/register/FrmReCheckItem.h"
#include "ui/search/FrmQueryContract.h"

namespace korva {
namespace {

class FrmReCheckItemTest : public test::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    session_ = std::make_unique<TReCheckSession>();
  }
  void TearDown() override {
    dialog_.reset();
    session_.reset();
    UiTest::TearDown();
  }

  TfrmReCheckItem& Open() {
    dialog_ = std::make_unique<TfrmReCheckItem>(nullptr);
    dialog_->SetSelection(&Proposal());
    dialog_->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(dialog_.get()));
    return *dialog_;
  }
  QListView* List() { return dialog_->findChild<QListView*>("lstReCheckItem"); }
  std::vector<std::string> Lines() {
    std::vector<std::string> lines;
    for (int row = 0; row < List()->model()->rowCount(); ++row)
      lines.push_back(List()->model()->index(row, 0).data().toString().toStdString());
    return lines;
  }
  std::string Reason() { return dialog_->findChild<QLabel*>("lblReason")->text().toStdString(); }
  static std::vector<std::string> Names(const TItem& selection) {
    std::vector<std::string> names;
    for (const TBaseItem* member : selection.Members()) names.push_back(member->ItemName);
    return names;
  }
  TItem& Proposal() { return session_->Engine().ProposedItems(); }

  std::unique_ptr<TReCheckSession> session_;
  std::unique_ptr<TfrmReCheckItem> dialog_;
};

TEST_F(FrmReCheckItemTest, OneLinePerTopLevelItemWithWhyItIsProposed) {
  ASSERT_FALSE(test::ProposeFor(*session_, [](TItem& p) { return p.MemberCount() >= 2; }).empty());
  Open();
  EXPECT_EQ(dialog_->windowTitle(), "复检登记");
  EXPECT_EQ(Lines(), Names(Proposal()));
  EXPECT_TRUE(dialog_->findChild<QAbstractButton*>("btnOk")->hasFocus());
  EXPECT_FALSE(dialog_->findChild<QLabel*>("lblBarID")->isVisible());
  EXPECT_EQ(dialog_->GetContractCode(), "");

  // The status line follows the selected line; the tooltip holds the details.
  for (int row : {1, 0}) {
    QTest::mouseClick(List()->viewport(), Qt::LeftButton, {},
                      List()->visualRect(List()->model()->index(row, 0)).center());
    const TProposalReason* reason = Proposal().ReasonFor(Proposal().GetMember(row)->ItemCode);
    ASSERT_NE(reason, nullptr);
    EXPECT_EQ(Reason(), reason->Summary());
    const std::string tip =
        List()->model()->index(row, 0).data(Qt::ToolTipRole).toString().toStdString();
    EXPECT_NE(tip.find(reason->Details()), std::string::npos) << tip;
    EXPECT_NE(tip.find("复查结果："), std::string::npos) << tip;
  }
}

TEST_F(FrmReCheckItemTest, ACheckSetIsOneLineAndAnEmptyProposalNone) {
  session_->Load(test::WaitingExaminees(*session_).at(0));
  session_->Propose();
  struct Case {
    std::string codes;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {Query("select ItemCode from TJItem where ItemName = '肝功能简查套餐'") + ";",
       {"肝功能简查套餐"}},
      {"", {}},
  };
  for (const Case& c : cases) {
    RebuildSelection(Proposal(), c.codes);
    Open();
    EXPECT_EQ(Lines(), c.lines) << c.codes;
    EXPECT_EQ(Reason(), "");
  }
}

// The picker edits the selection as it goes; whether it closes with OK or with
// Cancel, the list then shows what the registration will use.
TEST_F(FrmReCheckItemTest, AfterThePickerTheListShowsTheSelectionAsItIs) {
  for (const char* closeWith : {"btnOK", "btnClose"}) {
    SCOPED_TRACE(closeWith);
    ASSERT_FALSE(
        test::ProposeFor(*session_, [](TItem& p) { return p.MemberCount() >= 1; }).empty());
    Open();
    const std::vector<std::string> before = Lines();
    std::string added;
    test::WhenModal<TfrmSelItem>([&](TfrmSelItem* picker) {
      auto* list = picker->findChild<QListView*>("chkCombItems");
      // The first entry not ticked whose name is nowhere in the selection.
      for (int row = 0; row < list->model()->rowCount() && added.empty(); ++row) {
        const QModelIndex index = list->model()->index(row, 0);
        const std::string name = index.data().toString().toStdString();
        if (index.data(Qt::CheckStateRole).toInt() == Qt::Checked) continue;
        std::vector<TBaseItem*> tree;
        Proposal().CollectByType(tree, 1);
        bool chosen = false;
        for (const TBaseItem* item : tree) chosen = chosen || item->ItemName == name;
        if (chosen) continue;
        added = name;
        list->scrollTo(index);
        QStyleOptionViewItem option;
        option.initFrom(list);
        option.rect = list->visualRect(index);
        option.features =
            QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDisplay;
        const QRect box =
            list->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, list);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, box.center());
      }
      QTest::mouseClick(picker->findChild<QAbstractButton*>(closeWith), Qt::LeftButton);
    });
    QTest::mouseClick(dialog_->findChild<QAbstractButton*>("btnSelectItem"), Qt::LeftButton);
    ASSERT_FALSE(added.empty());
    std::vector<std::string> expected = before;
    expected.push_back(added);
    EXPECT_EQ(Lines(), expected);
    EXPECT_EQ(Names(Proposal()), expected);
    const int last = static_cast<int>(expected.size()) - 1;
    QTest::mouseClick(List()->viewport(), Qt::LeftButton, {},
                      List()->visualRect(List()->model()->index(last, 0)).center());
    EXPECT_EQ(Reason(), "用户添加的项目");

    // What the list shows is what is registered.
    TCollectedNotices notices;
    const std::string bar = session_->Register(dialog_->GetContractCode(), notices);
    EXPECT_EQ(Query("select SelItemCodes from TJPersonRecs where BarID = '" + bar + "'"),
              Proposal().MemberCodes());
    EXPECT_EQ(
        Count("TJCheckResults", "BarID = '" + bar + "' and ItemCode = '" +
                                    Proposal().Members().back()->ItemCode + "' and IsAddItem = 2"),
        1);
  }
}

}  // namespace
}  // namespace korva

namespace korva {
namespace {

// The contract box is set only through the contract search: OK with a contract
// chosen sets its code, a second replaces the first, cancelling or confirming
// without a choice keeps what is there.
TEST_F(FrmReCheckItemTest, TheContractComesFromTheSearch) {
  session_->Load(test::WaitingExaminees(*session_).at(0));
  session_->Propose();
  Open();
  auto* box = dialog_->findChild<QLineEdit*>("btnedtContractCode");
  EXPECT_TRUE(box->isReadOnly());
  struct Step {
    const char* what;
    int row;             // the grid row clicked, -1 for none
    const char* button;  // RzButton1 "确定" or RzButton2 "取消"
    int expectedRow;     // the contract whose code the box then shows, -1 for empty
  };
  const Step steps[] = {
      {"cancelled before any choice", 0, "RzButton2", -1},
      {"a contract chosen", 1, "RzButton1", 1},
      {"cancelled after a row was clicked", 0, "RzButton2", 1},
      {"confirmed without a row", -1, "RzButton1", 1},
      {"a second contract replaces the first", 2, "RzButton1", 2},
  };
  std::vector<std::string> shown;
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    test::WhenModal<TfrmQueryContract>([&](TfrmQueryContract* search) {
      test::ClickCondition(*search, "全部协议");
      auto* grid = search->findChild<QTableView*>("tsgrdContract");
      shown.clear();
      for (int r = 0; r < grid->model()->rowCount(); ++r)
        shown.push_back(grid->model()->index(r, 0).data().toString().toStdString());
      if (s.row >= 0)
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                          grid->visualRect(grid->model()->index(s.row, 1)).center());
      test::ClickButton(*search, s.button);
    });
    QTest::mouseClick(dialog_->findChild<QAbstractButton*>("btnedtContractCodeButton"),
                      Qt::LeftButton);
    ASSERT_GE(shown.size(), 3u);
    const std::string expected = s.expectedRow < 0 ? "" : shown[static_cast<size_t>(s.expectedRow)];
    EXPECT_EQ(box->text().toStdString(), expected);
    EXPECT_EQ(dialog_->GetContractCode(), expected);
  }
}

}  // namespace
}  // namespace korva

namespace korva {
namespace {

// A catalogue that cannot be read opens no picker: the user is told, and the
// dialog goes on with the selection as it was.
TEST_F(FrmReCheckItemTest, APickerThatCannotReadTheCatalogueIsToldAndChangesNothing) {
  ASSERT_FALSE(test::ProposeFor(*session_, [](TItem& p) { return p.MemberCount() >= 1; }).empty());
  Open();
  const std::vector<std::string> before = Lines();
  test::MakeSqliteFile(path_, "alter table TJItem rename to TJItemGone");
  // Should a picker open all the same, it is closed at once (and the test fails).
  auto opened = std::make_shared<bool>(false);
  QTimer::singleShot(0, dialog_.get(), [opened] {
    if (auto* picker = qobject_cast<TfrmSelItem*>(QApplication::activeModalWidget())) {
      *opened = true;
      picker->reject();
    }
  });
  QTest::mouseClick(dialog_->findChild<QAbstractButton*>("btnSelectItem"), Qt::LeftButton);
  EXPECT_FALSE(*opened);
  ASSERT_EQ(boxes_.shown.size(), 1u);
  EXPECT_EQ(boxes_.shown[0].kind, "warning");
  EXPECT_NE(boxes_.Last().find("TJItem"), std::string::npos) << boxes_.Last();
  EXPECT_EQ(Lines(), before);
  EXPECT_EQ(Names(Proposal()), before);
}

}  // namespace
}  // namespace korva
