// The item picker's rules on a proposal, the selection's own item objects (so one
// registration leaves nothing behind for the next), and the reasons the proposal
// gives for each item.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "catalogue/CheckResultManager.h"
#include "catalogue/Item.h"
#include "catalogue/ItemManager.h"
#include "catalogue/ItemSelection.h"
#include "catalogue/SampleType.h"
#include "persist/NumberingRule.h"
#include "recheck/FullCheckResult.h"
#include "recheck/ItemPicker.h"
#include "support/RecheckFixture.h"
#include "support/RegistrationHost.h"
#include "support/TestHost.h"

namespace korva {
namespace {

using Codes = std::vector<std::string>;
using TPick = TItemPicker::TPick;

// The small centre of RecheckTest (B0 with its re-check visits B1, B2; latest
// re-check codes 100001;000103;), a second examinee B5 whose first visit concluded
// 100002 for re-check, and a host issuing bar codes.
class ItemPickerTest : public test::RecheckTest {
 protected:
  void SetUp() override {
    RecheckTest::SetUp();
    if (IsSkipped()) return;  // no server for this engine
    Exec(
        "insert into TJSampleType(SampleTypeID, SampleTypeName) values (1, '采血');"
        "insert into TJPersonRecs(BarID, Name, FirstBarID, TestID, IsCheckFlag, IsReCheck, "
        "HazardName, CareerName) values ('B5', '李四', '', 0, 1, 1, '苯;', '在岗期间');");
    Results("B5", 0, {{"100002", "4"}, {"000103", "2"}, {"000104", ""}});
    registration_.Install();
  }
  void TearDown() override {
    registration_.Remove();
    RecheckTest::TearDown();
  }

  static Codes MemberCodes(const TBaseItem& item) {
    Codes codes;
    for (const TBaseItem* m : item.Members()) codes.push_back(m->ItemCode);
    return codes;
  }
  // "code:IsAddItem" of the stored result rows of a visit, by code.
  std::string StoredFlags(const std::string& bar) {
    return Query(
        "select group_concat(ItemCode || ':' || IsAddItem, ' ') from (select ItemCode, IsAddItem "
        "from TJCheckResults where BarID = '" +
        bar + "' order by ItemCode) t");
  }

