// A selection's own copies of the items it holds: what OwnMembers copies, what it
// leaves, and that changes to the copies never reach the catalogue.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "catalogue/Item.h"
#include "catalogue/ItemManager.h"
#include "catalogue/ItemSelection.h"
#include "support/SchemaDb.h"

namespace korva {
namespace {

using Codes = std::vector<std::string>;

// S1..S3 single items; C1 = S1;S2;, C2 = S2;S3; combined; P1 = C1;C2; check set.
class SelectionCopiesTest : public test::SchemaDbTest {
 protected:
  void SetUp() override {
    SchemaDbTest::SetUp();
    if (IsSkipped()) return;  // no server for this engine
    delete TItemManager::AccessInstance(0);
    Exec(
        "insert into TJItem (ItemID, ItemCode, ItemName, ItemType, ItemsString, "
        "IsHaveExamProcess) values (1, 'S1', '血常规', 0, '', 1), (2, 'S2', '尿常规', 0, '', 1), "
        "(3, 'S3', '肝功能', 0, '', 1), (4, 'C1', '血液组合', 1, 'S1;S2;', 1), "
        "(5, 'C2', '肝肾组合', 1, 'S2;S3;', 1), (6, 'P1', '入职套餐', 2, 'C1;C2;', 0)");
  }
  void TearDown() override {
    delete TItemManager::AccessInstance(0);
    SchemaDbTest::TearDown();
  }

  std::unique_ptr<TItem> Selection(const std::string& codes) {
    auto selection = std::make_unique<TItem>(*pool_);
    selection->ItemsString = codes;
    selection->Expand();
    return selection;
  }
  static TBaseItem& Cat(const std::string& code) {
    return *TItemManager::Instance().FindByCode(code);
  }
  static Codes MemberCodes(const TBaseItem& item) {
    Codes codes;
    for (const TBaseItem* m : item.Members()) codes.push_back(m->ItemCode);
    return codes;
  }
  // Every item of the tree, depth first, as often as it is reached.
  static void Walk(TBaseItem& item, std::vector<TBaseItem*>& out) {
    for (TBaseItem* m : item.Members()) {
      out.push_back(m);
      Walk(*m, out);
    }
  }
};

TEST_F(SelectionCopiesTest, TheTreeIsCopiedWithItsShapeAndTheCatalogueUntouched) {
  auto selection = Selection("P1;S3;");
  selection->OwnMembers();
  EXPECT_EQ(MemberCodes(*selection), (Codes{"P1", "S3"}));
  EXPECT_EQ(selection->ItemsString, "P1;S3;");
  std::vector<TBaseItem*> tree;
  Walk(*selection, tree);
  Codes codes;
  for (TBaseItem* item : tree) {
    codes.push_back(item->ItemCode);
    EXPECT_TRUE(selection->Owns(item)) << item->ItemCode;
    EXPECT_NE(item, &Cat(item->ItemCode)) << item->ItemCode;
    EXPECT_EQ(item->ItemName, Cat(item->ItemCode).ItemName);
    EXPECT_EQ(item->ItemsString, Cat(item->ItemCode).ItemsString);
    EXPECT_TRUE(item->Expanded);
  }
  EXPECT_EQ(codes, (Codes{"P1", "C1", "S1", "S2", "C2", "S2", "S3", "S3"}));
  // S2, reached through C1 and C2, is one copy, as it was one catalogue object;
  // S3 at the top and in C2 likewise.
  EXPECT_EQ(tree[3], tree[5]);
  EXPECT_EQ(tree[6], tree[7]);

  // Marking and excluding change the copies only.
  SetAddItemFlag(*selection, 2);
  selection->GetMember(0)->GetMember(0)->ExcludeItems = "C2;";
  ApplyExclusions(*selection);
  EXPECT_EQ(MemberCodes(*selection->GetMember(0)), Codes{"C1"});
  Cat("P1").Expand();
  EXPECT_EQ(MemberCodes(Cat("P1")), (Codes{"C1", "C2"}));
  for (TBaseItem* item : TItemManager::Instance().Members()) EXPECT_EQ(item->IsAddItem, 0);
}

TEST_F(SelectionCopiesTest, WhatIsOwnedAlreadyStaysAndNewcomersAreCopiedApart) {
  auto selection = Selection("C1;");
  selection->OwnMembers();
  TBaseItem* c1 = selection->GetMember(0);
  c1->IsAddItem = 5;
  auto picked = std::make_unique<TItem>(*pool_);
  picked->ItemCode = "C2";
  picked->ItemType = 1;
  picked->ItemsString = "S2;S3;";
  ASSERT_EQ(AddToSelection(*selection, *picked), 0);
  EXPECT_EQ(selection->GetMember(1), picked.get()) << "the caller's object, until owned";
  selection->OwnMembers();
  EXPECT_EQ(selection->GetMember(0), c1);
  EXPECT_EQ(c1->IsAddItem, 5);
  TBaseItem* c2 = selection->GetMember(1);
  EXPECT_NE(c2, picked.get());
  EXPECT_TRUE(selection->Owns(c2));
  EXPECT_EQ(MemberCodes(*c2), (Codes{"S2", "S3"}));
  EXPECT_NE(c2->GetMember(0), c1->GetMember(1)) << "S2 of the newcomer is its own";
  picked.reset();  // the picker goes; the selection keeps what was added
  EXPECT_EQ(MemberCodes(*selection), (Codes{"C1", "C2"}));
}

TEST_F(SelectionCopiesTest, ReleaseUnusedFreesOnlyWhatTheTreeNoLongerHolds) {
  auto selection = Selection("C1;C2;");
  selection->OwnMembers();
  TBaseItem* c1 = selection->GetMember(0);
  TBaseItem* s1 = c1->GetMember(0);
  ASSERT_EQ(RemoveMemberByCode(*selection, *c1), 0);
  EXPECT_TRUE(selection->Owns(c1)) << "removing frees nothing";
  selection->ReleaseUnused();
  EXPECT_FALSE(selection->Owns(c1));
  EXPECT_FALSE(selection->Owns(s1));
  EXPECT_EQ(MemberCodes(*selection), Codes{"C2"});
  EXPECT_EQ(MemberCodes(*selection->GetMember(0)), (Codes{"S2", "S3"}));
  EXPECT_EQ(selection->ItemsString, "C2;");
}

}  // namespace
}  // namespace korva
