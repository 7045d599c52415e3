// The rule setup workflow against the embedded database: the rule tree, the tick
// list, and the add, edit, delete and save operations with their messages.
//
// Catalogue (catalogue order: by type, then by name):
//   000002 尿常规  single, exam step      000006 听力     single, no exam step
//   000004 心电图  single, exam step      000010 血液组合 combined (exam flag set)
//   E07    眼科    single, exam step      000020 胸片     check set of the same name
//   000003 肝功能  single, exam step
//   000005 胸片    single, exam step
//   000001 血常规  single, exam step
#include "recheck/RuleSetup.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "catalogue/ItemManager.h"
#include "common/Exceptions.h"
#include "common/Format.h"
#include "recheck/ReItemSet.h"
#include "support/SchemaDb.h"

namespace korva {
namespace {

using Names = std::vector<std::string>;

class RuleSetupTest : public test::SchemaDbTest {
 protected:
  void SetUp() override {
    SchemaDbTest::SetUp();
    delete TItemManager::AccessInstance(0);
    AddItem(1, "000001", "血常规", 0, true);
    AddItem(2, "000002", "尿常规", 0, true);
    AddItem(3, "000003", "肝功能", 0, true);
    AddItem(4, "000004", "心电图", 0, true);
    AddItem(5, "000005", "胸片", 0, true);
    AddItem(6, "000006", "听力", 0, false);
    AddItem(7, "E07", "眼科", 0, true);
    AddItem(10, "000010", "血液组合", 1, true, "000001;000003;");
    AddItem(20, "000020", "胸片", 2, false, "000005;000006;");
    set_ = std::make_unique<TReItemSet>(*pool_);
    setup_ = std::make_unique<TRuleSetup>(*set_);
  }
  void TearDown() override {
    setup_.reset();
    set_.reset();
    delete TItemManager::AccessInstance(0);
    SchemaDbTest::TearDown();
  }

  void AddItem(int id, const std::string& code, const std::string& name, int type, bool exam,
               const std::string& items = "") {
    Exec(FormatSQL(
        "insert into TJItem (ItemID, ItemCode, ItemName, ItemType, ItemsString, "
        "IsHaveExamProcess) values (%d, '%s', '%s', %d, '%s', %d)",
        id, code, name, type, items, exam ? 1 : 0));
  }
  void AddRule(int id, const std::string& codes, int pri, const std::string& items = "",
               const std::string& process = "") {
    Exec(FormatSQL(
        "insert into TJReCheckItemRecords (ID, ProcessName, CheckItemNames, reCheckItemcodes, "
        "PRI) values (%d, '%s', '%s', '%s', %d)",
        id, process, items, codes, pri));
  }
  // One column of the rule row with that ID.
  std::string RuleColumn(int id, const std::string& column) {
    return Query("select " + column + " from TJReCheckItemRecords where ID = " +
                 std::to_string(id));
  }

  Names TreeNames() const {
    Names names;
    for (const TRuleNode& node : setup_->RuleTree()) names.push_back(node.ItemName);
    return names;
  }
  Names TreeCodes() const {
    Names codes;
    for (const TRuleNode& node : setup_->RuleTree()) codes.push_back(node.Item->ItemCode);
    return codes;
  }
  Names ListCodes() const {
    Names codes;
    for (const TItemEntry& entry : setup_->ItemList()) codes.push_back(entry.Item->ItemCode);
    return codes;
  }
  Names TickedCodes() const {
    Names codes;
    for (size_t i = 0; i < setup_->ItemList().size(); ++i)
      if (setup_->Ticks()[i]) codes.push_back(setup_->ItemList()[i].Item->ItemCode);
    return codes;
  }

