// Reading and writing TJItem rows through TBaseItem, and the catalogue singleton.
#include <gtest/gtest.h>

#include "catalogue/Charge.h"
#include "catalogue/PersonItem.h"
#include "tests/catalogue/CatalogueFixture.h"

namespace korva {
namespace {

using test::CodeList;

// Derives from the catalogue fixture, which supplies pool_, Exec, Query, Count, Cat and Selection.
// FillAll, ExpectSameColumns and Stored are used together for round trips: fill an object, write
// it, read the row back into a fresh object, and compare every column.
class ItemStoreTest : public test::CatalogueTest {
 protected:
  // An item with every column set, texts holding single quotes.
  static void FillAll(TBaseItem& item) {
    // ItemName mixes a single quote with non-ASCII text, so a round trip shows that both quoting
    // and encoding survive a write.
    item.ItemName = "O'Neil 听力";
    item.AbCustom = "a'c";
    item.AbForPY = "TL";
    item.AbForWB = "KL";
    item.AliasID = "al'1";
    item.CheckOrder = 3;
    item.DispOrder = 7;
    item.HintForLower = "偏'低";
    item.HintForUpper = "偏高";
    item.IsSecCheck = true;
    item.IsInUse = true;
    item.IsRePorted = true;
    item.ItemUnit = "dB";
    item.LowerLimit = "0";
    item.UpLimit = "25";
    item.Max = "120";
    item.Min = "-10";
    item.NaturalResult = "正常'";
    item.ResultType = 1;
    item.SampleTypeID = 4;
    item.Sex = "男";
    item.UnitPrice = 12.5;
    item.StandItemName = "std'name";
    item.CateId = 9;
    item.CateName = "五官科";
    item.ChargeType = "检'查";
    item.ItemType = 1;
    item.ItemsString = "000001;000002;";
    item.IsHaveExamProcess = true;
    item.IsInstrument = true;
    item.ValueFormat = "0.0";
    item.ExcludeItems = "000003;";
  }

  // Compares only the stored columns, including ItemID and ItemCode. Memory-only state such as
  // Expanded, IsAddItem, members and containers is left out, so the helper can compare a read-back
  // row with an object that has been expanded. UnitPrice is a double, so it is compared with
  // EXPECT_DOUBLE_EQ.
  static void ExpectSameColumns(const TBaseItem& a, const TBaseItem& b) {
    EXPECT_EQ(a.ItemID, b.ItemID);
    EXPECT_EQ(a.ItemCode, b.ItemCode);
    EXPECT_EQ(a.ItemName, b.ItemName);
    EXPECT_EQ(a.AbCustom, b.AbCustom);
    EXPECT_EQ(a.AbForPY, b.AbForPY);
    EXPECT_EQ(a.AbForWB, b.AbForWB);
    EXPECT_EQ(a.AliasID, b.AliasID);
    EXPECT_EQ(a.CheckOrder, b.CheckOrder);
    EXPECT_EQ(a.DispOrder, b.DispOrder);
    EXPECT_EQ(a.HintForLower, b.HintForLower);
    EXPECT_EQ(a.HintForUpper, b.HintForUpper);
    EXPECT_EQ(a.IsSecCheck, b.IsSecCheck);
    EXPECT_EQ(a.IsInUse, b.IsInUse);
    EXPECT_EQ(a.IsRePorted, b.IsRePorted);
    EXPECT_EQ(a.ItemUnit, b.ItemUnit);
    EXPECT_EQ(a.LowerLimit, b.LowerLimit);
    EXPECT_EQ(a.UpLimit, b.UpLimit);
    EXPECT_EQ(a.Max, b.Max);
    EXPECT_EQ(a.Min, b.Min);
    EXPECT_EQ(a.NaturalResult, b.NaturalResult);
    EXPECT_EQ(a.ResultType, b.ResultType);
    EXPECT_EQ(a.SampleTypeID, b.SampleTypeID);
    EXPECT_EQ(a.Sex, b.Sex);
    EXPECT_DOUBLE_EQ(a.UnitPrice, b.UnitPrice);
    EXPECT_EQ(a.StandItemName, b.StandItemName);
    EXPECT_EQ(a.CateId, b.CateId);
    EXPECT_EQ(a.CateName, b.CateName);
    EXPECT_EQ(a.ChargeType, b.ChargeType);
    EXPECT_EQ(a.ItemType, b.ItemType);
    EXPECT_EQ(a.ItemsString, b.ItemsString);
    EXPECT_EQ(a.IsHaveExamProcess, b.IsHaveExamProcess);
    EXPECT_EQ(a.IsInstrument, b.IsInstrument);
    EXPECT_EQ(a.ValueFormat, b.ValueFormat);
    EXPECT_EQ(a.ExcludeItems, b.ExcludeItems);
  }

