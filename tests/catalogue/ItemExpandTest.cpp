// Resolving member lists against the catalogue: Expand of selections, combined items
// and check sets, the one-level TPersonItem, code lookups and derived texts.
#include <gtest/gtest.h>

#include "catalogue/PersonItem.h"
#include "tests/catalogue/CatalogueFixture.h"

namespace korva {
namespace {

using test::CodeList;

// Adds nothing to test::CatalogueTest; Cat, Selection, Codes, AddItem, Exec, ErrorOf and pool_ are
// used as that fixture provides them.
class ItemExpandTest : public test::CatalogueTest {};

// One Expand case: the code list put into ItemsString, the codes expected in Members() in order,
// and the ItemsString that Expand writes back from the resolved members.
struct ListCase {
  const char* itemsString;
  CodeList members;
  const char* rebuilt;
};

// Duplicates keep their first place, unknown codes, empty entries and whitespace are dropped, and
// a missing final ';' is tolerated. ItemsString is rewritten as each resolved code followed by
// ';'. For example, "000001;000099;000002;" becomes "000001;000002;".
TEST_F(ItemExpandTest, ExpandResolvesKnownCodesOnceAndDropsTheRest) {
  // The two last cases resolve nothing, so the rebuilt string is empty, yet Expanded is still
  // expected to be true.
  const ListCase cases[] = {
      {"000012;000012;", {"000012"}, "000012;"},
      {"000099;000001;", {"000001"}, "000001;"},
      {"000001;000099;000002;", {"000001", "000002"}, "000001;000002;"},
      // An unknown code that is the tail of a known one must not eat into it.
      {"000001;01;", {"000001"}, "000001;"},
      {"01;000001;", {"000001"}, "000001;"},
      {"000001;;000002;", {"000001", "000002"}, "000001;000002;"},
      {" 000001 ;000002", {"000001", "000002"}, "000001;000002;"},
      {"000098;000099;", {}, ""},
      {"", {}, ""},
  };
  for (const ListCase& c : cases) {
    SCOPED_TRACE(c.itemsString);
    auto selection = Selection(c.itemsString);
    EXPECT_EQ(Codes(selection->Members()), c.members);
    EXPECT_EQ(selection->ItemsString, c.rebuilt);
    // Expanded is set even when no code resolved, so a later Expand call on that object does no
    // lookup.
    EXPECT_TRUE(selection->Expanded);
  }
}

// Expanding 000012 expands its combined member 000010 first, so the member order is 000010,
// 000004, 000007. Each resolved member records only the item directly above it as its container.
TEST_F(ItemExpandTest, NestedCombinedItemsResolveDepthFirstAndKnowTheirContainers) {
  TBaseItem& outer = Cat("000012");
  outer.Expand();

  TBaseItem& inner = Cat("000010");
  EXPECT_TRUE(inner.Expanded) << "the inner combined item is resolved on the way";
  EXPECT_EQ(Codes(outer.Members()), (CodeList{"000010", "000004", "000007"}));
  EXPECT_EQ(Codes(inner.Members()), (CodeList{"000001", "000003"}));
  // 000001 lists only 000010, not 000012: container links go one level up.
  EXPECT_EQ(Codes(Cat("000001").Containers()), CodeList{"000010"});
  EXPECT_EQ(Codes(inner.Containers()), CodeList{"000012"});
  EXPECT_EQ(Codes(Cat("000004").Containers()), CodeList{"000012"});
  // Nothing expanded into 000012, so it has no container of its own.
  EXPECT_TRUE(outer.Containers().empty());

  // A selection holding the same items reuses the catalogue's resolution and is
  // registered once per member, however often it lists it.
  auto selection = Selection("000012;000010;000012;");
  // The selection's members are the catalogue objects themselves, compared by address.
  EXPECT_EQ(selection->GetMember(0), &outer);
  EXPECT_EQ(selection->GetMember(1), &inner);
  // 000010 now has two containers, 000012 and the selection. 000012 has one, because the
  // selection's repeated 000012 entry was dropped as a duplicate.
  EXPECT_EQ(inner.ContainerCount(), 2);
  EXPECT_EQ(outer.ContainerCount(), 1);
  EXPECT_TRUE(outer.IsReferenced());
}

// A second Expand is a no-op while Expanded stays true: neither the members nor the hand-edited
// ItemsString change.
TEST_F(ItemExpandTest, ExpandRunsOnceUntilTheCallerResetsIt) {
  auto selection = Selection("000001;000002;");
  selection->ItemsString = "000004;";
  selection->Expand();
  EXPECT_EQ(Codes(selection->Members()), (CodeList{"000001", "000002"}));
  EXPECT_EQ(selection->ItemsString, "000004;");

  // ClearMembers empties ItemsString as well. Expanded must then be reset by hand before Expand
  // resolves again.
  selection->ClearMembers();
  EXPECT_EQ(selection->ItemsString, "");
  selection->Expanded = false;
  selection->ItemsString = "000004;000005;";
  selection->Expand();
  EXPECT_EQ(Codes(selection->Members()), (CodeList{"000004", "000005"}));
}

// Member trees that lead back to their own root. The code that closes the loop is
// dropped from the item that lists it; everything else resolves.
struct CycleCase {
  // The rows inserted for one case (code and its ItemsString), the item expanded first, and each
  // item's expected members afterwards.
  const char* name;
  std::vector<std::pair<const char*, const char*>> items;  // code -> ItemsString
  const char* root;
  std::vector<std::pair<const char*, CodeList>> members;  // code -> members after
};

// Trace for "two items": expanding 000030 reaches 000031, whose list names 000030, the item being
// expanded. That entry is cut, leaving 000031 with 000002, while 000030 keeps 000031 and 000001.
// Entered at 000031, the cut falls on 000030's entry instead.
TEST_F(ItemExpandTest, MemberTreesThatContainTheirRootAreCut) {
  const CycleCase cases[] = {
      {"self", {{"000030", "000001;000030;000002;"}}, "000030", {{"000030", {"000001", "000002"}}}},
      {"two items",
       {{"000030", "000031;000001;"}, {"000031", "000030;000002;"}},
       "000030",
       {{"000030", {"000031", "000001"}}, {"000031", {"000002"}}}},
      {"two items, entered at the other",
       {{"000030", "000031;000001;"}, {"000031", "000030;000002;"}},
       "000031",
       {{"000031", {"000030", "000002"}}, {"000030", {"000001"}}}},
      {"three items",
       {{"000030", "000031;"}, {"000031", "000004;000032;"}, {"000032", "000005;000030;"}},
       "000030",
       {{"000030", {"000031"}}, {"000031", {"000004", "000032"}}, {"000032", {"000005"}}}},
  };
  // ++id gives 101, 102, … so every inserted row has an id unique across the cases.
  int id = 100;
  for (const CycleCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A string comparison that removes the rows of the previous case, whose codes all sort at or
    // after '000030'.
    Exec("delete from TJItem where ItemCode >= '000030'");
    // Drops the loaded catalogue so the next Cat lookup loads it again, with this case's rows.
    delete TItemManager::AccessInstance(0);
    // Each row uses its code as its name and type 1, so every item in the loop is a combined item.
    for (const auto& [code, items] : c.items) AddItem(++id, code, code, 1, items, "", 0);

    Cat(c.root).Expand();
    for (const auto& [code, members] : c.members) {
      SCOPED_TRACE(code);
      TBaseItem& item = Cat(code);
      EXPECT_TRUE(item.Expanded);
      EXPECT_EQ(Codes(item.Members()), members);
      std::string rebuilt;
      for (const std::string& m : members) rebuilt += m + ";";
      EXPECT_EQ(item.ItemsString, rebuilt);
    }
    // Walking the cut tree must end, and it still reaches single items.
    std::vector<TBaseItem*> singles;
    Cat(c.root).CollectByType(singles, 0);
    EXPECT_FALSE(singles.empty());
  }
}

// The catalogue's own Expand resolves every item whose type is not 0, including both items of a
// two-item loop.
TEST_F(ItemExpandTest, CatalogueExpandResolvesEveryCombinedItemEvenWithACycle) {
  AddItem(30, "000030", "环A", 1, "000031;", "", 0);
  AddItem(31, "000031", "环B", 2, "000030;000005;", "", 0);
  TItemManager& catalogue = TItemManager::Instance();
  // Which of 000030 and 000031 is expanded first decides which one loses its loop-closing entry.
  // The three listed codes drop to two members in total.
  catalogue.Expand();
  EXPECT_TRUE(catalogue.Expanded);
  for (TBaseItem* item : catalogue.Members()) {
    SCOPED_TRACE(item->ItemCode);
    // Single items (type 0) are never expanded by the catalogue.
    EXPECT_EQ(item->Expanded, item->ItemType != 0);
  }
  EXPECT_EQ(Codes(Cat("000020").Members()), (CodeList{"000012", "000005", "000006"}));
  EXPECT_EQ(Cat("000030").MemberCount() + Cat("000031").MemberCount(), 2)
      << "one of the two loses the code that closes the loop";
}

// TPersonItem resolves its codes to catalogue objects one level deep. It does not expand combined
// members and does not record itself as their container.
TEST_F(ItemExpandTest, PersonItemGoesOneLevelAndLeavesContainersAlone) {
  TPersonItem person(*pool_);
  person.ItemCode = "000020";
  // Find loads the row named by ItemCode; the test stops unless it returns 0.
  ASSERT_EQ(person.Find(), 0);
  person.Expand();

  EXPECT_EQ(Codes(person.Members()), (CodeList{"000012", "000005", "000006"}));
  TBaseItem& combined = Cat("000012");
  EXPECT_EQ(person.GetMember(0), &combined);
  EXPECT_FALSE(combined.Expanded);
  EXPECT_EQ(combined.MemberCount(), 0);
  // No container link is recorded on any direct member.
  for (const char* code : {"000012", "000005", "000006"}) EXPECT_EQ(Cat(code).ContainerCount(), 0);

  // An unknown code is still dropped from ItemsString, as TItem does.
  TPersonItem unknown(*pool_);
  unknown.ItemsString = "000005;000099;";
  unknown.Expand();
  EXPECT_EQ(unknown.ItemsString, "000005;");
}

// The tree is walked depth-first with each container before its members. Singles come out in the
// order 000020 → 000012 → 000010 → (000001, 000003), then 000004, 000007, 000005, 000006, and last
// 000011's 000002.
TEST_F(ItemExpandTest, CollectByTypeWalksTheTreeAndAccumulates) {
  auto selection = Selection("000020;000011;");
  std::vector<TBaseItem*> singles;
  selection->CollectByType(singles, 0);
  EXPECT_EQ(Codes(singles),
            (CodeList{"000001", "000003", "000004", "000007", "000005", "000006", "000002"}));

  std::vector<TBaseItem*> combined;
  selection->CollectByType(combined, 1);
  EXPECT_EQ(Codes(combined), (CodeList{"000012", "000010", "000011"}));
  // Type 2 adds only the check set 000020, appended after the three combined items already
  // collected.
  selection->CollectByType(combined, 2);
  EXPECT_EQ(Codes(combined), (CodeList{"000012", "000010", "000011", "000020"}))
      << "the list is not cleared between calls";
}

// MemberCodes puts ';' after every code, while MemberNames only puts ';' between names. FindMember
// compares codes exactly, without trimming.
TEST_F(ItemExpandTest, MemberTextsAndMemberEditing) {
  auto selection = Selection("000001;000004;");
  EXPECT_EQ(selection->MemberCodes(), "000001;000004;");
  EXPECT_EQ(selection->MemberNames(), "血常规;心电图");
  EXPECT_EQ(selection->FindMember("000004"), &Cat("000004"));
  EXPECT_EQ(selection->FindMember(" 000004"), nullptr);

  // Adding a member that is already present changes nothing; a new member is appended to
  // ItemsString.
  selection->AddMember(&Cat("000004"));
  selection->AddMember(&Cat("000005"));
  EXPECT_EQ(selection->ItemsString, "000001;000004;000005;");
  // RemoveMember rebuilds ItemsString but leaves the removed item's container link in place.
  selection->RemoveMember(&Cat("000001"));
  EXPECT_EQ(selection->ItemsString, "000004;000005;");
  EXPECT_EQ(Cat("000001").ContainerCount(), 1) << "containers only grow";

  selection->ClearMembers();
  EXPECT_EQ(selection->MemberCodes(), "");
  EXPECT_EQ(selection->MemberNames(), "");
  // Only ClearContainers brings the reference count back to zero.
  Cat("000001").ClearContainers();
  EXPECT_FALSE(Cat("000001").IsReferenced());
}

// ResolveCode trims the code. It returns the object itself when its own ItemCode matches and it
// has no resolved members; otherwise it returns the catalogue's item.
TEST_F(ItemExpandTest, ResolveCodePrefersAnUnexpandedItemCarryingTheCode) {
  TItem fresh(*pool_);
  EXPECT_EQ(fresh.ResolveCode("000012"), &Cat("000012"));
  EXPECT_EQ(fresh.ResolveCode(" 000012 "), &Cat("000012"));

  TItem own(*pool_);
  own.ItemCode = "000012";
  EXPECT_EQ(own.ResolveCode("000012"), &own);

  auto withMembers = Selection("000001;");
  withMembers->ItemCode = "000012";
  // withMembers carries the code but is already expanded, so the lookup goes to the catalogue.
  EXPECT_EQ(withMembers->ResolveCode("000012"), &Cat("000012"));

  // An unknown code throws an error whose text quotes the code untrimmed, in brackets.
  fresh.ItemsString = "000099;";
  EXPECT_EQ(ErrorOf([&] { fresh.ResolveCode(" 000099"); }),
            "在项目加载过程中，没有项目找到指定的项目[ 000099]，请校对项目的设置，"
            "是否存在所包含项目没有定义的现象。");
  EXPECT_EQ(fresh.ItemsString, "000099;") << "ResolveCode changes nothing";
}

// LookupCatalogue trims the code before searching. On a miss it returns null and removes that
// code's entry from ItemsString; on a hit ItemsString is left as it was.
TEST_F(ItemExpandTest, LookupCatalogueTrimsAndDropsUnknownCodes) {
  TItem item(*pool_);
  item.ItemsString = "000001; 000099;000002;";
  EXPECT_EQ(item.LookupCatalogue(" 000001 "), &Cat("000001"));
  EXPECT_EQ(item.ItemsString, "000001; 000099;000002;");
  EXPECT_EQ(item.LookupCatalogue(" 000099"), nullptr);
  EXPECT_EQ(item.ItemsString, "000001;000002;");
}

// DropCode removes only the first entry equal to the whole code. Tail matches, codes containing
// ';' and absent codes change nothing; an empty code removes an empty entry if there is one.
TEST_F(ItemExpandTest, DropCodeRemovesOneWholeEntry) {
  const std::tuple<const char*, const char*, const char*> cases[] = {
      {"000012;12;", "12", "000012;"},
      {"12;000012;", "12", "000012;"},
      {"A;B;A;", "A", "B;A;"},
      {"A;B", "B", "A;"},
      {"A;;B;", "", "A;B;"},
      {"A;B;", "", "A;B;"},
      {"A;B;", "C", "A;B;"},
      {"A;B;", "A;B", "A;B;"},
      {"", "A", ""},
  };
  // Each case is (ItemsString before, code dropped, ItemsString after).
  for (const auto& [before, code, after] : cases) {
    SCOPED_TRACE(std::string(before) + " - " + code);
    TItem item(*pool_);
    item.ItemsString = before;
    item.DropCode(code);
    EXPECT_EQ(item.ItemsString, after);
  }
}

// Destroying a selection takes it out of its members' container lists. Destroying a member takes
// it out of each container's Members() and ItemsString.
TEST_F(ItemExpandTest, DestroyingASelectionTakesItOutOfItsMembersContainers) {
  {
    auto selection = Selection("000010;000004;");
    EXPECT_EQ(Cat("000010").ContainerCount(), 1);
  }
  EXPECT_EQ(Cat("000010").ContainerCount(), 0);
  EXPECT_EQ(Cat("000004").ContainerCount(), 0);
  EXPECT_EQ(Codes(Cat("000001").Containers()), CodeList{"000010"})
      << "the catalogue's own links stay";

  // And a member that goes leaves its containers' lists.
  auto selection = Selection("000004;000005;");
  {
    // A short-lived item that is both a member of the selection and, once expanded, a container of
    // 000001.
    TItem extra(*pool_);
    extra.ItemCode = "X1";
    selection->AddMember(&extra);
    EXPECT_EQ(selection->ItemsString, "000004;000005;X1;");
    extra.ItemsString = "000001;";
    extra.Expand();
    EXPECT_EQ(Cat("000001").ContainerCount(), 2);
  }
  // When extra goes out of scope, 000001 forgets it and the selection loses both the member and
  // its X1 entry.
  EXPECT_EQ(Cat("000001").ContainerCount(), 1);
  EXPECT_EQ(Codes(selection->Members()), (CodeList{"000004", "000005"}));
  EXPECT_EQ(selection->ItemsString, "000004;000005;");
}

}  // namespace
}  // namespace korva