  std::unique_ptr<TReItemSet> set_;
  std::unique_ptr<TRuleSetup> setup_;
};

TEST_F(RuleSetupTest, TreeListsTheRulesByPriorityNamedAfterTheFirstCodesItem) {
  AddRule(1, "000001;", 5);
  AddRule(2, "000004;000001;", 1);
  AddRule(3, "000010;", 3);
  AddRule(4, "E07", 9);  // no ";" at all: the whole text is the code
  setup_->FillRuleTree();
  EXPECT_EQ(TreeNames(), (Names{"心电图", "血液组合", "血常规", "眼科"}));
  EXPECT_EQ(TreeCodes(), (Names{"000004", "000010", "000001", "E07"}));
  EXPECT_EQ(setup_->RuleTree()[0].Item, TItemManager::Instance().FindByCode("000004"));

  // reading again rebuilds the tree rather than adding to it
  Exec("delete from TJReCheckItemRecords where ID = 3");
  setup_->FillRuleTree();
  EXPECT_EQ(TreeNames(), (Names{"心电图", "血常规", "眼科"}));
}

TEST_F(RuleSetupTest, FirstCodeIsTheTextBeforeTheFirstSeparator) {
  EXPECT_EQ(TRuleSetup::FirstCode("000012;000034;"), "000012");
  EXPECT_EQ(TRuleSetup::FirstCode("000012"), "000012");
  EXPECT_EQ(TRuleSetup::FirstCode(";000034;"), "");
  EXPECT_EQ(TRuleSetup::FirstCode(""), "");
}

TEST_F(RuleSetupTest, UnknownFirstCodeRaisesTheItemNotFoundErrorAndKeepsEarlierNodes) {
  AddRule(1, "000001;", 1);
  AddRule(2, "000099;000001;", 2);
  AddRule(3, "000004;", 3);
  try {
    setup_->Show();
    ADD_FAILURE() << "no error raised";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(),
              "在项目加载过程中，没有项目找到指定的项目[000099]，请校对项目的设置，"
              "是否存在所包含项目没有定义的现象。");
  }
  EXPECT_EQ(TreeNames(), (Names{"血常规"}));
  EXPECT_TRUE(setup_->ItemList().empty()) << "the tick list is filled after the tree only";
}

TEST_F(RuleSetupTest, ResolveItemAndFindItemByName) {
  EXPECT_EQ(set_->ResolveItem("000003")->ItemName, "肝功能");
  EXPECT_EQ(set_->ResolveItem(" 000003 ")->ItemCode, "000003");
  EXPECT_THROW(set_->ResolveItem("000099"), Exception);
  // the first item of that name in catalogue order: the single item before the check set
  EXPECT_EQ(set_->FindItemByName("胸片")->ItemCode, "000005");
  EXPECT_EQ(set_->FindItemByName("血液组合")->ItemCode, "000010");
  EXPECT_EQ(set_->FindItemByName("胸"), nullptr);
  EXPECT_EQ(set_->FindItemByName("胸片 "), nullptr);
}

TEST_F(RuleSetupTest, FindRuleByCodeIgnoresLetterCaseAndMatchesAnyPart) {
  AddRule(1, "000001;", 1);
  AddRule(2, "e07;000003;", 2);
  AddRule(3, "E07;", 3);
  ASSERT_EQ(set_->LoadRules(), 0);
  ASSERT_EQ(set_->RuleCount(), 3);
  EXPECT_EQ(set_->GetRule(1)->ID, 2);
  EXPECT_EQ(set_->FindRuleByCode("E07")->ID, 2);  // the first in Rules order
  EXPECT_EQ(set_->FindRuleByCode("e07")->ID, 2);
  EXPECT_EQ(set_->FindRuleByCode("000003")->ID, 2);
  EXPECT_EQ(set_->FindRuleByCode("0001")->ID, 1);  // text containment
  EXPECT_EQ(set_->FindRuleByCode("000099"), nullptr);
}

TEST_F(RuleSetupTest, TickListHoldsSingleItemsWithAnExamStepInCatalogueOrder) {
  setup_->Show();
  EXPECT_EQ(ListCodes(), (Names{"000002", "000004", "E07", "000003", "000005", "000001"}));
  EXPECT_EQ(setup_->ItemList()[0].ItemName, "尿常规");
  EXPECT_EQ(setup_->Ticks(), std::vector<bool>(6, false));
  EXPECT_EQ(setup_->CheckedItemCodes(), "");
}

TEST_F(RuleSetupTest, TicksFollowACodesTextAndGiveTheCodesBackInListOrder) {
  setup_->FillItemList();
  setup_->CheckItemsOf("000001;e07;000003;000006;000099;");
  EXPECT_EQ(TickedCodes(), (Names{"E07", "000003", "000001"}));
  EXPECT_EQ(setup_->CheckedItemCodes(), "E07;000003;000001;");

  setup_->CheckItemsOf("000002;");  // earlier ticks are cleared
  EXPECT_EQ(setup_->CheckedItemCodes(), "000002;");
  setup_->SetTick(5, true);
  EXPECT_EQ(setup_->CheckedItemCodes(), "000002;000001;");
  setup_->CheckItemsOf("");
  EXPECT_EQ(setup_->CheckedItemCodes(), "");
}

TEST_F(RuleSetupTest, SelectingARuleNodeTicksItsItems) {
  AddRule(1, "000001;", 4, "000003;000005;", "blood");
  AddRule(2, "000004;", 2, "000002;");
  setup_->Show();
  const TReCheckItemRecord* rule = setup_->SelectRule("血常规");
  ASSERT_NE(rule, nullptr);
  EXPECT_EQ(rule->ProcessName, "blood");
  EXPECT_EQ(rule->PRI, 4);
  EXPECT_EQ(TickedCodes(), (Names{"000003", "000005"}));

  // the root (or nothing) leaves the ticks as they are
  EXPECT_EQ(setup_->SelectRule(""), nullptr);
  EXPECT_EQ(setup_->SelectRule("尿常规"), nullptr);
  EXPECT_EQ(TickedCodes(), (Names{"000003", "000005"}));
}

TEST_F(RuleSetupTest, AddRuleStoresANewRuleAndRebuildsTheTree) {
  AddRule(1, "000001;", 5);
  setup_->Show();
  const TRuleOutcome outcome = setup_->AddRule("心电图", "", "2");
  EXPECT_TRUE(outcome.ok);
  EXPECT_EQ(outcome.message, "");
  ASSERT_EQ(Count("TJReCheckItemRecords"), 2);
  const std::string id = Query("select ID from TJReCheckItemRecords where ID <> 1");
  const int newId = std::stoi(id);
  EXPECT_EQ(RuleColumn(newId, "reCheckItemcodes"), "000004;");
  EXPECT_EQ(RuleColumn(newId, "PRI"), "2");
  EXPECT_EQ(RuleColumn(newId, "CheckItemNames"), "");
  EXPECT_EQ(RuleColumn(newId, "ProcessName"), "");
  EXPECT_EQ(TreeNames(), (Names{"心电图", "血常规"}));

  // an empty priority is 0; the name may be of any item type
  EXPECT_TRUE(setup_->AddRule("血液组合", "p", "").ok);
  EXPECT_EQ(Query("select PRI from TJReCheckItemRecords where reCheckItemcodes = '000010;'"),
            "0");
  EXPECT_EQ(
      Query("select ProcessName from TJReCheckItemRecords where reCheckItemcodes = '000010;'"),
      "p");
  EXPECT_EQ(TreeNames(), (Names{"血液组合", "心电图", "血常规"}));
}

TEST_F(RuleSetupTest, AddingARuleForAnItemThatHasOneWarnsAndStoresNothing) {
  AddRule(1, "000001;", 5);
  AddRule(2, "000004;000003;", 6);
  setup_->Show();
  const TRuleOutcome outcome = setup_->AddRule("血常规", "", "1");
  EXPECT_FALSE(outcome.ok);
  EXPECT_EQ(outcome.message, "已有此项目对应记录，不能重复添加！");
  EXPECT_EQ(Count("TJReCheckItemRecords"), 2);
  EXPECT_EQ(RuleColumn(1, "PRI"), "5");

  // only exactly the same code list counts as a duplicate
  EXPECT_TRUE(setup_->AddRule("心电图", "", "1").ok);
  EXPECT_EQ(Count("TJReCheckItemRecords"), 3);
}

TEST_F(RuleSetupTest, DialogChecksRefuseBeforeAnythingIsStored) {
  setup_->Show();
  const TRuleOutcome noName = setup_->AddRule("", "", "1");
  EXPECT_FALSE(noName.ok);
  EXPECT_EQ(noName.message, "请选择项目名称!");

  const TRuleOutcome letters = setup_->AddRule("血常规", "", "1a");
  EXPECT_FALSE(letters.ok);
  EXPECT_EQ(letters.message, "'1a' is not a valid integer value");

  const TRuleOutcome tooLarge = setup_->AddRule("血常规", "", "4294967296");
  EXPECT_FALSE(tooLarge.ok);
  EXPECT_EQ(tooLarge.message, "'4294967296' is not a valid integer value");

  // an empty name is reported before a bad priority
  EXPECT_EQ(setup_->AddRule("", "", "x").message, "请选择项目名称!");

  const TRuleOutcome unknown = setup_->AddRule("不存在", "", "1");
  EXPECT_FALSE(unknown.ok);
  EXPECT_NE(unknown.message.find("不存在"), std::string::npos) << unknown.message;

  EXPECT_EQ(Count("TJReCheckItemRecords"), 0);
  EXPECT_TRUE(setup_->RuleTree().empty());
}

TEST_F(RuleSetupTest, EditRuleChangesProcessAndPriorityOfTheSelectedRuleOnly) {
  AddRule(1, "000001;", 5, "000003;", "old");
  AddRule(2, "000004;", 6, "000002;", "other");
  AddRule(3, "000001;", 9);  // same codes: only the selected rule's row changes
  setup_->Show();
  const TRuleOutcome outcome = setup_->EditRule("血常规", "血常规", "new", "8");
  EXPECT_TRUE(outcome.ok);
  EXPECT_EQ(outcome.message, "");
  EXPECT_EQ(RuleColumn(1, "ProcessName"), "new");
  EXPECT_EQ(RuleColumn(1, "PRI"), "8");
  EXPECT_EQ(RuleColumn(1, "reCheckItemcodes"), "000001;");
  EXPECT_EQ(RuleColumn(1, "CheckItemNames"), "000003;");
  EXPECT_EQ(RuleColumn(2, "PRI"), "6");
  EXPECT_EQ(RuleColumn(3, "PRI"), "9");
  EXPECT_EQ(RuleColumn(3, "ProcessName"), "");
  EXPECT_EQ(TreeNames(), (Names{"心电图", "血常规", "血常规"}));
}

TEST_F(RuleSetupTest, EditRuleRefusalsChangeNothing) {
  AddRule(1, "000001;", 5, "", "old");
  setup_->Show();
  const TRuleOutcome root = setup_->EditRule("", "血常规", "x", "1");
  EXPECT_FALSE(root.ok);
  EXPECT_EQ(root.message, "");
  EXPECT_EQ(setup_->EditRule("血常规", "", "x", "1").message, "请选择项目名称!");
  EXPECT_EQ(setup_->EditRule("血常规", "血常规", "x", "z").message,
            "'z' is not a valid integer value");
  const TRuleOutcome otherItem = setup_->EditRule("血常规", "心电图", "x", "1");
  EXPECT_FALSE(otherItem.ok);
  EXPECT_FALSE(otherItem.message.empty());
  EXPECT_EQ(RuleColumn(1, "ProcessName"), "old");
  EXPECT_EQ(RuleColumn(1, "PRI"), "5");
  EXPECT_EQ(RuleColumn(1, "reCheckItemcodes"), "000001;");
}

TEST_F(RuleSetupTest, DeleteRuleRemovesTheSelectedRuleOnly) {
  AddRule(1, "000001;", 1);
  AddRule(2, "000004;", 2);
  AddRule(3, "000003;", 3);
  setup_->Show();
  EXPECT_FALSE(setup_->DeleteRule("").ok);  // the root: nothing happens
  EXPECT_EQ(Count("TJReCheckItemRecords"), 3);

  const TRuleOutcome outcome = setup_->DeleteRule("心电图");
  EXPECT_TRUE(outcome.ok);
  EXPECT_EQ(outcome.message, "");
  EXPECT_EQ(Count("TJReCheckItemRecords"), 2);
  EXPECT_EQ(Count("TJReCheckItemRecords", "ID = 2"), 0);
  EXPECT_EQ(TreeNames(), (Names{"血常规", "肝功能"}));
}

TEST_F(RuleSetupTest, SaveItemsStoresTheTickedCodesInListOrder) {
  AddRule(1, "000001;", 1, "000006;000002;", "keep");
  AddRule(2, "000004;", 2, "000005;");
  setup_->Show();
  ASSERT_NE(setup_->SelectRule("血常规"), nullptr);
  EXPECT_EQ(TickedCodes(), (Names{"000002"}));  // 000006 has no exam step: no tick

  const TRuleOutcome outcome = setup_->SaveItems("血常规", "000001;000006;e07;000002;");
  EXPECT_TRUE(outcome.ok);
  EXPECT_EQ(outcome.message, "保存成功!");
  EXPECT_EQ(RuleColumn(1, "CheckItemNames"), "000002;E07;000001;");
  EXPECT_EQ(RuleColumn(1, "ProcessName"), "keep");
  EXPECT_EQ(RuleColumn(2, "CheckItemNames"), "000005;");

  // the saved ticks show again when the node is selected later
  setup_->SelectRule("心电图");
  setup_->SelectRule("血常规");
  EXPECT_EQ(TickedCodes(), (Names{"000002", "E07", "000001"}));

  // nothing ticked stores an empty list; the root saves nothing
  EXPECT_TRUE(setup_->SaveItems("血常规", "").ok);
  EXPECT_EQ(RuleColumn(1, "CheckItemNames"), "");
  const TRuleOutcome root = setup_->SaveItems("", "000002;");
  EXPECT_FALSE(root.ok);
  EXPECT_EQ(root.message, "");
  EXPECT_EQ(RuleColumn(1, "CheckItemNames"), "");
}

TEST_F(RuleSetupTest, SavedTicksDropCodesOfItemsWithoutAnExamStep) {
  AddRule(1, "000004;", 1, "000006;000010;000003;");
  setup_->Show();
  setup_->SelectRule("心电图");
  EXPECT_EQ(setup_->SaveItems("心电图", setup_->CheckedItemCodes()).message, "保存成功!");
  EXPECT_EQ(RuleColumn(1, "CheckItemNames"), "000003;");
}

TEST_F(RuleSetupTest, DatabaseFailuresComeBackWithTheRuleMessagesAndKeepTheTree) {
  AddRule(1, "000001;", 1);
  AddRule(2, "000004;", 2);
  setup_->Show();
  Exec("create trigger NoUpdate before update on TJReCheckItemRecords "
       "begin select raise(abort, 'refused'); end;"
       "create trigger NoInsert before insert on TJReCheckItemRecords "
       "begin select raise(abort, 'refused'); end;");

  const TRuleOutcome save = setup_->SaveItems("血常规", "000002;");
  EXPECT_FALSE(save.ok);
  EXPECT_EQ(save.message.rfind("更新数据表时出现错误!", 0), 0u) << save.message;

  Exec("delete from TJReCheckItemRecords where ID = 2");  // visible only after a rebuild
  const TRuleOutcome edit = setup_->EditRule("血常规", "血常规", "x", "7");
  EXPECT_FALSE(edit.ok);
  EXPECT_EQ(edit.message.rfind("更新数据表时出现错误!", 0), 0u) << edit.message;
  EXPECT_EQ(TreeNames(), (Names{"血常规", "心电图"}));

  const TRuleOutcome add = setup_->AddRule("肝功能", "", "3");
  EXPECT_FALSE(add.ok);
  EXPECT_EQ(add.message.rfind("保存信息时出现错误!", 0), 0u) << add.message;
  EXPECT_EQ(TreeNames(), (Names{"血常规", "心电图"}));
  EXPECT_EQ(RuleColumn(1, "PRI"), "1");
  EXPECT_EQ(Count("TJReCheckItemRecords"), 1);
}

}  // namespace
}  // namespace korva
