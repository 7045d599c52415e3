// Selections of items for a visit: finding, adding and removing chosen items, the
// user-added flag, exclusions, and the result rows built from a selection.
#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "catalogue/CheckResultManager.h"
#include "catalogue/Item.h"
#include "catalogue/ItemManager.h"
#include "catalogue/ItemSelection.h"
#include "common/Exceptions.h"
#include "common/Format.h"
#include "records/CheckResults.h"
#include "support/SchemaDb.h"

namespace korva {
namespace {

using CodeList = std::vector<std::string>;

// A small catalogue, written before the catalogue singleton first loads it:
//
//   code  name      type       members     exam step  unit
//   S1    血常规    single                 yes        g/L
//   S2    尿常规    single                 yes
//   S3    肝功能    single                 yes        U/L
//   S4    心电图    single                 yes
//   S5    建档      single                 no
//   S6    胸片      single                 yes
//   C1    血液组合  combined   S1;S3;      yes
//   C2    肝肾组合  combined   S3;S2;      no
//   C3    心电组合  combined   S4;S5;      yes
//   P1    入职套餐  check set  C1;S4;S6;   yes (a check set never gets a row)
class ItemSelectionTest : public test::SchemaDbTest {
 protected:
  // The catalogue singleton is dropped before the rows are written, so the next Instance() call
  // loads this table. Types: 0 is single, 1 combined, 2 check set.
  void SetUp() override {
    SchemaDbTest::SetUp();
    // The base fixture skips the test when no database server is available for this engine.
    if (IsSkipped()) return;  // no server for this engine
    delete TItemManager::AccessInstance(0);
    AddItem("S1", "血常规", 0, "", true, "g/L");
    AddItem("S2", "尿常规", 0, "", true, "");
    AddItem("S3", "肝功能", 0, "", true, "U/L");
    AddItem("S4", "心电图", 0, "", true, "");
    AddItem("S5", "建档", 0, "", false, "");
    AddItem("S6", "胸片", 0, "", true, "");
    AddItem("C1", "血液组合", 1, "S1;S3;", true, "");
    AddItem("C2", "肝肾组合", 1, "S3;S2;", false, "");
    AddItem("C3", "心电组合", 1, "S4;S5;", true, "");
    AddItem("P1", "入职套餐", 2, "C1;S4;S6;", true, "");
  }
  // Both singletons are deleted so no test sees another's catalogue, selection pointer or result
  // rows.
  void TearDown() override {
    delete TCheckResultManager::AccessInstance(0);
    delete TItemManager::AccessInstance(0);
    SchemaDbTest::TearDown();
  }

  // Inserts one catalogue row with the next id from lastID_ (1, 2, …). examined is stored as 0 or
  // 1 in IsHaveExamProcess.
  void AddItem(const std::string& code, const std::string& name, int type, const std::string& items,
               bool examined, const std::string& unit) {
    Exec(
        FormatSQL("insert into TJItem (ItemID, ItemCode, ItemName, ItemType, ItemsString, "
                  "IsHaveExamProcess, ItemUnit) values (%d, '%s', '%s', %d, '%s', %d, '%s')",
                  ++lastID_, code, name, type, items, int(examined), unit));
  }
  // Takes effect when the catalogue is next loaded.
  void SetExcludeItems(const std::string& code, const std::string& excludeItems) {
    Exec(FormatSQL("update TJItem set ExcludeItems = '%s' where ItemCode = '%s'", excludeItems,
                   code));
  }

  // Throws rather than returning null, so a test with a wrong code fails with a message instead of
  // dereferencing null.
  static TBaseItem& Cat(const std::string& code) {
    TBaseItem* item = TItemManager::Instance().FindByCode(code);
    if (!item) throw std::runtime_error("no catalogue item " + code);
    return *item;
  }

  // A selection of the given code list, resolved against the catalogue.
  std::unique_ptr<TItem> Selection(const std::string& codes) {
    // The caller owns the selection; its resolved members are the catalogue's objects.
    auto selection = std::make_unique<TItem>(*pool_);
    selection->ItemsString = codes;
    selection->Expand();
    return selection;
  }

