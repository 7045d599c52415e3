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
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "catalogue/ItemManager.h"
#include "common/Exceptions.h"
#include "common/Format.h"
#include "recheck/ReItemSet.h"
#include "recheck/RuleSetup.h"
#include "support/SchemaDb.h"

namespace korva {
namespace {

using Names = std::vector<std::string>;

// Fixture that builds the catalogue described in the file header. It then builds a TReItemSet over
// the pool, and a TRuleSetup from that set.
class RuleSetupTest : public test::SchemaDbTest {
 protected:
  void SetUp() override {
    SchemaDbTest::SetUp();
    if (IsSkipped()) return;  // no server for this engine
    delete TItemManager::AccessInstance(0);
    AddItem(1, "000001", "血常规", 0, true);
    AddItem(2, "000002", "尿常规", 0, true);
    AddItem(3, "000003", "肝功能", 0, true);
    AddItem(4, "000004", "心电图", 0, true);
    AddItem(5, "000005", "胸片", 0, true);
    AddItem(6, "000006", "听力", 0, false);
    AddItem(7, "E07", "眼科", 0, true);
    // Item 000010 is a combined item (type 1) and 000020 is a check set (type 2). Both keep their
    // member codes in ItemsString and both stay out of the tick list.
    AddItem(10, "000010", "血液组合", 1, true, "000001;000003;");
    AddItem(20, "000020", "胸片", 2, false, "000005;000006;");
    set_ = std::make_unique<TReItemSet>(*pool_);
    // `setup_` is built from `*set_`, so TearDown releases `setup_` before `set_`.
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
    // The exam flag is stored as 1 or 0.
    Exec(
        FormatSQL("insert into TJItem (ItemID, ItemCode, ItemName, ItemType, ItemsString, "
                  "IsHaveExamProcess) values (%d, '%s', '%s', %d, '%s', %d)",
                  id, code, name, type, items, exam ? 1 : 0));
  }
  // Argument order differs from the column order: `codes` goes to reCheckItemcodes, which names
  // the rule, and `items` goes to CheckItemNames, which holds the ticked items.
  void AddRule(int id, const std::string& codes, int pri, const std::string& items = "",
               const std::string& process = "") {
    Exec(FormatSQL(
        "insert into TJReCheckItemRecords (ID, ProcessName, CheckItemNames, reCheckItemcodes, "
        "PRI) values (%d, '%s', '%s', '%s', %d)",
        id, process, items, codes, pri));
  }
  // One column of the rule row with that ID.
  std::string RuleColumn(int id, const std::string& column) {
    return Query("select " + column +
                 " from TJReCheckItemRecords where ID = " + std::to_string(id));
  }

  // Maps a shown name to a tree node index through NodeOfName. The tests pass "" to reach the
  // root.
  int Node(const std::string& name) const { return setup_->NodeOfName(name); }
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
  // Ticks() is read in step with ItemList() by index, so both must have the same length.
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
  // Priorities 5, 1, 3 and 9 give the tree order rule 2, rule 3, rule 1, rule 4. Each node is
  // named after the item of its first code.
  AddRule(1, "000001;", 5);
  AddRule(2, "000004;000001;", 1);
  AddRule(3, "000010;", 3);
  AddRule(4, "E07", 9);  // no ";" at all: the whole text is the code
  setup_->FillRuleTree();
  EXPECT_EQ(TreeNames(), (Names{"心电图", "血液组合", "血常规", "眼科"}));
  EXPECT_EQ(TreeCodes(), (Names{"000004", "000010", "000001", "E07"}));
  // A node points at the catalogue's own item object, not at a copy.
  EXPECT_EQ(setup_->RuleTree()[0].Item, TItemManager::Instance().FindByCode("000004"));

