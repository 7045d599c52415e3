// Helpers of the rule window tests: a demo database with a small set of known rules,
// and the user's moves on the rule tree and the tick list.
#pragma once

#include <QAbstractItemModel>
#include <QApplication>
#include <QKeyEvent>
#include <QListView>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTest>
#include <QTreeView>
#include <string>
#include <vector>

#include "support/SqliteFile.h"
#include "support/TickClick.h"
#include "support/UiFixture.h"
#include "ui/rules/FrmReItemSet.h"

namespace korva::test {

// Types text key by key, as a keyboard (or an input method committing one character
// at a time) would; unlike QTest::keyClicks it takes Chinese characters too.
inline void TypeText(QWidget* widget, const QString& text) {
  for (const QChar c : text) {
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
    QApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
    QApplication::sendEvent(widget, &release);
  }
}

class RulesUiTest : public UiTest {
 protected:
  void Exec(const std::string& sql) { MakeSqliteFile(path_, sql); }
  std::string Name(const std::string& code) {
    return Query("select ItemName from TJItem where ItemCode = '" + code + "'");
  }
  std::string RuleColumn(int id, const std::string& column) {
    return Query("select " + column +
                 " from TJReCheckItemRecords where ID = " + std::to_string(id));
  }
  void AddRule(int id, const std::string& codes, int pri, const std::string& items = "",
               const std::string& process = "") {
    Exec(
        "insert into TJReCheckItemRecords (ID, ProcessName, CheckItemNames, reCheckItemcodes, "
        "PRI) values (" +
        std::to_string(id) + ", '" + process + "', '" + items + "', '" + codes + "', " +
        std::to_string(pri) + ")");
  }

  // The window shown (as the re-check window's exec() would show it), rules read.
  void Open() {
    window_ = std::make_unique<TfrmReItemSet>(nullptr);
    window_->show();
    QApplication::processEvents();
    tree_ = window_->findChild<QTreeView*>("ItemTree");
    list_ = window_->findChild<QListView*>("cbItem");
    ASSERT_NE(tree_, nullptr);
    ASSERT_NE(list_, nullptr);
  }
  void TearDown() override {
    window_.reset();
    UiTest::TearDown();
  }

  QModelIndex Root() const { return tree_->model()->index(0, 0); }
  QModelIndex Node(int row) const { return tree_->model()->index(row, 0, Root()); }
  std::vector<std::string> NodeTexts() const {
    std::vector<std::string> texts;
    for (int row = 0; row < tree_->model()->rowCount(Root()); ++row)
      texts.push_back(Node(row).data().toString().toStdString());
    return texts;
  }
  void ClickNode(const QModelIndex& index) {
    tree_->scrollTo(index);
    QTest::mouseClick(tree_->viewport(), Qt::LeftButton, {}, tree_->visualRect(index).center());
  }
  void Click(const char* button) {
    auto* b = window_->findChild<QPushButton*>(button);
    ASSERT_NE(b, nullptr) << button;
    QTest::mouseClick(b, Qt::LeftButton);
  }

  // The entry of the tick list showing that item name; -1 when none does.
  int Entry(const std::string& name) const {
    for (int row = 0; row < list_->model()->rowCount(); ++row)
      if (list_->model()->index(row, 0).data().toString().toStdString() == name) return row;
    return -1;
  }
  // Clicks the check box of an entry, as a user ticks it.
  void ClickTick(int row) {
    test::ClickCheckBox(list_, list_->model()->index(row, 0));
  }
  // The names of the ticked entries, in list order.
  std::vector<std::string> Ticked() const {
    std::vector<std::string> names;
    for (int row = 0; row < list_->model()->rowCount(); ++row) {
      const QModelIndex index = list_->model()->index(row, 0);
      if (index.data(Qt::CheckStateRole).toInt() == Qt::Checked)
        names.push_back(index.data().toString().toStdString());
    }
    return names;
  }

  std::unique_ptr<TfrmReItemSet> window_;
  QTreeView* tree_ = nullptr;
  QListView* list_ = nullptr;
};

}  // namespace korva::test
