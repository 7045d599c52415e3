// The rule item dialog on its own, driven as a user would: the names offered and
// completed while typing, the priority field's key filter, and what "确定" and
// "取消" leave in the values the caller reads.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QComboBox>
#include <QCompleter>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "RulesUi.h"
#include "ui/rules/FrmAddItem.h"

namespace korva {
namespace {

// Opens the dialog without exec(), so the test drives it while it is open and reads Mode,
// ItemName, ProcessName and Num afterwards.
class FrmAddItemTest : public test::RulesUiTest {
 protected:
  // The dialog as the rule setup window opens it (shown rather than exec()'d, so the
  // test goes on while it is open).
  void OpenDialog(const char* mode, const std::string& name = "", const std::string& process = "",
                  int num = 0) {
    dialog_ = std::make_unique<TfrmAddItem>(nullptr);
    dialog_->Mode = mode;
    dialog_->ItemName = name;
    dialog_->ProcessName = process;
    dialog_->Num = num;
    dialog_->show();
    // Lets the dialog apply its mode and values before the test looks up its widgets.
    QApplication::processEvents();
    combo_ = dialog_->findChild<QComboBox*>("cmbItemName");
    num_ = dialog_->findChild<QLineEdit*>("edtNum");
    ASSERT_NE(combo_, nullptr);
    ASSERT_NE(num_, nullptr);
  }
  void TearDown() override {
    dialog_.reset();
    RulesUiTest::TearDown();
  }
  void TypeName(const std::string& name) {
    combo_->lineEdit()->clear();
    test::TypeText(combo_->lineEdit(), QString::fromStdString(name));
    // Hides the completion popup so it does not catch the later clicks and keys.
    combo_->completer()->popup()->hide();
  }
  void SetPriority(const char* keys) {
    // Selecting all the text and pressing Backspace clears the field through the key filter, so
    // SetPriority("") leaves it empty.
    num_->selectAll();
    QTest::keyClick(num_, Qt::Key_Backspace);
    QTest::keyClicks(num_, keys);
  }
  void ClickOk() { QTest::mouseClick(dialog_->findChild<QPushButton*>("btnOk"), Qt::LeftButton); }
  // Both conditions are needed because a refused "确定" leaves the dialog open.
  bool Accepted() const { return !dialog_->isVisible() && dialog_->result() == QDialog::Accepted; }