  // The stored row of that code, read back through a fresh object.
  std::unique_ptr<TBaseItem> Stored(const std::string& code) {
    // Only ItemCode is set, so Find looks the row up by code, which takes precedence over ID and
    // name. EXPECT is used rather than ASSERT because the helper returns a value; on a miss the
    // caller still gets the object, with its columns unread.
    auto item = std::make_unique<TBaseItem>(*pool_);
    item->ItemCode = code;
    EXPECT_EQ(item->Find(), 0) << code;
    return item;
  }
};

// A new item has no selection criteria: the where clause is "1=1", all fields are read, the order
// is ItemType then ItemName, and it has no members or containers.
TEST_F(ItemStoreTest, DefaultsOfANewItem) {
  TBaseItem item(*pool_);
  EXPECT_EQ(item.GetTableName(), "TJItem");
  EXPECT_EQ(item.GetWhere(), "1=1");
  EXPECT_EQ(item.GetFields(), "*");
  EXPECT_EQ(item.GetOrderBy(), "ItemType, ItemName ASC");
  EXPECT_FALSE(item.Expanded);
  EXPECT_EQ(item.IsAddItem, 0);
  EXPECT_EQ(item.MemberCount(), 0);
  EXPECT_EQ(item.ContainerCount(), 0);
}

// Find picks its key by precedence: a non-empty code first, then a nonzero ID, then the name. With
// code 000004, ID 5 and name 听力, the code wins and the item read is 心电图. Without a code, ID 5 wins
// and the item is 胸片. A miss on the chosen key returns -1 and does not fall through to a lower
// key: 000099 with ID 5 still fails.
TEST_F(ItemStoreTest, FindPrefersCodeThenIDThenName) {
  struct Case {
    const char* code;
    int id;
    const char* name;
    int result;
    const char* found;
  };
  const Case cases[] = {
      {"000004", 5, "听力", 0, "心电图"}, {"", 5, "听力", 0, "胸片"}, {"", 0, "听力", 0, "听力"},
      {"000099", 5, "听力", -1, ""},      {"", 99, "听力", -1, ""},   {"", 0, "O'Neil", -1, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.code) + "/" + std::to_string(c.id) + "/" + c.name);
    TBaseItem item(*pool_);
    item.ItemCode = c.code;
    item.ItemID = c.id;
    item.ItemName = c.name;
    // Find returns 0 when a row is read and -1 otherwise, so the name is checked only on success.
    EXPECT_EQ(item.Find(), c.result);
    if (c.result == 0) {
      EXPECT_EQ(item.ItemName, c.found);
    }
  }