  // An item object of the caller's own, as the item picker makes them.
  std::unique_ptr<TItem> Picked(const std::string& code, int type = 0,
                                const std::string& items = "") {
    // Nothing is looked up: the item has no members and is not the catalogue's object for that
    // code.
    auto item = std::make_unique<TItem>(*pool_);
    item->ItemCode = code;
    item->ItemType = type;
    item->ItemsString = items;
    return item;
  }

  static CodeList Codes(const std::vector<TBaseItem*>& items) {
    CodeList codes;
    for (const TBaseItem* item : items) codes.push_back(item->ItemCode);
    return codes;
  }

  // Each row in the list is read as a TCheckResults.
  static CodeList RowCodes(const TDBObjectList& rows) {
    CodeList codes;
    for (const TBaseDBObject* row : rows)
      codes.push_back(static_cast<const TCheckResults*>(row)->ItemCode);
    return codes;
  }

  // Last id handed to AddItem; each test starts again from 0.
  int lastID_ = 0;
};

// --- FindInTree ----------------------------------------------------------------

TEST_F(ItemSelectionTest, FindInTreeSearchesTheSelectionAndItsWholeMemberTree) {
  // FindInTree compares the root's own code, then searches members depth-first through combined
  // items and check sets.
  auto selection = Selection("P1;C2;");
  selection->ItemCode = "SEL";
  struct Case {
    const char* code;
    const char* found;  // catalogue code, "SEL" for the selection, null for none
  };
  // clang-format off
  const Case cases[] = {
      {"SEL",  "SEL"},
      {"P1",   "P1"},
      {"C2",   "C2"},
      {"S1",   "S1"},     // P1 -> C1 -> S1
      {"S2",   "S2"},     // through C2
      {" S6 ", "S6"},     // members are compared with the trimmed code
      {"s1",   nullptr},  // exact comparison
      {"S5",   nullptr},
      {"",     nullptr},
  };
  // clang-format on
  TBaseItem sentinel(*pool_);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("'") + c.code + "'");
    // The sentinel shows whether FindInTree wrote its out parameter; it is expected to do so only
    // when it returns true.
    TBaseItem* found = &sentinel;
    const bool result = FindInTree(*selection, c.code, found);
    EXPECT_EQ(result, c.found != nullptr);
    if (!c.found)
      EXPECT_EQ(found, &sentinel) << "left unchanged when nothing is found";
    else if (std::string(c.found) == "SEL")
      EXPECT_EQ(found, selection.get());
    else
      EXPECT_EQ(found, &Cat(c.found));
  }
}

// L1 contains L2 and itself, and L2 contains L1 and S1. Searches, flag setting and row building
// must all end on this tree.
TEST_F(ItemSelectionTest, TreeWalksEndOnATreeThatLeadsBackIntoItself) {
  // Put together by hand: the catalogue cuts such loops when it expands.
  auto loopA = Picked("L1", 1);
  auto loopB = Picked("L2", 1);
  loopA->IsHaveExamProcess = true;
  loopA->AddMember(loopB.get());
  loopA->AddMember(loopA.get());
  loopB->AddMember(loopA.get());
  loopB->AddMember(&Cat("S1"));
  auto selection = Picked("");
  selection->AddMember(loopA.get());

  TBaseItem* found = nullptr;
  EXPECT_FALSE(FindInTree(*selection, "ZZ", found));
  EXPECT_EQ(found, nullptr);
  EXPECT_TRUE(FindInTree(*selection, "S1", found));
  EXPECT_EQ(found, &Cat("S1"));
  EXPECT_TRUE(FindInTree(*loopB, "L1", found));
  EXPECT_EQ(found, loopA.get());

  // Flag 2 reaches the root too when the walk starts at it.
  SetAddItemFlag(*selection, 2);
  for (const TBaseItem* item :
       std::vector<TBaseItem*>{selection.get(), loopA.get(), loopB.get(), &Cat("S1")})
    EXPECT_EQ(item->IsAddItem, 2) << item->ItemCode;

  TCheckResultManager& manager = TCheckResultManager::Instance();
  manager.Selection = selection.get();
  manager.BuildResults();
  // Singles come first, so S1 precedes L1. L2 was never given an examination step, so it gets no
  // row.
  EXPECT_EQ(RowCodes(manager.Results), (CodeList{"S1", "L1"}));
}