  std::unique_ptr<TfrmAddItem> dialog_;
  QComboBox* combo_ = nullptr;
  QLineEdit* num_ = nullptr;
};

TEST_F(FrmAddItemTest, OffersEveryCatalogueItemNameAndCompletesAnyPartOfOne) {
  OpenDialog("Add");
  EXPECT_EQ(dialog_->windowTitle().toStdString(), "复检项目编辑");
  // single items, combined items and check sets alike
  EXPECT_EQ(combo_->count(), Count("TJItem"));
  for (const char* code : {"000003", "000010", "000171"})
    EXPECT_GE(combo_->findText(QString::fromStdString(Name(code))), 0) << code;
  EXPECT_EQ(combo_->currentText(), "");
  EXPECT_EQ(num_->text(), "0");
  EXPECT_FALSE(dialog_->findChild<QComboBox*>("cmbProcessName")->isVisibleTo(dialog_.get()));

  // typing part of a name offers the names containing it, letter case ignored
  QCompleter* completer = combo_->completer();
  test::TypeText(combo_->lineEdit(), QStringLiteral("胸片"));
  QStringList offered;
  // setCurrentRow returns false past the last completion, which ends the loop.
  for (int i = 0; completer->setCurrentRow(i); ++i) offered << completer->currentCompletion();
  EXPECT_TRUE(offered.contains(QString::fromStdString(Name("000145"))))
      << offered.join(',').toStdString();
  EXPECT_TRUE(offered.contains(QString::fromStdString(Name("000146"))));
  for (const QString& name : offered) EXPECT_TRUE(name.contains(QStringLiteral("胸片")));

  combo_->lineEdit()->clear();
  // Lower-case "dr" still completes to names starting "DR", since letter case is ignored.
  QTest::keyClicks(combo_->lineEdit(), "dr");
  EXPECT_GE(completer->completionCount(), 2);
  completer->setCurrentRow(0);
  EXPECT_TRUE(completer->currentCompletion().startsWith(QStringLiteral("DR")));
  completer->popup()->hide();
}

TEST_F(FrmAddItemTest, PriorityTakesDigitsBackspaceAndEnterOnly) {
  OpenDialog("Add");
  num_->setFocus();
  num_->end(false);
  // Only the digits get through, and they are appended to the initial "0", giving "0123".
  QTest::keyClicks(num_, "1a2B-3 .");
  EXPECT_EQ(num_->text(), "0123");
  QTest::keyClick(num_, Qt::Key_Backspace);
  EXPECT_EQ(num_->text(), "012");
  // Text committed through an input method is filtered as well.
  test::TypeText(num_, QStringLiteral("五"));  // not through an input method either
  EXPECT_EQ(num_->text(), "012");

  // Enter passes: the dialog's default button confirms
  TypeName(Name("000003"));
  num_->setFocus();
  QTest::keyClick(num_, Qt::Key_Return);
  EXPECT_TRUE(Accepted());
  // The field's "012" is read as 12.
  EXPECT_EQ(dialog_->Num, 12);
}

TEST_F(FrmAddItemTest, AddModeGivesTheNameAndPriorityAndAnEmptyProcess) {
  // In Add mode the passed process "ignored" is cleared and the preset 99 is replaced by the typed
  // value.
  OpenDialog("Add", "", "ignored", 99);
  TypeName(Name("000010"));
  SetPriority("42");
  ClickOk();
  ASSERT_TRUE(Accepted());
  EXPECT_EQ(dialog_->ItemName, Name("000010"));
  EXPECT_EQ(dialog_->Num, 42);
  EXPECT_EQ(dialog_->ProcessName, "");
  EXPECT_TRUE(boxes_.shown.empty());
}

TEST_F(FrmAddItemTest, EmptyPriorityGivesZero) {
  OpenDialog("Add", "", "", 7);
  TypeName(Name("000003"));
  // An empty field is read as 0 rather than refused.
  SetPriority("");
  EXPECT_EQ(num_->text(), "");
  ClickOk();
  ASSERT_TRUE(Accepted());
  EXPECT_EQ(dialog_->Num, 0);
}

TEST_F(FrmAddItemTest, EmptyNameIsRefusedAndTheDialogStaysOpen) {
  OpenDialog("Add");
  SetPriority("3");
  ClickOk();
  // A warning is shown and nothing is written back, so Num stays 0.
  EXPECT_EQ(boxes_.Texts(), (std::vector<std::string>{"请选择项目名称!"}));
  EXPECT_EQ(boxes_.shown[0].kind, "warning");
  EXPECT_TRUE(dialog_->isVisible());
  EXPECT_EQ(dialog_->Num, 0);
}

TEST_F(FrmAddItemTest, APriorityThatIsNoInt32IsRefusedAndTheDialogStaysOpen) {
  OpenDialog("Edit", Name("000003"), "p", 5);
  struct Case {
    const char* text;  // as pasted
  };
  // 4294967296 is 2^32 and 2147483648 is 2^31, both above the int32 range, and "12abc" has
  // letters; each is refused and Num keeps 5.
  for (const Case c : {Case{"4294967296"}, Case{"2147483648"}, Case{"12abc"}}) {
    boxes_.shown.clear();
    num_->setText(QString::fromLatin1(c.text));
    ClickOk();
    EXPECT_TRUE(dialog_->isVisible()) << c.text;
    EXPECT_EQ(boxes_.Texts(), (std::vector<std::string>{"'" + std::string(c.text) +
                                                        "' is not a valid integer value"}))
        << c.text;
    EXPECT_EQ(dialog_->Num, 5) << c.text;
  }
  // 2147483647, the int32 maximum, is accepted.
  num_->setText("2147483647");
  ClickOk();
  ASSERT_TRUE(Accepted());
  EXPECT_EQ(dialog_->Num, 2147483647);
}

TEST_F(FrmAddItemTest, EditModeShowsTheRuleAndKeepsItsItemAndProcess) {
  OpenDialog("Edit", Name("000003"), "体检流程", 5);
  // In Edit mode the name is fixed, while the process name passes through unchanged.
  EXPECT_FALSE(combo_->isEnabled());
  EXPECT_EQ(combo_->currentText().toStdString(), Name("000003"));
  EXPECT_EQ(num_->text(), "5");
  SetPriority("8");
  ClickOk();
  ASSERT_TRUE(Accepted());
  EXPECT_EQ(dialog_->ItemName, Name("000003"));
  EXPECT_EQ(dialog_->ProcessName, "体检流程");
  EXPECT_EQ(dialog_->Num, 8);
}

TEST_F(FrmAddItemTest, CancelLeavesTheValuesAlone) {
  OpenDialog("Edit", Name("000003"), "p", 5);
  SetPriority("8");
  // Cancel rejects the dialog and writes nothing back, so the typed "8" is lost.
  QTest::mouseClick(dialog_->findChild<QPushButton*>("btnCancel"), Qt::LeftButton);
  EXPECT_FALSE(dialog_->isVisible());
  EXPECT_EQ(dialog_->result(), QDialog::Rejected);
  EXPECT_EQ(dialog_->Num, 5);
  EXPECT_EQ(dialog_->ProcessName, "p");
}

}  // namespace
}  // namespace korva
