// The "对比" page on the demo database: an examinee whose blood pressure was judged
// against other limits at the re-check, and one whose value came back inside them.
#include <gtest/gtest.h>

#include <QHeaderView>
#include <QLabel>
#include <QTableView>
#include <QTest>

#include "recheck/ReCheckSession.h"
#include "recheck/VisitComparison.h"
#include "support/SqliteFile.h"
#include "support/UiFixture.h"
#include "ui/result/FrmVisitComparison.h"
#include "ui/result/VisitComparisonModel.h"

namespace korva {
namespace {

class FrmVisitComparisonTest : public test::UiTest {
 protected:
  // The row of the item named `name` (as the grid shows it, indented or not).
  static int RowOf(const QAbstractItemModel& model, const QString& name) {
    for (int r = 0; r < model.rowCount(); ++r)
      if (model.index(r, 0).data().toString().trimmed() == name) return r;
    return -1;
  }
};

TEST_F(FrmVisitComparisonTest, ShowsEachVisitsValueLimitsConclusionAndTheChange) {
  // a first visit before mid-May judged against 140/90, re-checked in June against
  // 139/89, then a second re-check
  const std::string first = "2505020002";
  ASSERT_EQ(Count("TJPersonRecs", "FirstBarID = '" + first + "'"), 2);
  TReCheckSession session;
  session.Load(first);
  TfrmVisitComparison page;
  page.resize(900, 500);
  page.show();
  page.ShowComparison(session.Engine());
  EXPECT_EQ(page.Caption(), "对比");
  auto* grid = page.findChild<QTableView*>("grdCompare");
  ASSERT_NE(grid, nullptr);
  const QAbstractItemModel& model = *grid->model();
  TVisitComparison expected;
  expected.Build(session.Engine());
  EXPECT_EQ(model.rowCount(), static_cast<int>(expected.Rows().size()));
  // item, then per visit result, limits and conclusion, and the change after the first
  EXPECT_EQ(model.columnCount(), 1 + 3 + 4 + 4);
  EXPECT_EQ(model.headerData(1, Qt::Horizontal).toString(), "初检\n结果");
  EXPECT_EQ(model.headerData(7, Qt::Horizontal).toString(), "复检\n变化");
  EXPECT_EQ(model.headerData(11, Qt::Horizontal).toString(), "2次复检\n变化");
  EXPECT_NE(page.findChild<QLabel*>("lblVisits")->text().indexOf("2次复检"), -1);

  const auto& m = page.Model();
  const int systolic = RowOf(model, "收缩压");
  ASSERT_GE(systolic, 0);
  const QModelIndex firstResult =
      model.index(systolic, m.ColumnOf(0, TVisitComparisonModel::kResult));
  EXPECT_TRUE(firstResult.data().toString().startsWith(
      QString::fromStdString(Query("select ResultValue from TJCheckResults where BarID = '" +
                                   first + "' and ItemCode = '000007'"))));
  // concluded "4": red and bold, as on the result pages
  EXPECT_EQ(firstResult.data(Qt::ForegroundRole).value<QBrush>().color(), QColor(255, 0, 0));
  EXPECT_TRUE(firstResult.data(Qt::FontRole).value<QFont>().bold());
  EXPECT_EQ(model.index(systolic, m.ColumnOf(0, TVisitComparisonModel::kLimits)).data().toString(),
            "90-140");
  EXPECT_EQ(model.index(systolic, m.ColumnOf(1, TVisitComparisonModel::kLimits)).data().toString(),
            "90-139");
  const QModelIndex change = model.index(systolic, m.ColumnOf(1, TVisitComparisonModel::kChange));
  EXPECT_TRUE(change.data().toString().startsWith("参考范围不同，不计算变化"))
      << change.data().toString().toStdString();
  EXPECT_NE(change.data(Qt::ToolTipRole).toString().indexOf("90-140 与 90-139"), -1);
  // a value compared across visits of one unit and limits
  const int wbc = RowOf(model, "白细胞计数");
  ASSERT_GE(wbc, 0);
  const QString moved =
      model.index(wbc, m.ColumnOf(2, TVisitComparisonModel::kChange)).data().toString();
  EXPECT_TRUE(moved.startsWith("↑") || moved.startsWith("↓") || moved.startsWith("→"))
      << moved.toStdString();
  // the combined item is bold, its members indented
  const int group = RowOf(model, "血压");
  ASSERT_GE(group, 0);
  EXPECT_TRUE(model.index(group, 0).data(Qt::FontRole).value<QFont>().bold());
  EXPECT_TRUE(model.index(systolic, 0).data().toString().startsWith("    "));
}

TEST_F(FrmVisitComparisonTest, AValueBackInsideIsGreenAndCatalogueLimitsAreMarked) {
  TReCheckSession session;
  session.Load("2503100001");
  TfrmVisitComparison page;
  page.show();
  page.ShowComparison(session.Engine());
  const auto& m = page.Model();
  const int systolic = RowOf(m, "收缩压");
  ASSERT_GE(systolic, 0);
  const QModelIndex change = m.index(systolic, m.ColumnOf(1, TVisitComparisonModel::kChange));
  EXPECT_NE(change.data().toString().indexOf("回到参考范围内"), -1)
      << change.data().toString().toStdString();
  EXPECT_EQ(change.data(Qt::ForegroundRole).value<QBrush>().color(), QColor(0, 128, 0));
  // a result row without stored limits: the catalogue's, grey italic, said in the tip
  test::MakeSqliteFile(path_, "delete from TJCheckResultLimits where BarID = '2504140001'");
  page.ShowComparison(session.Engine());
  const QModelIndex limits = m.index(systolic, m.ColumnOf(1, TVisitComparisonModel::kLimits));
  EXPECT_TRUE(limits.data(Qt::FontRole).value<QFont>().italic());
  EXPECT_NE(limits.data(Qt::ToolTipRole).toString().indexOf("项目目录的现行范围"), -1);
  page.Clear();
  EXPECT_EQ(m.rowCount(), 0);
}

}  // namespace
}  // namespace korva
