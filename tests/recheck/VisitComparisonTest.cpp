// The comparison of an examinee's visits on a small examinee whose blood pressure
// was concluded for re-check: limits that changed between visits, a glucose value
// entered in another unit, a value back inside its limits, a text finding.
#include <gtest/gtest.h>

#include "catalogue/ItemManager.h"
#include "recheck/FullCheckResult.h"
#include "recheck/VisitComparison.h"
#include "support/SchemaDb.h"

namespace korva {
namespace {

using TChange = TComparedValue::TChange;

// Each test gets a catalogue of seven single items plus the combined item 11, 血压, whose members
// are 000201 and 000202; two conclusion names; and three visits of one examinee: B0 the first
// (TestID 0), with B1 and B2 pointing back to it through FirstBarID.
class VisitComparisonTest : public test::SchemaDbTest {
 protected:
  void SetUp() override {
    SchemaDbTest::SetUp();
    if (IsSkipped()) return;  // no server for this engine
    // Stored limits exist only for the two blood-pressure members at B0 and B1. Systolic runs 150,
    // 135, 128 against 90-139, so it is outside at B0 and inside afterwards. B2 is registered but
    // unchecked, and its diastolic value is empty.
    Exec(R"(
insert into TJItem(ItemID, ItemCode, ItemName, ItemType, ItemsString, IsHaveExamProcess, DispOrder, LowerLimit, UpLimit) values
 (1, '000201', '收缩压', 0, '', 1, 2, '90', '139'),
 (2, '000202', '舒张压', 0, '', 1, 3, '60', '89'),
 (3, '000203', '空腹血糖', 0, '', 1, 5, '3.9', '6.1'),
 (4, '000204', '听力', 0, '', 1, 6, '', ''),
 (5, '000205', '身高', 0, '', 1, 7, '140', '200'),
 (6, '000206', '心电图', 0, '', 1, 8, '', ''),
 (7, '000207', '脉搏', 0, '', 0, 9, '60', '100'),
 (11, '100001', '血压', 1, '000201;000202;', 1, 1, '', '');
insert into TJDict(DictID, ParentDictID, DictName, Value) values
 ('0601', '06', '目前未见异常', '1'), ('0604', '06', '复查', '4');
insert into TJPersonRecs(BarID, Name, FirstBarID, TestID, IsCheckFlag, IsReCheck, RegDate) values
 ('B0', '王小明', '', 0, 1, 1, '2025-03-03'),
 ('B1', '王小明', 'B0', 1, 1, 1, '2025-04-01'),
 ('B2', '王小明', 'B0', 2, 0, 0, '2025-05-06');
insert into TJCheckResults(BarID, ItemCode, TestID, ResultValue, Units, ResultFlag, tijianjielun) values
 ('B0', '100001', 0, '', '', 2, '4'),
 ('B0', '000201', 0, '150', 'mmHg', 2, '4'),
 ('B0', '000202', 0, '95', 'mmHg', 2, '4'),
 ('B0', '000203', 0, '7.2', 'mmol/L', 2, '4'),
 ('B0', '000204', 0, '轻度下降', '', 2, '4'),
 ('B0', '000205', 0, '170', 'cm', 1, '1'),
 ('B0', '000207', 0, '120', '次/分', 2, '4'),
 ('B1', '100001', 1, '', '', 1, '1'),
 ('B1', '000201', 1, '135', 'mmHg', 1, '1'),
 ('B1', '000202', 1, '92', 'mmHg', 2, '4'),
 ('B1', '000203', 1, '130', 'mg/dL', 2, '4'),
 ('B1', '000204', 1, '正常', '', 1, '1'),
 ('B1', '000206', 1, '窦性心律', '', 1, '1'),
 ('B2', '000201', 2, '128', 'mmHg', 1, '1'),
 ('B2', '000202', 2, '', 'mmHg', 0, ''),
 ('B2', '000203', 2, '6.0', 'mmol/L', 1, '1');
insert into TJCheckResultLimits(BarID, ItemCode, TestID, LowerLimit, UpLimit) values
 ('B0', '000201', 0, '90', '139'), ('B1', '000201', 1, '90', '139.0'),
 ('B0', '000202', 0, '60', '89'), ('B1', '000202', 1, '60', '90');
)");
  }
  void TearDown() override {
    // The item manager reached through AccessInstance(0) is deleted before the schema goes, so no
    // catalogue built from this test's items outlives it.
    delete TItemManager::AccessInstance(0);
    SchemaDbTest::TearDown();
  }

