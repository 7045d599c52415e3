// The contract search window on the demo database, driven as the registration
// dialog's user would.
#include <gtest/gtest.h>

#include <QHeaderView>
#include <QTableView>
#include <QTest>

#include "records/Contract.h"
#include "support/ModalDriver.h"
#include "support/QueryWindowDriver.h"
#include "support/UiFixture.h"
#include "ui/search/FrmQueryContract.h"

namespace korva {
namespace {

using test::ClickButton;
using test::ClickCondition;
using test::ConditionNames;

// Fixture of the contract search tests. Each test builds its own window through Open, and the
// inherited host_, boxes_, Count and Query read the same demo database the window searches.
class FrmQueryContractTest : public test::UiTest {
 protected:
  // The source under which the window's conditions are saved and listed for the user "admin"; the
  // edit hook test expects the window to hand this same string to the host's editor.
  static constexpr const char* kSource = "TJContract";

  // Returns the window already shown, so its condition entries exist before a test clicks one; the
  // caller owns it, and it closes when the pointer goes out of scope.
  std::unique_ptr<TfrmQueryContract> Open() {
    auto window = std::make_unique<TfrmQueryContract>(nullptr);
    window->show();
    return window;
  }
  // Must run before Open for the new window to list the condition among its entries.
  void Save(const std::string& name, const std::string& sql) {
    host_->CustomQuery().SaveQuery(kSource, "admin", name, sql);
  }
  static QTableView* Grid(QWidget& window) {
    return window.findChild<QTableView*>("tsgrdContract");
  }
  // Column 0 of each row is the contract code; the codes come back in grid order.
  static std::vector<std::string> ShownCodes(QWidget& window) {
    std::vector<std::string> codes;
    QAbstractItemModel* model = Grid(window)->model();
    for (int r = 0; r < model->rowCount(); ++r)
      codes.push_back(model->index(r, 0).data().toString().toStdString());
    return codes;
  }
  // Clicks the centre of the row's column 1 cell, as a user picks a contract.
  void ClickRow(QWidget& window, int row) {
    QTableView* grid = Grid(window);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                      grid->visualRect(grid->model()->index(row, 1)).center());
  }
};

TEST_F(FrmQueryContractTest, SearchFillsTheGridWithoutSelectingARow) {
  auto window = Open();
  EXPECT_EQ(window->windowTitle().toStdString(), "协议查询");
  std::vector<std::string> names;
  host_->CustomQuery().ListQueries(kSource, "admin", names);
  EXPECT_EQ(ConditionNames(*window), names);
  // Stops here when admin has no saved conditions, since the clicks below need one.
  ASSERT_FALSE(names.empty());

  ClickCondition(*window, "全部协议");
  QTableView* grid = Grid(*window);
  QAbstractItemModel* model = grid->model();
  ASSERT_EQ(model->columnCount(), 3);
  const char* headings[] = {"协议号", "登记日期", "单位"};
  for (int c = 0; c < 3; ++c)
    EXPECT_EQ(model->headerData(c, Qt::Horizontal).toString().toStdString(), headings[c]);
  // The code column is held to an exact width; the date and unit columns only to a least width, so
  // they may grow to fit their text.
  EXPECT_EQ(grid->columnWidth(0), 135);
  EXPECT_GE(grid->columnWidth(1), 77);
  EXPECT_GE(grid->columnWidth(2), 295);
  EXPECT_EQ(grid->verticalHeader()->defaultSectionSize(), 24);
  EXPECT_EQ(grid->horizontalHeader()->height(), 26);

  // The "全部协议" condition must list every row of TJContract, and FoundContracts holds one contract
  // per grid row in the same order.
  ASSERT_EQ(model->rowCount(), Count("TJContract"));
  ASSERT_EQ(window->FoundContracts().Count(), model->rowCount());
  for (int r = 0; r < model->rowCount(); ++r) {
    auto* c = window->FoundContracts().ItemAs<TContract>(r);
    EXPECT_EQ(model->index(r, 0).data().toString().toStdString(), c->Code);
    EXPECT_EQ(model->index(r, 1).data().toString().toStdString(), FormatDate(c->RegDate));
    EXPECT_EQ(model->index(r, 2).data().toString().toStdString(), c->UnitName);
    EXPECT_EQ(model->index(r, 1).data(Qt::TextAlignmentRole).toInt(), int(Qt::AlignCenter));
    EXPECT_EQ(model->index(r, 2).data(Qt::TextAlignmentRole).toInt(), int(Qt::AlignCenter));
  }
  // A search here selects no row, so SelectedContract stays null until the user clicks one.
  EXPECT_TRUE(grid->selectionModel()->selectedRows().isEmpty());
  EXPECT_EQ(window->SelectedContract(), nullptr);
}

// The saved condition's SQL is the whole filter: the row count equals the rows matching it alone,
// and FilterSQL returns it unchanged.
TEST_F(FrmQueryContractTest, TheSavedConditionAloneDecides) {
  auto window = Open();
  ClickCondition(*window, "制造企业");
  const std::vector<std::string> codes = ShownCodes(*window);
  EXPECT_EQ(static_cast<int>(codes.size()), Count("TJContract", "UnitName like '%制造%'"));
  ASSERT_FALSE(codes.empty());
  EXPECT_EQ(window->FilterSQL(), "UnitName like '%制造%'");
  for (int r = 0; r < window->FoundContracts().Count(); ++r)
    EXPECT_NE(window->FoundContracts().ItemAs<TContract>(r)->UnitName.find("制造"),
              std::string::npos);
}

// Clicking row 2 makes that contract the selected one; RzButton1 then accepts and hides the
// window, and the contract's unit name matches the database row with its code.
TEST_F(FrmQueryContractTest, ConfirmingTakesTheClickedContract) {
  auto window = Open();
  ClickCondition(*window, "全部协议");
  ASSERT_GE(Grid(*window)->model()->rowCount(), 3);
  ClickRow(*window, 2);
  ASSERT_EQ(window->SelectedContract(), window->FoundContracts().Items(2));
  const std::string code = window->SelectedContract()->Code;
  ClickButton(*window, "RzButton1");
  EXPECT_EQ(window->result(), QDialog::Accepted);
  EXPECT_FALSE(window->isVisible());
  EXPECT_EQ(Query("select UnitName from TJContract where Code = '" + code + "'"),
            window->SelectedContract()->UnitName);
}

TEST_F(FrmQueryContractTest, ConfirmingAnEmptyGridSelectsNoContract) {
  // A code the demo database does not hold, so this condition finds no contract.
  Save("无协议", "Code = 'XY1999999'");
  auto window = Open();
  ClickCondition(*window, "全部协议");
  ClickRow(*window, 0);
  ASSERT_NE(window->SelectedContract(), nullptr);
  // Switching to a condition that finds nothing clears the selection made by the click on row 0.
  ClickCondition(*window, "无协议");
  EXPECT_EQ(Grid(*window)->model()->rowCount(), 0);
  EXPECT_EQ(window->FoundContracts().Count(), 0);
  EXPECT_EQ(window->SelectedContract(), nullptr);
  // Confirming with nothing selected still accepts, shows no message, and leaves the contract
  // null.
  ClickButton(*window, "RzButton1");
  EXPECT_EQ(window->result(), QDialog::Accepted);
  EXPECT_EQ(window->SelectedContract(), nullptr);
  EXPECT_TRUE(boxes_.shown.empty());
}

TEST_F(FrmQueryContractTest, ConditionTheDatabaseRefusesShowsTheContractMessage) {
  // SQL that ends after "like" cannot run; one warning starting with the contract message appears,
  // and the rows from "制造企业" and the window stay as they were.
  Save("坏条件", "UnitName like");
  auto window = Open();
  ClickCondition(*window, "制造企业");
  const std::vector<std::string> before = ShownCodes(*window);
  ClickCondition(*window, "坏条件");
  ASSERT_EQ(boxes_.shown.size(), 1u);
  EXPECT_EQ(boxes_.shown[0].kind, "warning");
  EXPECT_EQ(boxes_.Last().rfind("查询协议信息出错,", 0), 0u) << boxes_.Last();
  EXPECT_EQ(ShownCodes(*window), before);
  EXPECT_TRUE(window->isVisible());
}

TEST_F(FrmQueryContractTest, CustomReloadsTheContractConditions) {
  auto window = Open();
  std::string editedSource;
  // Stands in for the host's editor: it records the source it was opened for and saves a new
  // condition there, which must then come last in the group and run.
  host_->CustomQuery().SetEditHook([&](const std::string& user, const std::string& source) {
    editedSource = source;
    host_->CustomQuery().SaveQuery(source, user, "纺织", "UnitName like '%纺织%'");
  });
  ClickButton(*window, "btnCustomFilter");
  EXPECT_EQ(editedSource, kSource);
  ASSERT_EQ(ConditionNames(*window).back(), "纺织");
  ClickCondition(*window, "纺织");
  EXPECT_EQ(static_cast<int>(ShownCodes(*window).size()),
            Count("TJContract", "UnitName like '%纺织%'"));
}

// As the registration dialog uses it: modal, a double click on a row confirms it.
TEST_F(FrmQueryContractTest, ModalSearchConfirmedByDoubleClick) {
  // Modal use: the actions are given to WhenModal before exec(), which returns the result they
  // leave; the first click selects row 1 and the double click on it confirms.
  TfrmQueryContract window(nullptr);
  test::WhenModal<TfrmQueryContract>([](TfrmQueryContract* search) {
    ClickCondition(*search, "全部协议");
    auto* grid = search->findChild<QTableView*>("tsgrdContract");
    const QPoint row = grid->visualRect(grid->model()->index(1, 0)).center();
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, row);
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, row);
  });
  ASSERT_EQ(window.exec(), QDialog::Accepted);
  ASSERT_NE(window.SelectedContract(), nullptr);
  EXPECT_EQ(window.SelectedContract(), window.FoundContracts().Items(1));
}

}  // namespace
}  // namespace korva
