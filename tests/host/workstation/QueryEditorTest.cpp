/*
 * Tests TQueryEditor, which edits one user's saved conditions for a view in the host's
 * custom-query store. The helpers find widgets by object name and enter text as input-method
 * commits. The editor is opened three ways: by EditQueries with a modal watch, from the recheck
 * plug-in's examinee search, or directly as a dialog. The tests then check the saved order and
 * SQL, the count label, the recorded boxes, and that cancelling or an invalid list leaves the
 * store unchanged.
 */
#include <QInputMethodEvent>
#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include "host/workstation/QueryEditor.h"
#include "host/workstation/WorkstationFixture.h"
#include "host/workstation/WorkstationWindow.h"
#include "support/ModalDriver.h"
#include "support/SqliteFile.h"

namespace korva::host::test {
namespace {

const std::string kPersons = "TJPersonBaseView";

class QueryEditorTest : public WorkstationTest {
 protected:
  static void Click(QWidget* editor, const char* button) {
    QTest::mouseClick(editor->findChild<QPushButton*>(button), Qt::LeftButton);
  }
  // The match must be exact and unique. The ASSERT returns only from this helper, so the test goes
  // on and the failure is still recorded.
  static void Select(QWidget* editor, const QString& name) {
    auto* list = editor->findChild<QListWidget*>("lstQueries");
    const auto found = list->findItems(name, Qt::MatchExactly);
    ASSERT_EQ(found.size(), 1) << name.toStdString();
    list->setCurrentItem(found[0]);
  }
  // Chinese text arrives as an input method commits it; it replaces the selection.
  static void Commit(QWidget* target, const QString& text) {
    // An event carrying only a commit string inserts its text as keyboard input of Chinese would.
    QInputMethodEvent event;
    event.setCommitString(text);
    QApplication::sendEvent(target, &event);
  }
  static void TypeName(QWidget* editor, const QString& name) {
    auto* edit = editor->findChild<QLineEdit*>("edtName");
    // Focus and a full selection make the commit replace the old name instead of being added to
    // it.
    edit->setFocus();
    edit->selectAll();
    Commit(edit, name);
  }
  static void TypeSql(QWidget* editor, const QString& sql) {
    auto* memo = editor->findChild<QPlainTextEdit*>("memSQL");
    memo->setFocus();
    memo->selectAll();
    Commit(memo, sql);
  }
  // Reads through the ICustomQuery interface, as the plug-in does, so the result is what was
  // stored.
  std::vector<std::string> Listed(TWorkstationWindow& window, const std::string& user) {
    std::vector<std::string> names;
    window.Host().GetCustomQuery()->ListQueries(kPersons, user, names);
    return names;
  }
};

// What the examinee search's "edit conditions" does: EditQueries through the host's
// interface. The user adds a condition, tests it, renames, reorders and deletes
// others; the search's list (ListQueries) then shows the new order.
TEST_F(QueryEditorTest, EditsTheConditionsTheSearchLists) {
  TWorkstationWindow window(*pool_, "nurse");
  const std::vector<std::string> before = Listed(window, "nurse");
  ASSERT_EQ(before, (std::vector<std::string>{"全部复检人员", "本月登记", "2025年6月登记", "噪声作业"}));
  QString counted;
  // The watch is set before EditQueries, which opens the editor modally and returns only after
  // btnOK closes it.
  korva::test::WhenModal<TQueryEditor>([&](TQueryEditor* editor) {
    Click(editor, "btnAdd");
    TypeName(editor, "女性");
    TypeSql(editor, "Sex = '女'");
    // The count in the label is compared later with a direct count of the same condition.
    Click(editor, "btnTest");
    counted = editor->findChild<QLabel*>("lblCount")->text();
    Select(editor, "本月登记");
    // Renames 本月登记 to 本月.
    TypeName(editor, "本月");
    Select(editor, "噪声作业");
    // 噪声作业 is fourth of five after the addition, and two moves up make it second. Deleting
    // 2025年6月登记 then leaves 全部复检人员, 噪声作业, 本月, 女性.
    Click(editor, "btnUp");
    Click(editor, "btnUp");
    Select(editor, "2025年6月登记");
    // The recorded handler returns answer_, so the question is answered yes.
    answer_ = true;  // "删除条件…？" yes
    Click(editor, "btnDelete");
    Click(editor, "btnOK");
  });
  window.Host().GetCustomQuery()->EditQueries("nurse", kPersons);

  const int women = std::stoi(korva::test::QueryText(
      path_, "select count(*) from TJPersonBaseView where Sex = '女'"));
  EXPECT_EQ(counted.toStdString(), "找到 " + std::to_string(women) + " 条记录。");
  EXPECT_EQ(Listed(window, "nurse"), (std::vector<std::string>{"全部复检人员", "噪声作业", "本月", "女性"}));
  std::string sql;
  ASSERT_TRUE(window.Host().GetCustomQuery()->GetQuerySQL(kPersons, "nurse", "女性", sql));
  EXPECT_EQ(sql, "Sex = '女'");
  // Running the test raised no box, so the only one is the delete question.
  ASSERT_EQ(boxes_.size(), 1u);  // the question before deleting
  EXPECT_EQ(boxes_[0].text, "删除条件“2025年6月登记”？");
  // Another user's conditions stay as they were.
  EXPECT_EQ(Listed(window, "admin").size(), 7u);
}

// End to end in the library's window: 复检, 信息查询, 自定义 opens the workstation's
// editor; the condition added there is an entry of the search when it closes.
TEST_F(QueryEditorTest, TheExamineeSearchListsAConditionAddedInTheEditor) {
  TWorkstationWindow window(*pool_, "nurse");
  window.show();
  // Loads the recheck plug-in, whose window TfrmReCheck is opened next.
  ASSERT_TRUE(window.LoadPlugin(KORVA_RECHECK_MODULE, true));
  QWidget* recheck = window.OpenWindow("TfrmReCheck");
  ASSERT_NE(recheck, nullptr);
  QApplication::processEvents();
  std::vector<std::string> entries;
  // The watches are nested. The editor's watch is set inside the search's callback, before
  // btnCustomFilter opens the editor. After the editor closes, the search's QueryItem buttons are
  // read, with the new condition last.
  korva::test::WhenModalNamed("korva::TfrmQueryPersonRec", [&](QWidget* search) {
    korva::test::WhenModal<TQueryEditor>([&](TQueryEditor* editor) {
      Click(editor, "btnAdd");
      TypeName(editor, "女性");
      TypeSql(editor, "Sex = '女'");
      Click(editor, "btnOK");
    });
    Click(search, "btnCustomFilter");
    for (QPushButton* entry : search->findChildren<QPushButton*>("QueryItem"))
      entries.push_back(entry->property("queryName").toString().toStdString());
    qobject_cast<QDialog*>(search)->reject();
  });
  // btnQuery opens the search modally, which fires the nested watches in turn.
  QTest::mouseClick(recheck->findChild<QAbstractButton*>("btnQuery"), Qt::LeftButton);
  EXPECT_EQ(entries, (std::vector<std::string>{"全部复检人员", "本月登记", "2025年6月登记",
                                               "噪声作业", "女性"}));
  EXPECT_TRUE(boxes_.empty()) << LastBox();
}

TEST_F(QueryEditorTest, TestShowsTheDatabaseErrorAndCancelKeepsEverything) {
  TWorkstationWindow window(*pool_, "admin");
  const std::vector<std::string> before = Listed(window, "admin");
  QString label;
  korva::test::WhenModal<TQueryEditor>([&](TQueryEditor* editor) {
    Select(editor, "噪声作业");
    TypeSql(editor, "NoSuchColumn like '%噪声%'");
    // The test fails at the unknown column, sets the label to the error text and shows the
    // database message in an error box.
    Click(editor, "btnTest");
    label = editor->findChild<QLabel*>("lblCount")->text();
    // The delete question is answered no, so nothing is removed before Cancel.
    answer_ = false;  // "删除条件…？" no
    Click(editor, "btnDelete");
    Click(editor, "btnCancel");
  });
  window.Host().GetCustomQuery()->EditQueries("admin", kPersons);
  EXPECT_EQ(label.toStdString(), "条件有错误。");
  ASSERT_EQ(boxes_.size(), 2u);
  EXPECT_EQ(boxes_[0].kind, TMessageKind::Error);
  EXPECT_NE(boxes_[0].text.find("NoSuchColumn"), std::string::npos) << boxes_[0].text;
  EXPECT_EQ(boxes_[1].kind, TMessageKind::Question);
  // Cancel discards the edited SQL as well, so the list and the stored SQL are as they were.
  EXPECT_EQ(Listed(window, "admin"), before);
  std::string sql;
  ASSERT_TRUE(window.Host().GetCustomQuery()->GetQuerySQL(kPersons, "admin", "噪声作业", sql));
  EXPECT_EQ(sql, "HazardName like '%噪声%'");
}

TEST_F(QueryEditorTest, ABadListIsRefusedAndTheEditorStaysOpen) {
  TWorkstationWindow window(*pool_, "admin");
  // Opened directly and not modally, so each click returns and the state can be checked between
  // clicks.
  TQueryEditor editor(window.Host().CustomQuery(), "admin", kPersons);
  editor.show();
  auto* list = editor.findChild<QListWidget*>("lstQueries");
  Select(&editor, "粉尘作业");
  const int dust = list->currentRow();
  TypeName(&editor, "噪声作业");  // the name of another condition
  // A duplicate name is refused with a box, and the editor stays open.
  Click(&editor, "btnOK");
  EXPECT_TRUE(editor.isVisible());
  EXPECT_EQ(LastBox(), "条件名称重复: 噪声作业");
  // The row is selected again by number because its name was typed over.
  list->setCurrentRow(dust);
  TypeName(&editor, "粉尘作业");  // back as it was
  Click(&editor, "btnAdd");     // a new condition without text
  TypeName(&editor, "空的");
  // A condition without SQL is refused in the same way.
  Click(&editor, "btnOK");
  EXPECT_EQ(LastBox(), "条件“空的”没有内容。");
  EXPECT_TRUE(editor.isVisible());
  TypeSql(&editor, "Sex = '男'");
  Click(&editor, "btnOK");
  EXPECT_EQ(editor.result(), QDialog::Accepted);
  EXPECT_EQ(Listed(window, "admin").back(), "空的");
  // Once accepted, the new condition is stored last, taking admin from 7 to 8 conditions.
  EXPECT_EQ(Listed(window, "admin").size(), 8u);
}

}  // namespace
}  // namespace korva::host::test
