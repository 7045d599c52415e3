// The rule setup window driven as a user would: clicks on the tree, the tick list
// and the buttons, the rule item dialog answered through WhenModal, the message
// boxes recorded. Rules (replacing the demo's):
//   ID 1  000003; (体重)      PRI 5  items 000145; 000010 (combined); 000999 (unknown)
//   ID 2  000004; (体重指数)  PRI 1
//   ID 3  000003; (体重)      PRI 7  a second rule of the same item
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QComboBox>
#include <QCompleter>
#include <QIcon>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

#include "RulesUi.h"
#include "support/ModalDriver.h"
#include "ui/rules/FrmAddItem.h"

namespace korva {
namespace {

using Texts = std::vector<std::string>;

class FrmReItemSetTest : public test::RulesUiTest {
 protected:
  void SetUp() override {
    RulesUiTest::SetUp();
    Exec("delete from TJReCheckItemRecords");
    AddRule(1, "000003;", 5, "000145;000010;000999;", "体检流程");
    AddRule(2, "000004;", 1);
    AddRule(3, "000003;", 7, "000146;");
  }

  // Arranges what the user does in the next rule item dialog: the name typed (unless
  // empty), the priority field's text replaced by typing `pri`, then "确定".
  void AnswerDialog(const std::string& name, const std::string& pri) {
    test::WhenModal<TfrmAddItem>([name, pri](TfrmAddItem* dialog) {
      auto* combo = dialog->findChild<QComboBox*>("cmbItemName");
      auto* num = dialog->findChild<QLineEdit*>("edtNum");
      if (!name.empty()) {
        combo->lineEdit()->clear();
        test::TypeText(combo->lineEdit(), QString::fromStdString(name));
        // the completions offered while typing go away as the user moves on
        combo->completer()->popup()->hide();
      }
      num->selectAll();
      QTest::keyClick(num, Qt::Key_Backspace);
      QTest::keyClicks(num, QString::fromStdString(pri));
      QTest::mouseClick(dialog->findChild<QPushButton*>("btnOk"), Qt::LeftButton);
      if (dialog->isVisible()) dialog->reject();  // refused: leave it as a user would
    });
  }

