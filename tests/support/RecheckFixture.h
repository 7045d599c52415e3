// A small examination centre for the engine's tests: a catalogue of single items,
// combined items and a check set, appraisal items, one examinee with a first visit
// and two concluded re-check visits (TestID 2 written before 1), and their results.
#pragma once

#include <string>

#include "catalogue/ItemManager.h"
#include "support/SchemaDb.h"

namespace korva::test {

class RecheckTest : public SchemaDbTest {
 protected:
  void SetUp() override {
    SchemaDbTest::SetUp();
    if (IsSkipped()) return;  // no server for this engine
    Exec(R"(
insert into TJItem(ItemID, ItemCode, ItemName, ItemType, ItemsString, IsHaveExamProcess, DispOrder, ChargeType, UnitPrice) values
 (1, '000101', '收缩压', 0, '', 1, 1, '', 0),
 (2, '000102', '舒张压', 0, '', 1, 2, '', 0),
 (3, '000103', '谷丙转氨酶', 0, '', 1, 3, '', 0),
 (4, '000104', '谷草转氨酶', 0, '', 1, 4, '', 0),
 (5, '000105', '左耳听阈', 0, '', 1, 5, '', 0),
 (6, '000106', '右耳听阈', 0, '', 1, 6, '', 0),
 (7, '000107', '身高', 0, '', 1, 7, '', 0),
 (11, '100001', '血压', 1, '000101;000102;', 1, 10, '检查费', 10),
 (12, '100002', '肝功能', 1, '000103;000104;', 1, 11, '化验费', 30),
 (13, '100003', '电测听', 1, '000105;000106;', 1, 12, '检查费', 50),
 (21, '900001', '职业体检套餐', 2, '100001;100002;', 0, 20, '', 0);
insert into TJSummaryItemSet(ItemCode, IsAppraise) values
 ('000101', 1), ('000102', 1), ('000103', 1), ('000104', 1), ('000105', 1), ('000106', 1), ('000107', 0);
insert into TJPersonRecs(BarID, Name, FirstBarID, TestID, IsCheckFlag, IsReCheck, HazardName, CareerName) values
 ('B0', '王''小明', '', 0, 1, 1, '噪声;苯;', '在岗期间'),
 ('B2', '王''小明', 'B0', 2, 1, 0, '噪声;苯;', '在岗期间'),
 ('B1', '王''小明', 'B0', 1, 1, 0, '噪声;苯;', '在岗期间');
)");
    // First visit: blood pressure concluded for re-check as a whole.
    Results("B0", 0, {{"100001", "4"}, {"000101", "4"}, {"000102", ""}, {"000107", ""}});
    Results("B1", 1, {{"100001", "1"}, {"000101", ""}, {"000102", ""}});
    // Latest visit: C=100001 concluded "4" with S1 "4", S2; D=100002 not "4" with S3 "4".
    Results("B2", 2, {{"100001", "4"}, {"000101", "4"}, {"000102", ""}, {"100002", "1"},
                      {"000103", "4"}, {"000104", ""}, {"000107", ""}});
  }
  void TearDown() override {
    delete TItemManager::AccessInstance(0);
    SchemaDbTest::TearDown();
  }

  void Results(const std::string& bar, int testID,
               std::initializer_list<std::pair<const char*, const char*>> rows) {
    std::string sql;
    for (const auto& [code, conclusion] : rows)
      sql += "insert into TJCheckResults(BarID, ItemCode, TestID, tijianjielun) values('" + bar +
             "', '" + code + "', " + std::to_string(testID) + ", '" + conclusion + "');";
    Exec(sql);
  }
};

}  // namespace korva::test