// --- AddToSelection ------------------------------------------------------------

TEST_F(ItemSelectionTest, AddToSelectionRefusesAnItemWhoseCodeIsAlreadyInTheTree) {
  // A code found anywhere in the tree, however deep, is refused with -1. Neither the selection nor
  // the item is touched.
  auto selection = Selection("P1;");
  struct Case {
    const char* code;
    int type;
    const char* items;
  };
  const Case cases[] = {
      {"S4", 0, ""},  // a single item of the chosen check set
      {"S1", 0, ""},  // deeper: in C1 inside the check set
      {"C1", 1, "S1;S3;"},
      {"P1", 2, "C1;S4;S6;"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    auto item = Picked(c.code, c.type, c.items);
    EXPECT_EQ(AddToSelection(*selection, *item), -1);
    EXPECT_EQ(Codes(selection->Members()), CodeList{"P1"});
    EXPECT_EQ(selection->ItemsString, "P1;");
    EXPECT_EQ(item->MemberCount(), 0) << "a refused item is not resolved";
  }
}

// An accepted item is appended as the caller's object, and its members are resolved again from its
// current ItemsString. The earlier S1 member is gone and the unknown S9 is dropped.
TEST_F(ItemSelectionTest, AddToSelectionAppendsTheItemOnceWithItsMembersResolvedAfresh) {
  auto selection = Selection("P1;");
  // Left over from an earlier choice: resolved, and its code list changed since.
  auto combined = Picked("C2", 1, "S1;");
  combined->Expand();
  combined->ItemsString = "S3;S2;S9;";

  ASSERT_EQ(AddToSelection(*selection, *combined), 0);
  EXPECT_EQ(selection->GetMember(1), combined.get()) << "the caller's object itself";
  EXPECT_EQ(selection->ItemsString, "P1;C2;");
  EXPECT_EQ(combined->Members(), (std::vector<TBaseItem*>{&Cat("S3"), &Cat("S2")}));
  EXPECT_EQ(combined->ItemsString, "S3;S2;") << "unknown codes are dropped";

  // Once added, the same object, or another object with the same code, is refused.
  EXPECT_EQ(AddToSelection(*selection, *combined), -1);
  auto again = Picked("C2", 1, "S3;S2;");
  EXPECT_EQ(AddToSelection(*selection, *again), -1);
  EXPECT_EQ(selection->ItemsString, "P1;C2;");

  auto single = Picked("S5");
  EXPECT_EQ(AddToSelection(*selection, *single), 0);
  EXPECT_EQ(selection->ItemsString, "P1;C2;S5;");
}

// Dropping the table makes the catalogue load fail. AddToSelection turns the failure into -1 and
// leaves the selection empty.
TEST_F(ItemSelectionTest, AddToSelectionReportsAFailureAsNotAdded) {
  // The catalogue has not been loaded yet, and now cannot be.
  Exec("drop table TJItem");
  auto selection = Picked("");
  auto combined = Picked("C1", 1, "S1;S3;");
  int result = 0;
  EXPECT_NO_THROW(result = AddToSelection(*selection, *combined));
  EXPECT_EQ(result, -1);
  EXPECT_EQ(selection->MemberCount(), 0);
  EXPECT_EQ(selection->ItemsString, "");
}

// --- RemoveMemberByCode --------------------------------------------------------

TEST_F(ItemSelectionTest, RemoveMemberByCodeRemovesATopLevelMemberOnly) {
  // Only direct members are matched, by exact code. A match returns 0 and rebuilds ItemsString
  // from what remains; a miss returns -1.
  struct Case {
    const char* code;
    int result;
    CodeList remaining;
  };
  const Case cases[] = {
      {"C1", 0, {"S2", "S6"}},        {"S6", 0, {"S2", "C1"}},
      {"S1", -1, {"S2", "C1", "S6"}},  // only a member of the chosen combined item
      {"c1", -1, {"S2", "C1", "S6"}},  // exact comparison
      {"S5", -1, {"S2", "C1", "S6"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    auto selection = Selection("S2;C1;S6;");
    auto item = Picked(c.code);
    EXPECT_EQ(RemoveMemberByCode(*selection, *item), c.result);
    EXPECT_EQ(Codes(selection->Members()), c.remaining);
    std::string codes;
    for (const std::string& code : c.remaining) codes += code + ";";
    EXPECT_EQ(selection->ItemsString, codes);
    // The removed catalogue item keeps its own members.
    EXPECT_EQ(Codes(Cat("C1").Members()), (CodeList{"S1", "S3"})) << "nothing is freed";
  }
}

// Of two direct members with the same code, the first one is removed.
TEST_F(ItemSelectionTest, RemoveMemberByCodeTakesTheFirstOfTwoMembersWithTheCode) {
  auto first = Picked("X");
  auto second = Picked("X");
  auto selection = Picked("");
  selection->AddMember(first.get());
  selection->AddMember(second.get());
  ASSERT_EQ(RemoveMemberByCode(*selection, *Picked("X")), 0);
  EXPECT_EQ(selection->Members(), std::vector<TBaseItem*>{second.get()});
  EXPECT_EQ(selection->ItemsString, "X;");
}

// --- SetAddItemFlag ------------------------------------------------------------

TEST_F(ItemSelectionTest, SetAddItemFlagMarksTheWholeTreeAndStaysOnCatalogueObjects) {
  // The flag is set on the starting item and on everything below it, which here are catalogue
  // objects. Other selections therefore see it; the selection itself is not marked.
  auto selection = Selection("P1;C2;");
  SetAddItemFlag(Cat("P1"), 2);
  for (const char* code : {"P1", "C1", "S1", "S3", "S4", "S6"}) EXPECT_EQ(Cat(code).IsAddItem, 2);
  for (const char* code : {"C2", "S2", "S5"}) EXPECT_EQ(Cat(code).IsAddItem, 0) << code;
  EXPECT_EQ(selection->IsAddItem, 0);

  // Another visit choosing C1 finds it marked: the flag is on the catalogue object.
  auto later = Selection("C1;");
  EXPECT_EQ(later->GetMember(0)->IsAddItem, 2);

  auto picked = Picked("C3", 1, "S4;S5;");
  ASSERT_EQ(AddToSelection(*later, *picked), 0);
  // The picked C3 is the caller's object, but its members S4 and S5 are the catalogue's, so they
  // carry flag 3.
  SetAddItemFlag(*picked, 3);
  for (const TBaseItem* item : std::vector<TBaseItem*>{picked.get(), &Cat("S4"), &Cat("S5")})
    EXPECT_EQ(item->IsAddItem, 3) << item->ItemCode;

  // Clearing from later reaches only later's tree, so P1, outside that tree, keeps 2.
  SetAddItemFlag(*later, 0);
  for (const char* code : {"C1", "S1", "S3", "S4", "S5"}) EXPECT_EQ(Cat(code).IsAddItem, 0);
  EXPECT_EQ(Cat("P1").IsAddItem, 2) << "not below the selection walked";
}

// --- ApplyExclusions -----------------------------------------------------------

struct ExclusionCase {
  // Each case holds ExcludeItems rows to write, the selection's code list, its expected direct
  // members afterwards, and one catalogue item whose members are checked.
  const char* name;
  std::vector<std::pair<const char*, const char*>> excludes;  // code -> ExcludeItems
  const char* selection;
  CodeList remaining;   // the selection's members afterwards
  const char* watched;  // a catalogue item whose members are checked afterwards
  CodeList watchedMembers;
};

// Exclusions come from chosen combined items and from members of chosen check sets, and codes
// match in any case. They remove top-level combined items or check-set members; top-level singles
// and members of combined items stay. One entry removes one match, the one nearest the end; C1
// named twice removes both C1s. Items are processed in order, so of two that exclude each other
// the first stays. A removed item excludes nothing more.
TEST_F(ItemSelectionTest, ApplyExclusionsRemovesWhatTheChosenItemsExclude) {
  // clang-format off
  const ExclusionCase cases[] = {
      {"a combined item excludes another",
       {{"C1", "C2;"}}, "C1;C2;", {"C1"}, "C2", {"S3", "S2"}},
      {"codes match in any case",
       {{"C1", "c2;"}}, "C1;C2;", {"C1"}, "C1", {"S1", "S3"}},
      {"several codes, the last without separator",
       {{"C1", "S2;c3"}}, "C1;S2;C3;", {"C1", "S2"}, "C3", {"S4", "S5"}},
      {"a top-level single item stays",
       {{"C1", "S2;"}}, "S2;C1;", {"S2", "C1"}, "C1", {"S1", "S3"}},
      {"members of a chosen combined item stay",
       {{"C1", "S2;"}}, "C1;C2;", {"C1", "C2"}, "C2", {"S3", "S2"}},
      {"a check-set member excludes a sibling",
       {{"C1", "S6;"}}, "P1;", {"P1"}, "P1", {"C1", "S4"}},
      {"a single check-set member excludes, ignoring case",
       {{"S4", "s6"}}, "P1;", {"P1"}, "P1", {"C1", "S4"}},
      {"a check-set member excludes a chosen combined item",
       {{"S4", "C2;"}}, "P1;C2;", {"P1"}, "P1", {"C1", "S4", "S6"}},
      {"a single item's own exclusions count for nothing",
       {{"S2", "C1;"}}, "S2;C1;", {"S2", "C1"}, "C1", {"S1", "S3"}},
      {"the walk ends at the match nearest the end",
       {{"C2", "C1;"}}, "C1;P1;C2;", {"C1", "P1", "C2"}, "P1", {"S4", "S6"}},
      {"a code named twice removes twice",
       {{"C2", "C1;C1;"}}, "C1;P1;C2;", {"P1", "C2"}, "P1", {"S4", "S6"}},
      {"of two that exclude each other the first chosen stays",
       {{"C1", "C2;"}, {"C2", "C1;"}}, "C1;C2;", {"C1"}, "C1", {"S1", "S3"}},
      {"the same the other way round",
       {{"C1", "C2;"}, {"C2", "C1;"}}, "C2;C1;", {"C2"}, "C1", {"S1", "S3"}},
      {"an item removed excludes nothing more",
       {{"C1", "C2;"}, {"C2", "C3;"}}, "C1;C2;C3;", {"C1", "C3"}, "C1", {"S1", "S3"}},
      {"a removed check-set member excludes nothing more",
       {{"C1", "S4;"}, {"S4", "S6;"}}, "P1;", {"P1"}, "P1", {"C1", "S6"}},
      {"an item not chosen is not looked for",
       {{"C1", "C3;S5;"}}, "C1;P1;", {"C1", "P1"}, "P1", {"C1", "S4", "S6"}},
  };
  // clang-format on
  for (const ExclusionCase& c : cases) {
    SCOPED_TRACE(c.name);
    // ExcludeItems is read at load time, so the catalogue is reloaded. This also restores
    // check-set members cut by earlier cases.
    delete TItemManager::AccessInstance(0);
    Exec("update TJItem set ExcludeItems = ''");
    for (const auto& [code, excludes] : c.excludes) SetExcludeItems(code, excludes);

    auto selection = Selection(c.selection);
    ApplyExclusions(*selection);
    EXPECT_EQ(Codes(selection->Members()), c.remaining);
    EXPECT_EQ(selection->ItemsString, c.selection) << "not rebuilt";
    TBaseItem& watched = Cat(c.watched);
    // Expand makes sure the watched item's members are resolved even if the selection never
    // reached it.
    watched.Expand();
    EXPECT_EQ(Codes(watched.Members()), c.watchedMembers);
    // Removals cut Members() only; no ItemsString is rebuilt, not even the check set's.
    EXPECT_EQ(Cat("P1").ItemsString, "C1;S4;S6;") << "not rebuilt";
  }
}

// One warning is given per removal, naming the removed item and the item excluding it, each by
// name and code.
TEST_F(ItemSelectionTest, EveryRemovalIsToldNamingBothItems) {
  SetExcludeItems("C1", "C2;S6;");
  auto selection = Selection("P1;C2;");
  TCollectedNotices notices;
  ApplyExclusions(*selection, notices);
  EXPECT_EQ(Codes(selection->Members()), (CodeList{"P1"}));
  EXPECT_EQ(notices.warnings,
            (std::vector<std::string>{"项目肝肾组合(C2)与血液组合(C1)互斥，已去掉肝肾组合(C2)。",
                                      "项目胸片(S6)与血液组合(C1)互斥，已去掉胸片(S6)。"}));
  // nothing left to remove: nothing told
  TCollectedNotices again;
  // A second run finds nothing to remove, so it gives no warnings.
  ApplyExclusions(*selection, again);
  EXPECT_TRUE(again.warnings.empty());
}

// The cut is made on the catalogue's P1 object, so a later selection of P1 already lacks S6.
TEST_F(ItemSelectionTest, ACheckSetKeepsItsExclusionForLaterSelections) {
  SetExcludeItems("C1", "S6;");
  {
    auto selection = Selection("P1;");
    ApplyExclusions(*selection);
  }
  auto later = Selection("P1;S2;");
  EXPECT_EQ(Codes(later->GetMember(0)->Members()), (CodeList{"C1", "S4"}));
  EXPECT_EQ(Cat("S6").ItemName, "胸片") << "the removed member is not freed";
}

// --- TCheckResultManager -------------------------------------------------------

struct Row {
  // A comparable projection of one result row; operator<< lets gtest print rows in failure
  // messages.
  std::string code, name, units;
  int isAddItem, itemType;
  bool operator==(const Row&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Row& r) {
  return out << r.code << "/" << r.name << "/" << r.units << "/" << r.isAddItem << "/"
             << r.itemType;
}

std::vector<Row> Rows(const TDBObjectList& results) {
  std::vector<Row> rows;
  for (const TBaseDBObject* object : results) {
    const auto& r = *static_cast<const TCheckResults*>(object);
    rows.push_back({r.ItemCode, r.ItemName, r.Units, r.IsAddItem, r.ItemType});
  }
  return rows;
}

// One row per distinct code with an examination step: singles first, then combined items, each
// group in depth-first tree order, and never a check set. S3 and S4 appear once each. S4 carries
// flag 2 because marking C3 marked the shared catalogue S4.
TEST_F(ItemSelectionTest, BuildResultsGivesOneRowPerExaminableCodeSinglesFirst) {
  auto selection = Selection("P1;C2;C3;");
  SetAddItemFlag(Cat("C3"), 2);
  TCheckResultManager& manager = TCheckResultManager::Instance();
  manager.Selection = selection.get();
  manager.BuildResults();

  // S3 is reached through C1 and C2, S4 through P1 and C3: one row each. C2 and
  // S5 have no examination step; P1 is a check set.
  // clang-format off
  const std::vector<Row> expected = {
      {"S1", "血常规",   "g/L", 0, 0},
      {"S3", "肝功能",   "U/L", 0, 0},
      {"S4", "心电图",   "",    2, 0},
      {"S6", "胸片",     "",    0, 0},
      {"S2", "尿常规",   "",    0, 0},
      {"C1", "血液组合", "",    0, 1},
      {"C3", "心电组合", "",    2, 1},
  };
  // clang-format on
  EXPECT_EQ(Rows(manager.Results), expected);
  // Visit fields are left empty (BarID "", TestID 0).
  const auto& first = *manager.Results.ItemAs<TCheckResults>(0);
  EXPECT_EQ(first.BarID, "") << "the caller fills in the visit";
  EXPECT_EQ(first.TestID, 0);
}

// The first object met for a code gives the row. The catalogue's C1 under P1 comes before other,
// yet other's member S2 still yields a row.
TEST_F(ItemSelectionTest, BuildResultsKeepsTheFirstItemMetForACode) {
  auto selection = Selection("P1;");
  // A second object with the code of the catalogue's C1, met after it in the tree.
  auto other = Picked("C1", 1, "S2;");
  other->ItemName = "另一组合";
  other->IsHaveExamProcess = true;
  other->Expand();
  selection->AddMember(other.get());

  TCheckResultManager& manager = TCheckResultManager::Instance();
  manager.Selection = selection.get();
  manager.BuildResults();
  EXPECT_EQ(RowCodes(manager.Results), (CodeList{"S1", "S3", "S4", "S6", "S2", "C1"}));
  EXPECT_EQ(manager.Results.ItemAs<TCheckResults>(5)->ItemName, "血液组合");
}

// Each run replaces the earlier rows. Running twice on blood still gives three rows; liver gives
// S2 and S3 because C2 has no examination step.
TEST_F(ItemSelectionTest, BuildResultsReplacesTheRowsOfTheLastRun) {
  auto blood = Selection("C1;");
  auto liver = Selection("S2;C2;");
  auto none = Selection("S5;P1;");
  TCheckResultManager& manager = TCheckResultManager::Instance();

  manager.Selection = blood.get();
  manager.BuildResults();
  manager.BuildResults();
  EXPECT_EQ(RowCodes(manager.Results), (CodeList{"S1", "S3", "C1"}));

  manager.Selection = liver.get();
  manager.BuildResults();
  EXPECT_EQ(RowCodes(manager.Results), (CodeList{"S2", "S3"}));

  // With P1 removed, only S5 remains, and it has no examination step, so there are no rows.
  none->RemoveMember(&Cat("P1"));
  manager.Selection = none.get();
  manager.BuildResults();
  EXPECT_EQ(manager.Results.Count(), 0);
}

// A null Selection throws, and the rows from the earlier run are cleared as well.
TEST_F(ItemSelectionTest, BuildResultsWithoutSelectionRaisesAndLeavesNoOldRows) {
  auto selection = Selection("C1;");
  TCheckResultManager& manager = TCheckResultManager::Instance();
  manager.Selection = selection.get();
  manager.BuildResults();
  ASSERT_EQ(manager.Results.Count(), 3);

  manager.Selection = nullptr;
  EXPECT_THROW(manager.BuildResults(), Exception);
  EXPECT_EQ(manager.Results.Count(), 0);
}

// AccessInstance(0) returns the current instance without creating one. Instance() creates it once.
// Requests 3 and -1 throw; the default constructor throws; the pool constructor makes an
// unregistered object.
TEST_F(ItemSelectionTest, ManagerIsAProcessWideSingleton) {
  EXPECT_EQ(TCheckResultManager::AccessInstance(0), nullptr);
  TCheckResultManager& manager = TCheckResultManager::Instance();
  EXPECT_EQ(&TCheckResultManager::Instance(), &manager);
  EXPECT_EQ(TCheckResultManager::AccessInstance(0), &manager);

  for (int request : {3, -1}) {
    try {
      TCheckResultManager::AccessInstance(request);
      ADD_FAILURE() << "request " << request << " accepted";
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(), Format("Illegal request %d in AccessInstance", request));
    }
  }
  try {
    TCheckResultManager refused;
    ADD_FAILURE() << "made without Instance";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "Access class TCheckResultManager through Instance only");
  }

  {
    TCheckResultManager ordinary(*pool_);
    EXPECT_EQ(ordinary.Results.Count(), 0);
  }
  EXPECT_EQ(TCheckResultManager::AccessInstance(0), &manager) << "an ordinary one is not it";

  // Request 2 returns null and forgets the instance, so the caller must delete it. Deleting the
  // current instance forgets it too.
  EXPECT_EQ(TCheckResultManager::AccessInstance(2), nullptr);
  EXPECT_EQ(TCheckResultManager::AccessInstance(0), nullptr);
  delete &manager;  // forgotten, so ours to free
  TCheckResultManager& fresh = TCheckResultManager::Instance();
  delete &fresh;
  EXPECT_EQ(TCheckResultManager::AccessInstance(0), nullptr) << "deleting it forgets it";
}

}  // namespace
}  // namespace korva