  // reading again rebuilds the tree rather than adding to it
  Exec("delete from TJReCheckItemRecords where ID = 3");
  // The tree is rebuilt from the table, so the deleted rule 3 disappears.
  setup_->FillRuleTree();
  EXPECT_EQ(TreeNames(), (Names{"心电图", "血常规", "眼科"}));
}

TEST_F(RuleSetupTest, FirstCodeIsTheTextBeforeTheFirstSeparator) {
  // The first code is the text before the first ";": the whole text if there is none, and "" if
  // the text starts with one.
  EXPECT_EQ(TRuleSetup::FirstCode("000012;000034;"), "000012");
  EXPECT_EQ(TRuleSetup::FirstCode("000012"), "000012");
  EXPECT_EQ(TRuleSetup::FirstCode(";000034;"), "");
  EXPECT_EQ(TRuleSetup::FirstCode(""), "");
}

TEST_F(RuleSetupTest, UnknownFirstCodeIsANodeNamedByItsCodeAndWarnedOnce) {
  AddRule(1, "000001;", 1);
  // Rule 2 starts with the unknown code 000099 and ticks 000002. X98 in rule 4 is unknown too.
  AddRule(2, "000099;000001;", 2, "000002;");
  AddRule(3, "000004;", 3);
  AddRule(4, "X98;", 4);
  setup_->Show();
  EXPECT_EQ(TreeNames(), (Names{"血常规", "000099", "心电图", "X98"}));
  const TRuleNode& unknown = setup_->RuleTree()[1];
  EXPECT_TRUE(unknown.Unknown);
  EXPECT_EQ(unknown.Item, nullptr);
  EXPECT_EQ(unknown.RuleID, 2);
  EXPECT_FALSE(setup_->RuleTree()[2].Unknown);
  // One warning line per unknown code, in tree order, joined by "\n", with no trailing newline.
  EXPECT_EQ(setup_->TreeWarning(),
            "在项目加载过程中，没有项目找到指定的项目[000099]，请校对项目的设置，"
            "是否存在所包含项目没有定义的现象。\n"
            "在项目加载过程中，没有项目找到指定的项目[X98]，请校对项目的设置，"
            "是否存在所包含项目没有定义的现象。");
  EXPECT_EQ(setup_->ItemList().size(), 6u) << "the tick list is filled all the same";

  // the stale rule shows its ticks and can be deleted; the warning goes with it
  ASSERT_NE(setup_->SelectRule(1), nullptr);
  EXPECT_EQ(TickedCodes(), (Names{"000002"}));
  // its name is no catalogue item, so a change is refused naming it
  const TRuleOutcome edit = setup_->EditRule(1, "000099", "", "5");
  EXPECT_FALSE(edit.ok);
  EXPECT_NE(edit.message.find("000099"), std::string::npos) << edit.message;
  EXPECT_EQ(RuleColumn(2, "PRI"), "2");
  // Deleting node 1 removes rule 2, rebuilds the tree and drops the 000099 warning line.
  EXPECT_TRUE(setup_->DeleteRule(1).ok);
  EXPECT_EQ(Count("TJReCheckItemRecords", "ID = 2"), 0);
  EXPECT_EQ(TreeNames(), (Names{"血常规", "心电图", "X98"}));
  EXPECT_EQ(setup_->TreeWarning(),
            "在项目加载过程中，没有项目找到指定的项目[X98]，请校对项目的设置，"
            "是否存在所包含项目没有定义的现象。");
}

TEST_F(RuleSetupTest, EveryNodeReachesItsOwnRuleAlsoWhenRulesShareAnItem) {
  // two rules for 血常规, and 000001 is also inside the longer code of rule 3
  AddRule(1, "000001;", 1, "000002;", "first");
  AddRule(2, "000001;", 2, "000004;", "second");
  AddRule(3, "000004;000001;", 3, "000003;");
  setup_->Show();
  EXPECT_EQ(TreeNames(), (Names{"血常规", "血常规", "心电图"}));
  EXPECT_EQ(setup_->SelectRule(2)->ID, 3);
  EXPECT_EQ(setup_->SelectRule(1)->ProcessName, "second");
  EXPECT_EQ(TickedCodes(), (Names{"000004"}));

  // Index 0 of the tick list is 000002. Saving node 1 writes rule 2's ticks in list order, leaving
  // rule 1's ticks alone.
  setup_->SetTick(0, true);  // 尿常规
  EXPECT_TRUE(setup_->SaveItems(1).ok);
  EXPECT_EQ(RuleColumn(2, "CheckItemNames"), "000002;000004;");
  EXPECT_EQ(RuleColumn(1, "CheckItemNames"), "000002;");

  // Raising rule 2's PRI to 7 moves it to the end of the tree. outcome.node reports its new index,
  // 2.
  const TRuleOutcome edit = setup_->EditRule(1, "血常规", "changed", "7");
  ASSERT_TRUE(edit.ok) << edit.message;
  EXPECT_EQ(RuleColumn(2, "PRI"), "7");
  EXPECT_EQ(RuleColumn(1, "ProcessName"), "first");
  EXPECT_EQ(TreeNames(), (Names{"血常规", "心电图", "血常规"}));
  EXPECT_EQ(edit.node, 2) << "the changed rule is found again after the rebuild";

  // Node 2 is rule 2 again after the rebuild.
  EXPECT_TRUE(setup_->DeleteRule(2).ok);
  EXPECT_EQ(Count("TJReCheckItemRecords", "ID = 2"), 0);
  EXPECT_EQ(Count("TJReCheckItemRecords"), 2);
  EXPECT_EQ(TreeNames(), (Names{"血常规", "心电图"}));
}

TEST_F(RuleSetupTest, ResolveItemAndFindItemByName) {
  EXPECT_EQ(set_->ResolveItem("000003")->ItemName, "肝功能");
  // The code is trimmed before lookup, and an unknown code throws. FindItemByName needs an exact
  // match, and returns the first item with that name in catalogue order.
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
  // LoadRules returns 0 here. Rules are ordered by PRI, so GetRule(1) is the PRI 2 rule, ID 2.
  ASSERT_EQ(set_->LoadRules(), 0);
  ASSERT_EQ(set_->RuleCount(), 3);
  EXPECT_EQ(set_->GetRule(1)->ID, 2);
  EXPECT_EQ(set_->FindRuleByCode("E07")->ID, 2);  // the first in Rules order
  EXPECT_EQ(set_->FindRuleByCode("e07")->ID, 2);
  EXPECT_EQ(set_->FindRuleByCode("000003")->ID, 2);
  // Matching is by text containment, so "0001" is found inside "000001;".
  EXPECT_EQ(set_->FindRuleByCode("0001")->ID, 1);  // text containment
  EXPECT_EQ(set_->FindRuleByCode("000099"), nullptr);
}

TEST_F(RuleSetupTest, TickListHoldsSingleItemsWithAnExamStepInCatalogueOrder) {
  setup_->Show();
  // Only single items with an exam step are listed: 000006, 000010 and 000020 are left out. Order
  // is by type, then by name, as in the header.
  EXPECT_EQ(ListCodes(), (Names{"000002", "000004", "E07", "000003", "000005", "000001"}));
  EXPECT_EQ(setup_->ItemList()[0].ItemName, "尿常规");
  EXPECT_EQ(setup_->Ticks(), std::vector<bool>(6, false));
  EXPECT_EQ(setup_->CheckedItemCodes(), "");
}

TEST_F(RuleSetupTest, TicksFollowACodesTextAndGiveTheCodesBackInListOrder) {
  setup_->FillItemList();
  // Codes are matched whole and ignoring case, so "e07" ticks E07. 000006 and 000099 are not in
  // the list and are skipped. CheckedItemCodes returns the ticked codes in list order, each
  // followed by ";".
  setup_->CheckItemsOf("000001;e07;000003;000006;000099;");
  EXPECT_EQ(TickedCodes(), (Names{"E07", "000003", "000001"}));
  EXPECT_EQ(setup_->CheckedItemCodes(), "E07;000003;000001;");

  setup_->CheckItemsOf("000002;");  // earlier ticks are cleared
  EXPECT_EQ(setup_->CheckedItemCodes(), "000002;");
  // Index 5 is 000001.
  setup_->SetTick(5, true);
  EXPECT_EQ(setup_->CheckedItemCodes(), "000002;000001;");
  setup_->CheckItemsOf("");
  EXPECT_EQ(setup_->CheckedItemCodes(), "");
}

TEST_F(RuleSetupTest, SelectingARuleNodeTicksItsItems) {
  AddRule(1, "000001;", 4, "000003;000005;", "blood");
  AddRule(2, "000004;", 2, "000002;");
  setup_->Show();
  // Selecting a rule's node returns that rule's record and ticks its items. The root, or a name no
  // rule node carries, returns null and leaves the ticks unchanged.
  const TReCheckItemRecord* rule = setup_->SelectRule(Node("血常规"));
  ASSERT_NE(rule, nullptr);
  EXPECT_EQ(rule->ProcessName, "blood");
  EXPECT_EQ(rule->PRI, 4);
  EXPECT_EQ(TickedCodes(), (Names{"000003", "000005"}));

  // the root (or nothing) leaves the ticks as they are
  EXPECT_EQ(setup_->SelectRule(Node("")), nullptr);
  EXPECT_EQ(setup_->SelectRule(Node("尿常规")), nullptr);
  EXPECT_EQ(TickedCodes(), (Names{"000003", "000005"}));
}

TEST_F(RuleSetupTest, AddRuleStoresANewRuleAndRebuildsTheTree) {
  AddRule(1, "000001;", 5);
  setup_->Show();
  // The name becomes the code list "000004;". The new rule gets PRI 2, so it sorts before rule 1
  // (PRI 5) and lands at node 0.
  const TRuleOutcome outcome = setup_->AddRule("心电图", "", "2");
  EXPECT_TRUE(outcome.ok);
  EXPECT_EQ(outcome.message, "");
  EXPECT_EQ(outcome.node, 0) << "the new rule's node, to select it";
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
  EXPECT_EQ(Query("select PRI from TJReCheckItemRecords where reCheckItemcodes = '000010;'"), "0");
  EXPECT_EQ(
      Query("select ProcessName from TJReCheckItemRecords where reCheckItemcodes = '000010;'"),
      "p");
  EXPECT_EQ(TreeNames(), (Names{"血液组合", "心电图", "血常规"}));
}

TEST_F(RuleSetupTest, AddingARuleForAnItemThatHasOneWarnsAndStoresNothing) {
  AddRule(1, "000001;", 5);
  // A rule is a duplicate only if its whole code list is the same. "000004;000003;" does not block
  // a new "000004;" rule.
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
  // Checks run in order: the name first, then the priority, then whether the name is a catalogue
  // item. The first failure is the one reported.
  const TRuleOutcome noName = setup_->AddRule("", "", "1");
  EXPECT_FALSE(noName.ok);
  EXPECT_EQ(noName.message, "请选择项目名称!");

  const TRuleOutcome letters = setup_->AddRule("血常规", "", "1a");
  EXPECT_FALSE(letters.ok);
  EXPECT_EQ(letters.message, "'1a' is not a valid integer value");

  // 4294967296 is 2^32, outside the 32-bit integer range, so it is refused as not a valid integer.
  const TRuleOutcome tooLarge = setup_->AddRule("血常规", "", "4294967296");
  EXPECT_FALSE(tooLarge.ok);
  EXPECT_EQ(tooLarge.message, "'4294967296' is not a valid integer value");

  // an empty name is reported before a bad priority
  EXPECT_EQ(setup_->AddRule("", "", "x").message, "请选择项目名称!");

  const TRuleOutcome unknown = setup_->AddRule("不存在", "", "1");
  EXPECT_FALSE(unknown.ok);
  EXPECT_NE(unknown.message.find("不存在"), std::string::npos) << unknown.message;

  // No refused add stores a row or adds a node.
  EXPECT_EQ(Count("TJReCheckItemRecords"), 0);
  EXPECT_TRUE(setup_->RuleTree().empty());
}

TEST_F(RuleSetupTest, EditRuleChangesProcessAndPriorityOfTheSelectedRuleOnly) {
  AddRule(1, "000001;", 5, "000003;", "old");
  AddRule(2, "000004;", 6, "000002;", "other");
  AddRule(3, "000001;", 9);  // same codes: only the selected rule's row changes
  setup_->Show();
  // Node("血常规") is node 0, rule 1, because PRI 5 sorts before rule 3's PRI 9. Only its ProcessName
  // and PRI change. The new PRI 8 still sorts before 9, so the tree reads 心电图, 血常规, 血常规.
  const TRuleOutcome outcome = setup_->EditRule(Node("血常规"), "血常规", "new", "8");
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
  // The root is refused with an empty message. The other refusals each give a message, and a name
  // other than the rule's own item is refused as well. None of them change the stored row.
  const TRuleOutcome root = setup_->EditRule(Node(""), "血常规", "x", "1");
  EXPECT_FALSE(root.ok);
  EXPECT_EQ(root.message, "");
  EXPECT_EQ(setup_->EditRule(Node("血常规"), "", "x", "1").message, "请选择项目名称!");
  EXPECT_EQ(setup_->EditRule(Node("血常规"), "血常规", "x", "z").message,
            "'z' is not a valid integer value");
  const TRuleOutcome otherItem = setup_->EditRule(Node("血常规"), "心电图", "x", "1");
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
  // Deleting the root does nothing and stores nothing.
  EXPECT_FALSE(setup_->DeleteRule(Node("")).ok);  // the root: nothing happens
  EXPECT_EQ(Count("TJReCheckItemRecords"), 3);

  const TRuleOutcome outcome = setup_->DeleteRule(Node("心电图"));
  EXPECT_TRUE(outcome.ok);
  EXPECT_EQ(outcome.message, "");
  EXPECT_EQ(Count("TJReCheckItemRecords"), 2);
  EXPECT_EQ(Count("TJReCheckItemRecords", "ID = 2"), 0);
  // After the delete the tree is rebuilt from the two remaining rules, in PRI order.
  EXPECT_EQ(TreeNames(), (Names{"血常规", "肝功能"}));
}

TEST_F(RuleSetupTest, SaveItemsStoresExactlyTheTickedEntriesInListOrder) {
  // Rule 1 stores 000006, which is not in the list and so is never ticked. Saving writes only the
  // ticked list entries, in list order, and leaves ProcessName untouched.
  AddRule(1, "000001;", 1, "000006;000002;", "keep");
  AddRule(2, "000004;", 2, "000005;");
  setup_->Show();
  ASSERT_NE(setup_->SelectRule(Node("血常规")), nullptr);
  EXPECT_EQ(TickedCodes(), (Names{"000002"}));  // 000006 has no exam step: no tick

  // Indexes 2 and 5 are E07 and 000001.
  setup_->SetTick(2, true);  // E07
  setup_->SetTick(5, true);  // 000001
  const TRuleOutcome outcome = setup_->SaveItems(Node("血常规"));
  EXPECT_TRUE(outcome.ok);
  EXPECT_EQ(outcome.message, "保存成功!");
  EXPECT_EQ(RuleColumn(1, "CheckItemNames"), "000002;E07;000001;");
  EXPECT_EQ(RuleColumn(1, "ProcessName"), "keep");
  EXPECT_EQ(RuleColumn(2, "CheckItemNames"), "000005;");

  // the saved ticks show again when the node is selected later
  setup_->SelectRule(Node("心电图"));
  setup_->SelectRule(Node("血常规"));
  EXPECT_EQ(TickedCodes(), (Names{"000002", "E07", "000001"}));

  // nothing ticked stores an empty list; the root saves nothing
  for (int i = 0; i < 6; ++i) setup_->SetTick(i, false);
  EXPECT_TRUE(setup_->SaveItems(Node("血常规")).ok);
  EXPECT_EQ(RuleColumn(1, "CheckItemNames"), "");
  setup_->SetTick(0, true);
  // Saving at the root is refused with an empty message and writes nothing, even with a tick set.
  const TRuleOutcome root = setup_->SaveItems(TRuleSetup::kRoot);
  EXPECT_FALSE(root.ok);
  EXPECT_EQ(root.message, "");
  EXPECT_EQ(RuleColumn(1, "CheckItemNames"), "");
}

TEST_F(RuleSetupTest, SavedTicksDropCodesOfItemsWithoutAnExamStep) {
  // 000006 has no exam step and 000010 is combined; neither is in the list. Saving what was loaded
  // keeps only 000003.
  AddRule(1, "000004;", 1, "000006;000010;000003;");
  setup_->Show();
  setup_->SelectRule(Node("心电图"));
  EXPECT_EQ(setup_->SaveItems(Node("心电图")).message, "保存成功!");
  EXPECT_EQ(RuleColumn(1, "CheckItemNames"), "000003;");
}

// A code inside a longer code is a different item: neither the ticks shown nor the
// codes saved may be found by text containment.
TEST_F(RuleSetupTest, TicksMatchWholeCodesOnly) {
  // 00004 and 000004 both occur inside 000046. Only the whole code may be ticked or saved.
  AddItem(46, "000046", "血脂", 0, true);
  AddItem(41, "00004", "血糖", 0, true);
  AddRule(1, "000001;", 1, "000046;");
  setup_->Show();
  setup_->SelectRule(Node("血常规"));
  EXPECT_EQ(TickedCodes(), (Names{"000046"}));
  EXPECT_TRUE(setup_->SaveItems(Node("血常规")).ok);
  EXPECT_EQ(RuleColumn(1, "CheckItemNames"), "000046;");
  EXPECT_TRUE(setup_->SaveCodes(Node("血常规"), {"000046"}).ok);
  EXPECT_EQ(RuleColumn(1, "CheckItemNames"), "000046;");
}

TEST_F(RuleSetupTest, SaveCodesTicksTheGivenCodesOrRefusesOneTheListDoesNotOffer) {
  AddRule(1, "000001;", 1, "000002;");
  setup_->Show();
  const int node = Node("血常规");
  // Codes are matched ignoring case and stored in list order, so e07 is saved as E07 ahead of
  // 000001.
  const TRuleOutcome saved = setup_->SaveCodes(node, {"000001", "e07"});
  EXPECT_TRUE(saved.ok) << saved.message;
  EXPECT_EQ(saved.message, "保存成功!");
  EXPECT_EQ(RuleColumn(1, "CheckItemNames"), "E07;000001;");

  struct Refused {
    const char* code;
    const char* why;
  };
  for (const Refused& c :
       {Refused{"000010", "a combined item"}, Refused{"000006", "no exam step"},
        Refused{"000099", "not in the catalogue"}, Refused{"0000", "part of a code"}}) {
    // A valid code is sent along with each bad one. The whole call must be refused, so neither the
    // stored list nor the ticks change.
    const TRuleOutcome refused = setup_->SaveCodes(node, {"000002", c.code});
    EXPECT_FALSE(refused.ok) << c.why;
    EXPECT_NE(refused.message.find(c.code), std::string::npos) << refused.message;
    EXPECT_EQ(RuleColumn(1, "CheckItemNames"), "E07;000001;") << c.why;
    EXPECT_EQ(setup_->CheckedItemCodes(), "E07;000001;") << c.why;
  }
  // Saving codes at the root is refused with an empty message.
  EXPECT_EQ(setup_->SaveCodes(TRuleSetup::kRoot, {"000002"}).message, "");
}

TEST_F(RuleSetupTest, DatabaseFailuresComeBackWithTheRuleMessagesAndKeepTheTree) {
  AddRule(1, "000001;", 1);
  AddRule(2, "000004;", 2);
  setup_->Show();
  // From here on, every update and insert on the rule table fails.
  RefuseWrites("NoUpdate", "TJReCheckItemRecords", "update");
  RefuseWrites("NoInsert", "TJReCheckItemRecords", "insert");

  setup_->SelectRule(Node("血常规"));
  setup_->SetTick(0, true);
  const TRuleOutcome save = setup_->SaveItems(Node("血常规"));
  EXPECT_FALSE(save.ok);
  EXPECT_EQ(save.message.rfind("更新数据表时出现错误!", 0), 0u) << save.message;
  // Selecting the node again rereads the stored ticks, which do not include the one that failed to
  // save.
  setup_->SelectRule(Node("血常规"));
  EXPECT_TRUE(TickedCodes().empty()) << "what was not stored is not shown as stored";

  // Rule 2's row is removed but its node stays. A failed edit does not rebuild the tree, so 心电图
  // still shows and the rule keeps PRI 1.
  Exec("delete from TJReCheckItemRecords where ID = 2");  // visible only after a rebuild
  const TRuleOutcome edit = setup_->EditRule(Node("血常规"), "血常规", "x", "7");
  EXPECT_FALSE(edit.ok);
  EXPECT_EQ(edit.message.rfind("更新数据表时出现错误!", 0), 0u) << edit.message;
  EXPECT_EQ(TreeNames(), (Names{"血常规", "心电图"}));
  EXPECT_EQ(setup_->SelectRule(Node("血常规"))->PRI, 1);

  // A failed insert reports a different message prefix from a failed update. The tree and the
  // stored rows stay as they were.
  const TRuleOutcome add = setup_->AddRule("肝功能", "", "3");
  EXPECT_FALSE(add.ok);
  EXPECT_EQ(add.message.rfind("保存信息时出现错误!", 0), 0u) << add.message;
  EXPECT_EQ(TreeNames(), (Names{"血常规", "心电图"}));
  EXPECT_EQ(RuleColumn(1, "PRI"), "1");
  EXPECT_EQ(Count("TJReCheckItemRecords"), 1);
}

}  // namespace
}  // namespace korva