  test::RegistrationHost registration_;
  test::TCounterStore& store_ = registration_.store;
  test::TTestRule& rule_ = registration_.rule;
  test::TestHost*& host_ = registration_.host;
  TCollectedNotices notices_;
};

TEST_F(ItemPickerTest, TickAndUntickFollowThePickerRules) {
  TFullCheckResult engine;
  engine.Load("BarID = 'B0'");
  TItem& proposal = engine.ProposeReCheckItems();
  ASSERT_EQ(MemberCodes(proposal), (Codes{"100001", "000103"}));
  TItemPicker picker(proposal);
  struct Step {
    const char* what;
    bool tick;
    const char* code;
    TPick pick;
    Codes members;  // the selection's top-level members afterwards
  };
  // clang-format off
  const Step steps[] = {
      {"a proposed item stays", false, "100001", TPick::kProposedKept, {"100001", "000103"}},
      {"a member of a proposed item stays", false, "000101", TPick::kProposedKept, {"100001", "000103"}},
      {"a combined item is added", true, "100003", TPick::kAdded, {"100001", "000103", "100003"}},
      {"ticked twice, once in", true, "100003", TPick::kAlreadyChosen, {"100001", "000103", "100003"}},
      {"a check set is added", true, "900001", TPick::kAdded, {"100001", "000103", "100003", "900001"}},
      {"its member is already chosen", true, "100002", TPick::kAlreadyChosen, {"100001", "000103", "100003", "900001"}},
      {"its members count as added, but only the set goes", false, "100002", TPick::kNotChosen, {"100001", "000103", "100003", "900001"}},
      {"an added combined item goes", false, "100003", TPick::kRemoved, {"100001", "000103", "900001"}},
      {"an added check set goes", false, "900001", TPick::kRemoved, {"100001", "000103"}},
      {"not chosen", false, "000107", TPick::kNotChosen, {"100001", "000103"}},
      {"no such item", true, "999999", TPick::kUnknown, {"100001", "000103"}},
  };
  // clang-format on
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    EXPECT_EQ(s.tick ? picker.Tick(s.code) : picker.Untick(s.code), s.pick);
    EXPECT_EQ(MemberCodes(proposal), s.members);
  }
  EXPECT_EQ(picker.ChosenCount(), 2);
  Codes grid;
  for (const TBaseItem* item : picker.ChosenCombinedItems()) grid.push_back(item->ItemCode);
  EXPECT_EQ(grid, Codes{"100001"});
}

TEST_F(ItemPickerTest, WhatTheUserAddsIsTheSelectionsOwnAndMarkedWithAllItsMembers) {
  TFullCheckResult engine;
  engine.Load("BarID = 'B0'");
  TItem& proposal = engine.ProposeReCheckItems();
  TItemPicker picker(proposal);
  ASSERT_EQ(picker.Tick("900001"), TPick::kAdded);
  TBaseItem* set = proposal.Members().back();
  EXPECT_TRUE(proposal.Owns(set));
  EXPECT_NE(set, picker.Choice("900001")) << "not the picker's object";
  EXPECT_NE(set, TItemManager::Instance().FindByCode("900001")) << "not the catalogue's";
  std::vector<TBaseItem*> tree;
  for (int type : {0, 1}) set->CollectByType(tree, type);
  ASSERT_EQ(tree.size(), 6u);
  for (const TBaseItem* item : tree) {
    EXPECT_EQ(item->IsAddItem, 2) << item->ItemCode;
    EXPECT_TRUE(proposal.Owns(item)) << item->ItemCode;
  }
  for (const TBaseItem* item : proposal.Members()[0]->Members())
    EXPECT_EQ(item->IsAddItem, 0) << "the proposed " << item->ItemCode << " is not the set's";
  for (const TBaseItem* item : TItemManager::Instance().Members())
    EXPECT_EQ(item->IsAddItem, 0) << "catalogue " << item->ItemCode;
}

// Two registrations in one process: what the first examinee's selection went
// through (an added item marked, an exclusion applied) is not in the second's.
TEST_F(ItemPickerTest, EachRegistrationStartsFromTheCatalogueAsStored) {
  // B0's 000103 brings the check set 900001, whose 100001 excludes its 100002; a
  // third examinee B7 is proposed 100003.
  Exec(
      "update TJItem set ExcludeItems = '100002;' where ItemCode = '100001';"
      "insert into TJReCheckItemRecords(ProcessName, CheckItemNames, reCheckItemcodes, PRI) "
      "values ('套餐复查', '900001;', '000103;', 1);"
      "insert into TJPersonRecs(BarID, Name, FirstBarID, TestID, IsCheckFlag, IsReCheck) "
      "values ('B7', '赵六', '', 0, 1, 1);");
  Results("B7", 0, {{"100003", "4"}, {"000105", ""}, {"000106", ""}});
  {
    TFullCheckResult engine;
    engine.Load("BarID = 'B0'");
    TItem& proposal = engine.ProposeReCheckItems();
    ASSERT_EQ(MemberCodes(proposal), (Codes{"100001", "900001"}));
    TItemPicker picker(proposal);
    ASSERT_EQ(picker.Tick("100003"), TPick::kAdded);
    engine.RegisterReCheck("", notices_);
    EXPECT_EQ(MemberCodes(*proposal.Members()[1]), Codes{"100001"}) << "excluded in this one";
  }
  TBaseItem& catalogueSet = *TItemManager::Instance().FindByCode("900001");
  catalogueSet.Expand();
  EXPECT_EQ(MemberCodes(catalogueSet), (Codes{"100001", "100002"}));
  for (const TBaseItem* item : TItemManager::Instance().Members())
    EXPECT_EQ(item->IsAddItem, 0) << "catalogue " << item->ItemCode;

  // The next examinee is proposed what the first one added, and adds the check set.
  TFullCheckResult engine;
  engine.Load("BarID = 'B7'");
  TItem& proposal = engine.ProposeReCheckItems();
  ASSERT_EQ(MemberCodes(proposal), Codes{"100003"});
  TItemPicker picker(proposal);
  EXPECT_EQ(picker.Untick("100003"), TPick::kProposedKept) << "proposed, whatever came before";
  ASSERT_EQ(picker.Tick("900001"), TPick::kAdded);
  EXPECT_EQ(MemberCodes(*proposal.Members().back()), (Codes{"100001", "100002"}));
  const std::string second = engine.RegisterReCheck("", notices_);
  // 100003 and its members were proposed; what the set brought was added (its
  // 100002 excluded again, by its 100001).
  EXPECT_EQ(StoredFlags(second), "000101:2 000102:2 000105:0 000106:0 100001:2 100003:0");
}

TEST_F(ItemPickerTest, ChoicesByTypeInCatalogueOrderAndTheEntriesToTick) {
  Exec(
      "insert into TJItem(ItemID, ItemCode, ItemName, ItemType, ItemsString, IsHaveExamProcess) "
      "values (31, '100009', '谷丙转氨酶', 1, '000103;', 1)");
  TFullCheckResult engine;
  engine.Load("BarID = 'B0'");
  TItem& proposal = engine.ProposeReCheckItems();  // 100001 血压, 000103 谷丙转氨酶
  TItemPicker picker(proposal);
  picker.LoadChoices();
  auto names = [&](int type) {
    Codes out;
    for (const TBaseItem* item : picker.Choices(type)) out.push_back(item->ItemCode);
    return out;
  };
  EXPECT_EQ(names(2), Codes{"900001"});
  EXPECT_EQ(names(1).size(), 4u);
  EXPECT_EQ(names(0).size(), 7u);
  EXPECT_TRUE(picker.Choices(3).empty());
  // Each member's entry by name: a single item before a combined item of that name.
  const std::vector<TBaseItem*> ticks = picker.ChoicesToTick();
  ASSERT_EQ(ticks.size(), 2u);
  EXPECT_EQ(ticks[0], picker.Choice("100001"));
  EXPECT_EQ(ticks[1], picker.Choice("000103"));
}

TEST_F(ItemPickerTest, TheProposalSaysWhyEachItemIsThere) {
  Exec(
      "insert into TJReCheckItemRecords(ProcessName, CheckItemNames, reCheckItemcodes, PRI) values "
      "('血压复查', '100001;100003;', '100001;', 3), ('肝功能复查', '100002;100001;', '000103;', "
      "1);"
      "insert into TJHazardCheckItem(HazardName, CareerName, ItemCode) values "
      "('噪声', '在岗期间', '100003'), ('苯', '在岗期间', '900001'), ('苯', '离岗时', '100001'),"
      // Listed itself and contained in a listed item: the containing flag wins.
      "('苯', '在岗期间', '100001');"
      "update TJCheckResults set ResultValue = '56' where BarID = 'B2' and ItemCode = '000103';"
      "update TJCheckResults set ResultValue = '150', ResultFlag = 2 "
      "where BarID = 'B2' and ItemCode = '000101';");
  TFullCheckResult engine;
  engine.Load("BarID = 'B0'");
  TItem& proposal = engine.ProposeReCheckItems();
  ASSERT_EQ(MemberCodes(proposal), (Codes{"100001", "100003", "100002"}));
  ASSERT_EQ(proposal.Reasons.size(), 3u);

  const TProposalReason& pressure = *proposal.ReasonFor("100001");
  ASSERT_EQ(pressure.Results.size(), 2u) << "from its own result and from 000103's rule";
  EXPECT_EQ(pressure.Results[0].ResultCode, "100001");
  EXPECT_EQ(pressure.Results[0].TestID, 2);
  EXPECT_EQ(pressure.Results[0].Value, "收缩压 150") << "the member found abnormal";
  EXPECT_TRUE(pressure.Results[0].ByRule);
  EXPECT_EQ(pressure.Results[0].RulePRI, 3);
  EXPECT_EQ(pressure.Results[1].ResultCode, "000103");
  EXPECT_EQ(pressure.Results[1].Value, "56");
  EXPECT_EQ(pressure.Results[1].RulePRI, 1);
  ASSERT_EQ(pressure.Hazards.size(), 1u);
  EXPECT_EQ(pressure.Hazards[0].Flag, 1);
  EXPECT_EQ(pressure.Hazards[0].Hazards, Codes{"苯"});
  EXPECT_EQ(pressure.Hazards[0].Career, "在岗期间");

  const TProposalReason& hearing = *proposal.ReasonFor("100003");
  ASSERT_EQ(hearing.Hazards.size(), 1u);
  EXPECT_EQ(hearing.Hazards[0].Flag, 2);
  EXPECT_EQ(hearing.Hazards[0].Hazards, Codes{"噪声"});
  EXPECT_NE(hearing.Summary().find("噪声"), std::string::npos) << hearing.Summary();
  EXPECT_NE(hearing.Details().find("复检规则（优先级 3）：血压复查"), std::string::npos)
      << hearing.Details();

  // The flags are the ones the registration stores.
  const std::string bar = engine.RegisterReCheck("", notices_);
  for (const TProposalReason& reason : proposal.Reasons)
    for (const THazardOrigin& h : reason.Hazards)
      EXPECT_EQ(Query("select ItemMustCheck from TJCheckResults where BarID = '" + bar +
                      "' and ItemCode = '" + h.ItemCode + "'"),
                std::to_string(h.Flag))
          << h.ItemCode;
}

TEST_F(ItemPickerTest, AProposalWithoutRulesOrResultsExplainsWhatItHas) {
  // A quote in a hazard name is a value, not SQL.
  Exec("update TJPersonRecs set HazardName = 'O''Neil粉尘;', CareerName = '在''岗'");
  TFullCheckResult engine;
  engine.Load("BarID = 'B1'");  // entered by a re-check visit: the latest is B2 all the same
  TItem& proposal = engine.ProposeReCheckItems();
  ASSERT_EQ(proposal.Reasons.size(), 2u);
  EXPECT_FALSE(proposal.Reasons[0].Results[0].ByRule);
  EXPECT_EQ(proposal.Reasons[1].Results[0].ResultCode, "000103");
  EXPECT_EQ(proposal.Reasons[1].Hazards.size(), 0u) << "a single item has no hazard flag";
  RebuildSelection(proposal, "100002;");
  EXPECT_TRUE(proposal.Reasons.empty()) << "a selection built otherwise has none";
}

}  // namespace
}  // namespace korva