  // Loads the results of one bar code and builds the comparison from them; the tests pass B0 or B2
  // and get the same three visits either way.
  TVisitComparison Compare(const std::string& barID) {
    TFullCheckResult engine;
    engine.Load("BarID = '" + barID + "'");
    TVisitComparison comparison;
    comparison.Build(engine);
    return comparison;
  }
  // Throws instead of returning a default, so a missing row fails the test with its code rather
  // than reading an invalid reference.
  static const TComparedRow& Row(const TVisitComparison& c, const std::string& code) {
    for (const TComparedRow& row : c.Rows())
      if (row.itemCode == code) return row;
    throw std::runtime_error("no row " + code);
  }
};

TEST_F(VisitComparisonTest, RowsAreTheItemsConcludedForReCheckOrExaminedAtAReCheck) {
  // The comparison is built from the last visit here, yet it lists the first visit and both
  // re-checks in TestID order with their labels.
  const TVisitComparison c = Compare("B2");  // entered by the latest visit: the same
  ASSERT_EQ(c.Visits().size(), 3u);
  EXPECT_EQ(c.Visits()[0].label, "初检");
  EXPECT_EQ(c.Visits()[1].label, "复检");
  EXPECT_EQ(c.Visits()[2].label, "2次复检");
  EXPECT_EQ(c.Visits()[2].barID, "B2");
  EXPECT_EQ(c.Visits()[1].date, "2025-04-01");
  std::vector<std::string> codes;
  for (const TComparedRow& row : c.Rows()) codes.push_back(row.itemCode);
  // combined item, its members, then the others in display order; the height never
  // called for a re-check, the pulse has no examination step of its own
  EXPECT_EQ(codes,
            (std::vector<std::string>{"100001", "000201", "000202", "000203", "000204", "000206"}));
  // Conclusions are named through TJDict: '4' at B0 reads 复查, '1' at B1 reads 目前未见异常. A ResultFlag
  // of 2 reads 异常. The electrocardiogram is listed only because it was examined at B1, so it has
  // no value at the first visit.
  EXPECT_TRUE(Row(c, "000201").concludedReCheck);
  EXPECT_FALSE(Row(c, "000206").concludedReCheck);
  EXPECT_FALSE(Row(c, "000206").values[0].present);
  EXPECT_EQ(Row(c, "000201").values[0].conclusionName, "复查");
  EXPECT_EQ(Row(c, "000201").values[1].conclusionName, "目前未见异常");
  EXPECT_EQ(Row(c, "000201").values[0].flag, "异常");
  EXPECT_EQ(Row(c, "000201").values[0].unit, "mmHg");
}

TEST_F(VisitComparisonTest, AValueBackInsideItsLimits) {
  // Worked number: 135 - 150 = -15, so the direction is -1. B0's value 150 lies outside 90-139
  // (inside 0) and B1's 135 lies inside, which makes it back inside. The previous visit is index
  // 0.
  const TVisitComparison c = Compare("B0");
  const TComparedRow& row = Row(c, "000201");
  const TComparedValue& first = row.values[0];
  EXPECT_EQ(first.change, TChange::kNone);
  EXPECT_EQ(first.inside, 0);
  const TComparedValue& recheck = row.values[1];
  // 139 and 139.0 are the same limit
  ASSERT_EQ(recheck.change, TChange::kComputed);
  EXPECT_DOUBLE_EQ(recheck.delta, -15);
  EXPECT_EQ(recheck.direction, -1);
  EXPECT_EQ(recheck.inside, 1);
  EXPECT_TRUE(recheck.backInside);
  EXPECT_EQ(recheck.ChangeText(), "↓ -15 回到参考范围内");
  EXPECT_EQ(recheck.previousVisit, 0);
  // inside already: a fall only; the second re-check has no stored limits and
  // shows the catalogue's, the same numbers
  const TComparedValue& second = row.values[2];
  // B2 has no stored limits, so the catalogue's 90-139 is used and the change is still computed:
  // 128 - 135 = -7. B1 was already inside, so B2 is not back inside.
  EXPECT_FALSE(second.limitsStored);
  ASSERT_EQ(second.change, TChange::kComputed);
  EXPECT_FALSE(second.backInside);
  EXPECT_EQ(second.ChangeText(), "↓ -7");
}

TEST_F(VisitComparisonTest, ChangedLimitsAreShownPerVisitAndNoChangeIsComputed) {
  const TVisitComparison c = Compare("B0");
  // Diastolic limits are 60-89 at B0 and 60-90 at B1. Because they differ, no change is computed
  // and the delta stays 0. B2's empty value is present but compared with nothing.
  const TComparedRow& row = Row(c, "000202");
  EXPECT_TRUE(row.values[0].limitsStored);
  EXPECT_EQ(row.values[0].LimitsText(), "60-89");
  EXPECT_EQ(row.values[1].LimitsText(), "60-90");
  EXPECT_EQ(row.values[1].change, TChange::kLimitsDiffer);
  EXPECT_EQ(row.values[1].ChangeText(), "参考范围不同，不计算变化");
  EXPECT_DOUBLE_EQ(row.values[1].delta, 0);
  // registered but not examined yet: present, no value, nothing compared
  EXPECT_TRUE(row.values[2].present);
  EXPECT_EQ(row.values[2].value, "");
  EXPECT_EQ(row.values[2].change, TChange::kNone);
}

TEST_F(VisitComparisonTest, DifferingUnitsAreSaidInsteadOfAChange) {
  const TVisitComparison c = Compare("B0");
  // Glucose falls back to the catalogue's 3.9-6.1 at every visit. B1's 130 mg/dL is outside them,
  // and B2's 6.0 mmol/L is inside them.
  const TComparedRow& row = Row(c, "000203");
  EXPECT_EQ(row.values[0].unit, "mmol/L");
  EXPECT_EQ(row.values[1].unit, "mg/dL");
  EXPECT_EQ(row.values[1].change, TChange::kUnitsDiffer);
  EXPECT_EQ(row.values[1].ChangeText(), "单位不同，不计算变化");
  // compared with the visit before it, not with the first one of the same unit
  EXPECT_EQ(row.values[2].change, TChange::kUnitsDiffer);
  EXPECT_EQ(row.values[2].previousVisit, 1);
  EXPECT_EQ(row.values[2].inside, 1);
  // back inside its limits, each value judged by its own visit's limits
  EXPECT_FALSE(row.values[1].backInside);
  EXPECT_TRUE(row.values[2].backInside);
  EXPECT_EQ(row.values[2].ChangeText(), "单位不同，不计算变化；回到参考范围内");
}

TEST_F(VisitComparisonTest, TextFindingsAreListedWithoutAChange) {
  const TVisitComparison c = Compare("B0");
  // Hearing holds text, so no change is computed and the change text is empty. An inside value of
  // -1 marks a value that is not judged against its limits.
  const TComparedRow& row = Row(c, "000204");
  EXPECT_EQ(row.values[1].value, "正常");
  EXPECT_EQ(row.values[1].change, TChange::kNotNumeric);
  EXPECT_EQ(row.values[1].ChangeText(), "");
  EXPECT_EQ(row.values[0].inside, -1);
}

TEST_F(VisitComparisonTest, AFirstVisitAloneListsItsReCheckItemsOnly) {
  // With only B0 left, the rows are the items it concluded '4' for. Height (concluded '1'), pulse
  // (no examination step) and the electrocardiogram (never examined at B0) drop out. An empty
  // result set builds neither rows nor visits.
  Exec("delete from TJPersonRecs where BarID <> 'B0'");
  const TVisitComparison c = Compare("B0");
  ASSERT_EQ(c.Visits().size(), 1u);
  std::vector<std::string> codes;
  for (const TComparedRow& row : c.Rows()) codes.push_back(row.itemCode);
  EXPECT_EQ(codes, (std::vector<std::string>{"100001", "000201", "000202", "000203", "000204"}));
  TVisitComparison empty;
  empty.Build(TFullCheckResult());
  EXPECT_TRUE(empty.Rows().empty());
  EXPECT_TRUE(empty.Visits().empty());
}

// Without limits the text is empty. With one limit only, it reads ≤ or ≥ before it. A computed
// change shows its arrow, sign and the given number of decimals. Direction 0 reads 不变 even though
// the delta is still 0.35, so the text follows the direction.
TEST(VisitComparisonText, LimitsAndChanges) {
  TComparedValue v;
  EXPECT_EQ(v.LimitsText(), "");
  v.upperLimit = "25";
  EXPECT_EQ(v.LimitsText(), "≤25");
  v.upperLimit.clear();
  v.lowerLimit = "3.9";
  EXPECT_EQ(v.LimitsText(), "≥3.9");
  v.change = TChange::kComputed;
  v.direction = 1;
  v.delta = 0.35;
  v.decimals = 2;
  EXPECT_EQ(v.ChangeText(), "↑ +0.35");
  v.direction = 0;
  EXPECT_EQ(v.ChangeText(), "→ 不变");
}

}  // namespace
}  // namespace korva