  std::string Field(const char* name) {
    return window_->findChild<QLineEdit*>(name)->text().toStdString();
  }
};

TEST_F(FrmReItemSetTest, TreeListsTheRulesInAscendingPriorityUnderTheRoot) {
  Open();
  EXPECT_EQ(window_->windowTitle().toStdString(), "复检项目设置");
  EXPECT_EQ(Root().data().toString().toStdString(), "复检项目");
  EXPECT_TRUE(tree_->isExpanded(Root()));
  EXPECT_EQ(NodeTexts(), (Texts{Name("000004"), Name("000003"), Name("000003")}));
  EXPECT_TRUE(boxes_.shown.empty()) << boxes_.Last();

  // 16 x 16 images: the root, a rule, and a rule while selected
  const QIcon root = qvariant_cast<QIcon>(Root().data(Qt::DecorationRole));
  const QIcon rule = qvariant_cast<QIcon>(Node(0).data(Qt::DecorationRole));
  ASSERT_FALSE(root.isNull());
  ASSERT_FALSE(rule.isNull());
  EXPECT_EQ(root.pixmap(16, 16).size(), QSize(16, 16));
  EXPECT_NE(rule.pixmap(16, 16, QIcon::Normal).toImage(),
            rule.pixmap(16, 16, QIcon::Selected).toImage());
  EXPECT_NE(root.pixmap(16, 16).toImage(), rule.pixmap(16, 16).toImage());

  // the tick list: the single items with an examination step, none ticked
  EXPECT_EQ(list_->model()->rowCount(), Count("TJItem", "ItemType = 0 and IsHaveExamProcess = 1"));
  EXPECT_EQ(Entry(Name("000010")), -1) << "a combined item is no entry";
  EXPECT_TRUE(Ticked().empty());

  Click("BtnClose");
  EXPECT_FALSE(window_->isVisible());
  EXPECT_EQ(window_->result(), QDialog::Rejected);
}

TEST_F(FrmReItemSetTest, SelectingARuleShowsItsPriorityProcessAndTicks) {
  Open();
  ClickNode(Node(1));
  EXPECT_EQ(Field("edtPri"), "5");
  EXPECT_EQ(Field("edtProcess"), "体检流程");
  EXPECT_EQ(Ticked(), (Texts{Name("000145")}));  // 000010 and 000999 are not offered

  // the second rule of the same item is its own node
  ClickNode(Node(2));
  EXPECT_EQ(Field("edtPri"), "7");
  EXPECT_EQ(Field("edtProcess"), "");
  EXPECT_EQ(Ticked(), (Texts{Name("000146")}));

  // the root changes nothing shown
  ClickNode(Root());
  EXPECT_EQ(Field("edtPri"), "7");
  EXPECT_EQ(Ticked(), (Texts{Name("000146")}));
}

TEST_F(FrmReItemSetTest, WithTheRootSelectedDeleteEditAndSaveDoNothing) {
  Open();
  ClickNode(Node(1));
  ClickTick(Entry(Name("000146")));
  ASSERT_EQ(Ticked().size(), 2u);
  ClickNode(Root());
  // Should "修改" open its dialog after all, the exec() is ended here rather than
  // waited on; the guard goes with the test.
  bool dialogOpened = false;
  QTimer guard;
  QObject::connect(&guard, &QTimer::timeout, [&dialogOpened] {
    if (auto* dialog = qobject_cast<TfrmAddItem*>(QApplication::activeModalWidget())) {
      dialogOpened = true;
      dialog->reject();
    }
  });
  guard.start(5);
  Click("BtnEdit");
  Click("BtnDel");
  Click("BitBtn1");
  EXPECT_FALSE(dialogOpened);
  EXPECT_TRUE(boxes_.shown.empty()) << boxes_.Last();
  EXPECT_EQ(Count("TJReCheckItemRecords"), 3);
  EXPECT_EQ(RuleColumn(1, "CheckItemNames"), "000145;000010;000999;");
  EXPECT_EQ(RuleColumn(1, "PRI"), "5");
}

TEST_F(FrmReItemSetTest, DeleteAsksAndRemovesOnlyTheSelectedRuleOfTwoForOneItem) {
  Open();
  ClickNode(Node(2));  // 体重, PRI 7, ID 3
  boxes_.answers = {false};
  Click("BtnDel");
  ASSERT_EQ(boxes_.shown.size(), 1u);
  EXPECT_EQ(boxes_.shown[0].kind, "question");
  EXPECT_EQ(boxes_.shown[0].text, "确定要删除这条记录吗?");
  EXPECT_EQ(Count("TJReCheckItemRecords"), 3);

  boxes_.answers = {true};
  Click("BtnDel");
  EXPECT_EQ(Count("TJReCheckItemRecords", "ID = 3"), 0);
  EXPECT_EQ(Count("TJReCheckItemRecords"), 2);
  EXPECT_EQ(NodeTexts(), (Texts{Name("000004"), Name("000003")}));

  // the remaining rule of the item is still reached
  ClickNode(Node(1));
  EXPECT_EQ(Field("edtPri"), "5");
  Click("BtnDel");
  EXPECT_EQ(Count("TJReCheckItemRecords", "ID = 1"), 0);
  EXPECT_EQ(NodeTexts(), (Texts{Name("000004")}));
}

TEST_F(FrmReItemSetTest, SaveStoresExactlyTheTickedEntries) {
  Open();
  ClickNode(Node(1));
  ClickTick(Entry(Name("000146")));
  EXPECT_EQ(Ticked(), (Texts{Name("000145"), Name("000146")}));
  Click("BitBtn1");
  EXPECT_EQ(boxes_.Texts(), (Texts{"保存成功!"}));
  EXPECT_EQ(boxes_.shown[0].kind, "warning");
  // in list order; the codes the list does not offer are dropped
  const bool before = Entry(Name("000145")) < Entry(Name("000146"));
  EXPECT_EQ(RuleColumn(1, "CheckItemNames"), before ? "000145;000146;" : "000146;000145;");
  EXPECT_EQ(RuleColumn(1, "ProcessName"), "体检流程");
  EXPECT_EQ(RuleColumn(3, "CheckItemNames"), "000146;") << "the other rule of the item";

  // the saved ticks show again when the node is selected later
  ClickNode(Node(2));
  ClickNode(Node(1));
  EXPECT_EQ(Ticked().size(), 2u);

  // nothing ticked: an empty list is stored
  ClickTick(Entry(Name("000145")));
  ClickTick(Entry(Name("000146")));
  EXPECT_TRUE(Ticked().empty());
  Click("BitBtn1");
  EXPECT_EQ(RuleColumn(1, "CheckItemNames"), "");
}

// An item whose code is part of a longer code: neither ticked nor stored for it.
TEST_F(FrmReItemSetTest, TicksAreWholeCodesNotPartsOfLongerOnes) {
  Exec(
      "insert into TJItem (ItemID, ItemCode, ItemName, ItemType, IsHaveExamProcess) "
      "values (90001, '00014', '短编码项目', 0, 1)");
  Exec("update TJReCheckItemRecords set CheckItemNames = '000145;' where ID = 2");
  Open();
  ASSERT_GE(Entry("短编码项目"), 0);
  ClickNode(Node(0));
  EXPECT_EQ(Ticked(), (Texts{Name("000145")}));
  Click("BitBtn1");
  EXPECT_EQ(RuleColumn(2, "CheckItemNames"), "000145;");
}

TEST_F(FrmReItemSetTest, AddRefusesADuplicateAndANameThatIsNoItem) {
  Open();
  AnswerDialog(Name("000004"), "3");
  Click("BtnAdd");
  EXPECT_EQ(boxes_.Texts(), (Texts{"已有此项目对应记录，不能重复添加！"}));
  EXPECT_EQ(Count("TJReCheckItemRecords"), 3);

  AnswerDialog("没有这个项目", "3");
  Click("BtnAdd");
  ASSERT_EQ(boxes_.shown.size(), 2u);
  EXPECT_EQ(boxes_.shown[1].kind, "warning");
  EXPECT_NE(boxes_.shown[1].text.find("没有这个项目"), std::string::npos) << boxes_.Last();
  EXPECT_EQ(Count("TJReCheckItemRecords"), 3);
  EXPECT_EQ(NodeTexts().size(), 3u);

  // cancelled: nothing
  test::WhenModal<TfrmAddItem>([](TfrmAddItem* dialog) {
    QTest::mouseClick(dialog->findChild<QPushButton*>("btnCancel"), Qt::LeftButton);
  });
  Click("BtnAdd");
  EXPECT_EQ(Count("TJReCheckItemRecords"), 3);
  EXPECT_EQ(boxes_.shown.size(), 2u);
}

TEST_F(FrmReItemSetTest, AddStoresANewRuleAndShowsItInPriorityOrder) {
  Open();
  const std::string name = Name("000100");
  AnswerDialog(name, "");  // empty priority: 0
  Click("BtnAdd");
  EXPECT_TRUE(boxes_.shown.empty()) << boxes_.Last();
  const std::string where = "reCheckItemcodes = '000100;'";
  ASSERT_EQ(Count("TJReCheckItemRecords", where), 1);
  EXPECT_EQ(Query("select PRI from TJReCheckItemRecords where " + where), "0");
  EXPECT_EQ(Query("select CheckItemNames from TJReCheckItemRecords where " + where), "");
  EXPECT_EQ(Query("select ProcessName from TJReCheckItemRecords where " + where), "");
  EXPECT_EQ(NodeTexts(), (Texts{name, Name("000004"), Name("000003"), Name("000003")}));
  EXPECT_EQ(tree_->currentIndex(), Node(0)) << "the new rule is selected";
  EXPECT_EQ(Field("edtPri"), "0");
}

TEST_F(FrmReItemSetTest, EditShowsTheRuleInTheDialogAndChangesThatRuleOnly) {
  Open();
  ClickNode(Node(1));  // 体重, PRI 5, ID 1
  bool nameLocked = false;
  std::string shownPri, shownName;
  test::WhenModal<TfrmAddItem>([&](TfrmAddItem* dialog) {
    auto* combo = dialog->findChild<QComboBox*>("cmbItemName");
    auto* num = dialog->findChild<QLineEdit*>("edtNum");
    nameLocked = !combo->isEnabled();
    shownName = combo->currentText().toStdString();
    shownPri = num->text().toStdString();
    num->selectAll();
    QTest::keyClicks(num, "9");
    QTest::mouseClick(dialog->findChild<QPushButton*>("btnOk"), Qt::LeftButton);
  });
  Click("BtnEdit");
  EXPECT_TRUE(nameLocked);
  EXPECT_EQ(shownName, Name("000003"));
  EXPECT_EQ(shownPri, "5");
  EXPECT_TRUE(boxes_.shown.empty()) << boxes_.Last();
  EXPECT_EQ(RuleColumn(1, "PRI"), "9");
  EXPECT_EQ(RuleColumn(1, "ProcessName"), "体检流程") << "the hidden process name passes through";
  EXPECT_EQ(RuleColumn(1, "CheckItemNames"), "000145;000010;000999;");
  EXPECT_EQ(RuleColumn(3, "PRI"), "7");
  // 体重指数 1, 体重 7, 体重 9: the changed rule is selected again
  EXPECT_EQ(tree_->currentIndex(), Node(2));
  EXPECT_EQ(Field("edtPri"), "9");
}

TEST_F(FrmReItemSetTest, RuleOfAnUnknownItemIsShownByItsCodeWarnedOnceAndDeletable) {
  AddRule(4, "ZZ404;000003;", 2);
  Open();
  QApplication::processEvents();  // the warning comes once the window is up
  EXPECT_EQ(NodeTexts(), (Texts{Name("000004"), "ZZ404", Name("000003"), Name("000003")}));
  ASSERT_EQ(boxes_.shown.size(), 1u);
  EXPECT_EQ(boxes_.shown[0].kind, "warning");
  EXPECT_NE(boxes_.shown[0].text.find("[ZZ404]"), std::string::npos) << boxes_.Last();
  EXPECT_TRUE(Node(1).data(Qt::ForegroundRole).isValid()) << "marked apart from the others";
  EXPECT_NE(Node(1).data(Qt::ToolTipRole).toString().toStdString().find("ZZ404"),
            std::string::npos);

  ClickNode(Node(1));
  EXPECT_EQ(Field("edtPri"), "2");
  boxes_.answers = {true};
  Click("BtnDel");
  EXPECT_EQ(Count("TJReCheckItemRecords", "ID = 4"), 0);
  EXPECT_EQ(NodeTexts(), (Texts{Name("000004"), Name("000003"), Name("000003")}));
  QApplication::processEvents();
  EXPECT_EQ(boxes_.Texts().size(), 2u) << "the question only; no second warning";
}

}  // namespace
}  // namespace korva