  // With an empty code, ID 0 and an empty name there is no key to use, so Find throws instead of
  // returning -1.
  TBaseItem none(*pool_);
  EXPECT_EQ(ErrorOf<ETJItemException>([&] { none.Find(); }), "查询条件不正确");
}

TEST_F(ItemStoreTest, FindReadsEveryColumnAndLeavesMemoryOnlyStateAlone) {
  // The values follow TJItem's column order, so this insert depends on the table layout. 'O''Neil'
  // is SQL quote doubling for O'Neil.
  Exec(
      "insert into TJItem values (40, '000040', 'O''Neil', 'ab', 'py', 'wb', 'al', 2, 3, 'lo', "
      "'hi', 1, 0, 1, 'mmol/L', '3.9', '6.1', '99', '1', 'n', 1, 4, '女', 23.75, 'std', 8, "
      "'生化', '化验', 1, '000001;', 1, 0, '0.00', '000002;')");
  auto selection = Selection("000001;");
  // IsAddItem is set before the read so the test can show that Find does not overwrite it.
  selection->IsAddItem = 2;
  selection->ItemCode = "000040";
  ASSERT_EQ(selection->Find(), 0);

  const TBaseItem& i = *selection;
  EXPECT_EQ(i.ItemID, 40);
  EXPECT_EQ(i.ItemName, "O'Neil");
  EXPECT_EQ(i.AbCustom, "ab");
  EXPECT_EQ(i.AbForPY, "py");
  EXPECT_EQ(i.AbForWB, "wb");
  EXPECT_EQ(i.AliasID, "al");
  EXPECT_EQ(i.CheckOrder, 2);
  EXPECT_EQ(i.DispOrder, 3);
  EXPECT_EQ(i.HintForLower, "lo");
  EXPECT_EQ(i.HintForUpper, "hi");
  EXPECT_TRUE(i.IsSecCheck);
  EXPECT_FALSE(i.IsInUse);
  EXPECT_TRUE(i.IsRePorted);
  EXPECT_EQ(i.ItemUnit, "mmol/L");
  EXPECT_EQ(i.LowerLimit, "3.9");
  EXPECT_EQ(i.UpLimit, "6.1");
  EXPECT_EQ(i.Max, "99");
  EXPECT_EQ(i.Min, "1");
  EXPECT_EQ(i.NaturalResult, "n");
  EXPECT_EQ(i.ResultType, 1);
  EXPECT_EQ(i.SampleTypeID, 4);
  EXPECT_EQ(i.Sex, "女");
  EXPECT_DOUBLE_EQ(i.UnitPrice, 23.75);
  EXPECT_EQ(i.StandItemName, "std");
  EXPECT_EQ(i.CateId, 8);
  EXPECT_EQ(i.CateName, "生化");
  EXPECT_EQ(i.ChargeType, "化验");
  EXPECT_EQ(i.ItemType, 1);
  EXPECT_EQ(i.ItemsString, "000001;");
  EXPECT_TRUE(i.IsHaveExamProcess);
  EXPECT_FALSE(i.IsInstrument);
  EXPECT_EQ(i.ValueFormat, "0.00");
  EXPECT_EQ(i.ExcludeItems, "000002;");

  // After the read the object is expanded with one member, matching the single code in
  // ItemsString, and IsAddItem keeps the value set before Find.
  EXPECT_TRUE(i.Expanded);
  EXPECT_EQ(i.IsAddItem, 2);
  EXPECT_EQ(i.MemberCount(), 1);
}

TEST_F(ItemStoreTest, InsertNumbersTheItemAndStoresEveryColumnAsGiven) {
  TBaseItem item(*pool_);
  FillAll(item);
  item.ItemCode = "ABC";
  item.ItemID = 3;
  // Insert ignores the given ID 3 and code "ABC" and draws its own numbers, here 14 and the
  // six-digit code 000021. It writes them back into the object, which is why the object itself can
  // be compared with the stored row.
  ASSERT_EQ(item.Insert(true), 0);
  EXPECT_EQ(item.ItemID, 14);
  EXPECT_EQ(item.ItemCode, "000021");
  EXPECT_EQ(Query("select ItemName from TJItem where ItemID = 14"), "O'Neil 听力");
  ExpectSameColumns(*Stored("000021"), item);

  TBaseItem next(*pool_);
  next.ItemName = "第二项";
  // Each further insert advances both numbers by one: 15 and 000022.
  next.Insert(false);
  EXPECT_EQ(next.ItemID, 15);
  EXPECT_EQ(next.ItemCode, "000022");
}

TEST_F(ItemStoreTest, InsertIntoAnEmptyCatalogueStartsAtOne) {
  // With TJItem empty, numbering starts at ID 1 and code 000001.
  Exec("delete from TJItem");
  TBaseItem item(*pool_);
  item.ItemName = "血常规";
  item.Insert(true);
  EXPECT_EQ(item.ItemID, 1);
  EXPECT_EQ(item.ItemCode, "000001");
  EXPECT_EQ(Count("TJItem", "ItemCode = '000001' and ItemName = '血常规'"), 1);
}

// Validate checks the name first, then the upper limit, then the lower limit; the limits are
// checked only when ResultType is 1. Case 2 shows an empty name is reported whatever the type.
// Case 4 shows a missing upper limit is reported even when the lower one is set. Insert and Update
// both throw Validate's message before any write.
TEST_F(ItemStoreTest, ValidateRefusesInOrderAndNothingIsWritten) {
  struct Case {
    const char* name;
    int resultType;
    const char* up;
    const char* low;
    const char* message;
  };
  const Case cases[] = {
      {"", 1, "", "", "项目名称不能为空！"},
      {"", 0, "", "", "项目名称不能为空！"},
      {"血糖", 1, "", "", "结果类型为[数值类型]，上限不能为空！"},
      {"血糖", 1, "", "3.9", "结果类型为[数值类型]，上限不能为空！"},
      {"血糖", 1, "6.1", "", "结果类型为[数值类型]，下限不能为空！"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    TBaseItem item(*pool_);
    item.ItemName = c.name;
    item.ResultType = c.resultType;
    item.UpLimit = c.up;
    item.LowerLimit = c.low;
    EXPECT_EQ(ErrorOf<ETJItemException>([&] { item.Insert(true); }), c.message);
    // An empty ItemCode after the failed Insert shows that validation runs before a number is
    // drawn.
    EXPECT_EQ(item.ItemCode, "") << "no number was drawn";
    // ID 1 is an existing row (血常规), so a failed Update would have overwritten it if the write had
    // happened; the query after the loop checks that it is unchanged.
    item.ItemID = 1;
    EXPECT_EQ(ErrorOf<ETJItemException>([&] { item.Update(true); }), c.message);
  }
  // The fixture's 13 rows are all still there, so none of the ten failed writes stored anything.
  EXPECT_EQ(Count("TJItem"), 13);
  EXPECT_EQ(Query("select ItemName from TJItem where ItemID = 1"), "血常规");

  TBaseItem fine(*pool_);
  fine.ItemName = "血糖";
  fine.ResultType = 2;  // not numeric: the limits may stay empty
  EXPECT_NO_THROW(fine.Validate());
}

TEST_F(ItemStoreTest, UpdateRewritesItsOwnRowOnly) {
  auto item = Stored("000004");
  const int id = item->ItemID;
  const std::string code = item->ItemCode;
  FillAll(*item);
  item->ItemCode = code;
  // FillAll leaves ItemCode and ItemID as they were read. The row read back must equal the object,
  // ItemID must be unchanged, row 000005 must still hold 胸片, and exactly one row may carry the new
  // name. Together these show that Update rewrites only its own row.
  ASSERT_EQ(item->Update(true), 0);
  ExpectSameColumns(*Stored("000004"), *item);
  EXPECT_EQ(item->ItemID, id);
  EXPECT_EQ(Query("select ItemName from TJItem where ItemCode = '000005'"), "胸片");
  EXPECT_EQ(Count("TJItem", "ItemName = 'O''Neil 听力'"), 1);
}

// Expanding container 000010, whose members include 000001, makes 000001 referenced. Delete then
// throws and keeps the row. Item 000008 is not referenced, so it is deleted and 12 of the 13 rows
// remain.
TEST_F(ItemStoreTest, DeleteRefusesAReferencedItem) {
  TBaseItem& member = Cat("000001");
  Cat("000010").Expand();
  ASSERT_TRUE(member.IsReferenced());
  EXPECT_EQ(ErrorOf<ETJItemException>([&] { member.Delete(true); }), "引用项目不能被删除!");
  EXPECT_EQ(Count("TJItem", "ItemCode = '000001'"), 1);

  TBaseItem& free = Cat("000008");
  EXPECT_EQ(free.Delete(true), 0);
  EXPECT_EQ(Count("TJItem", "ItemCode = '000008'"), 0);
  EXPECT_EQ(Count("TJItem"), 12);
}

TEST_F(ItemStoreTest, SampleTypeNameComesFromTheSampleTypeTable) {
  // SampleTypeName looks up TJSampleType by SampleTypeID and returns the text with the quote
  // undoubled. An ID with no row gives an empty string, not an error.
  Exec("insert into TJSampleType (SampleTypeID, SampleTypeName) values (4, '采''血'), (5, '尿液')");
  TBaseItem item(*pool_);
  item.SampleTypeID = 4;
  EXPECT_EQ(item.SampleTypeName(), "采'血");
  item.SampleTypeID = 6;
  EXPECT_EQ(item.SampleTypeName(), "");
}

// Assign copies the stored columns but resets the table name to TJItem, Expanded to false and
// IsAddItem to 0, whatever the source held. Members and containers are copied one level deep. Each
// member copy is a new object with no members of its own. The container copy is the selection's
// copy, with ItemsString 000010;. The source's own members keep exactly one container each.
TEST_F(ItemStoreTest, AssignCopiesColumnsAndOneLevelCopiesOfMembersAndContainers) {
  TBaseItem& source = Cat("000010");
  auto selection = Selection("000010;");
  source.IsAddItem = 2;

  TPersonItem target(*pool_);
  target.SetTableName("Other");
  target.Assign(source);
  ExpectSameColumns(target, source);
  EXPECT_EQ(target.GetTableName(), "TJItem");
  EXPECT_FALSE(target.Expanded);
  EXPECT_EQ(target.IsAddItem, 0);
  EXPECT_EQ(target.MemberCodes(), "000001;000003;");
  EXPECT_EQ(target.MemberNames(), "血常规;肝功能");
  ASSERT_EQ(target.ContainerCount(), 1);
  EXPECT_EQ(target.Containers()[0]->ItemsString, "000010;") << "the selection's copy";
  for (TBaseItem* copy : target.Members()) {
    EXPECT_NE(copy, &Cat(copy->ItemCode)) << "copies, not the catalogue's objects";
    EXPECT_EQ(copy->MemberCount(), 0);
  }
  EXPECT_EQ(Cat("000001").ContainerCount(), 1) << "the source's members are not touched";

  // Assigning from a TCharge copies only the shared base part: the table name becomes TJCharge,
  // while item columns such as ItemName stay as they were.
  TCharge charge(*pool_);
  TBaseItem other(*pool_);
  other.ItemName = "kept";
  other.Assign(charge);
  EXPECT_EQ(other.ItemName, "kept");
  EXPECT_EQ(other.GetTableName(), "TJCharge") << "the base part is copied from any object";
}

class ItemManagerTest : public test::CatalogueTest {};

// AccessInstance(0) only queries: it returns null until the first Instance call, which builds the
// catalogue and returns the same object from then on. Members follow ItemType then ItemName, the
// same order as GetOrderBy. The items are not expanded at load. A row added after loading is not
// seen, because the catalogue is not reloaded.
TEST_F(ItemManagerTest, InstanceLoadsEveryRowOnceInCatalogueOrder) {
  EXPECT_EQ(TItemManager::AccessInstance(0), nullptr);
  TItemManager& catalogue = TItemManager::Instance();
  EXPECT_EQ(TItemManager::AccessInstance(0), &catalogue);
  EXPECT_EQ(&TItemManager::Instance(), &catalogue);

  CodeList expected;
  // Builds the expected order one row at a time with LIMIT 1 OFFSET i. The loop ends when Query
  // returns an empty string, meaning no row at that offset.
  for (int i = 0;; ++i) {
    std::string code =
        Query("select ItemCode from TJItem order by ItemType, ItemName limit 1 offset " +
              std::to_string(i));
    if (code.empty()) break;
    expected.push_back(code);
  }
  EXPECT_EQ(expected.size(), 13u);
  EXPECT_EQ(Codes(catalogue.Members()), expected);
  EXPECT_FALSE(Cat("000020").Expanded) << "items are resolved on first use only";

  AddItem(50, "000050", "后加", 0, "", "", 0);
  EXPECT_EQ(catalogue.FindByCode("000050"), nullptr) << "loaded once, never refreshed";
  EXPECT_EQ(TItemManager::Instance().MemberCount(), 13);
}

// Constructing with no arguments throws. In this test AccessInstance accepts 0 and 2 and throws
// for 3 and -1, naming the value. AccessInstance(2) forgets the current instance, so the next
// Instance call builds a new one. Deleting the forgotten object leaves the new one current, while
// deleting the current one clears the slot. A catalogue built from a pool loads all 13 rows and is
// not registered as the instance.
TEST_F(ItemManagerTest, SingletonGuards) {
  EXPECT_EQ(ErrorOf([] { TItemManager manager; }),
            "Access class TItemManager through Instance only");
  EXPECT_EQ(ErrorOf([] { TItemManager::AccessInstance(3); }),
            "Illegal request 3 in AccessInstance");
  EXPECT_EQ(ErrorOf([] { TItemManager::AccessInstance(-1); }),
            "Illegal request -1 in AccessInstance");

  TItemManager* first = &TItemManager::Instance();
  EXPECT_EQ(TItemManager::AccessInstance(2), nullptr);
  EXPECT_EQ(TItemManager::AccessInstance(0), nullptr);
  TItemManager* second = &TItemManager::Instance();
  EXPECT_NE(first, second);
  delete first;  // forgotten already: deleting it leaves the current one in place
  EXPECT_EQ(TItemManager::AccessInstance(0), second);
  delete second;
  EXPECT_EQ(TItemManager::AccessInstance(0), nullptr);

  // An ordinary catalogue beside the singleton.
  TItemManager own(*pool_);
  EXPECT_EQ(own.MemberCount(), 13);
  EXPECT_EQ(TItemManager::AccessInstance(0), nullptr);
}

// FindByCode compares the whole code exactly, so no trimming, prefix, shortened or numeric form
// matches, and an empty code finds nothing.
TEST_F(ItemManagerTest, FindByCodeIsExactAndFollowsChangesToTheCatalogue) {
  TItemManager& catalogue = TItemManager::Instance();
  EXPECT_EQ(catalogue.FindByCode("000004")->ItemName, "心电图");
  for (const char* code : {"", " 000004", "000004 ", "4", "00000"}) {
    SCOPED_TRACE(code);
    EXPECT_EQ(catalogue.FindByCode(code), nullptr);
  }

  // Items added to the catalogue by hand are found; the first of a code wins.
  TBaseItem added(*pool_);
  added.ItemCode = "X1";
  TBaseItem twin(*pool_);
  twin.ItemCode = "000004";
  // AddMember accepts a duplicate code; the earlier member wins until it is removed, and then the
  // later twin is found. Both added objects live on the stack, so they are removed before the test
  // ends.
  catalogue.AddMember(&added);
  catalogue.AddMember(&twin);
  EXPECT_EQ(catalogue.FindByCode("X1"), &added);
  EXPECT_EQ(catalogue.FindByCode("000004")->ItemName, "心电图");
  catalogue.RemoveMember(&Cat("000004"));
  EXPECT_EQ(catalogue.FindByCode("000004"), &twin);
  catalogue.RemoveMember(&twin);
  catalogue.RemoveMember(&added);
  EXPECT_EQ(catalogue.FindByCode("X1"), nullptr);
}

TEST_F(ItemManagerTest, FindByCodeNeverAnswersWithAnItemWhoseCodeChanged) {
  TItemManager& catalogue = TItemManager::Instance();
  TBaseItem& item = *catalogue.FindByCode("000004");
  // FindByCode reads each item's current ItemCode rather than a code recorded at load. The code is
  // restored afterwards so the catalogue holds the item as loaded.
  item.ItemCode = "000104";  // renumbered in place
  EXPECT_EQ(catalogue.FindByCode("000004"), nullptr);
  EXPECT_EQ(catalogue.FindByCode("000104"), &item);
  item.ItemCode = "000004";
}

}  // namespace
}  // namespace korva
