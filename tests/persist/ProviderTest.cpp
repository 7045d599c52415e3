// Persistent objects made with the parameterless construction take their operator
// from the provider library.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "common/Exceptions.h"
#include "db/DBConnPool.h"
#include "db/DBProvider.h"
#include "persist/DBObject.h"
#include "support/SqliteFile.h"
#include "support/TempDir.h"

namespace korva {
namespace {

// Both constructors end in InitObject, which points the object at table Codes and orders by Code.
// That fixed order makes list contents predictable: a, b, c.
class TCode : public TDBObject {
 public:
  std::string Code;
  TCode() { InitObject(); }
  explicit TCode(TBaseDBConnPool& pool) : TDBObject(pool) { InitObject(); }
  void InitObject() override {
    TDBObject::InitObject();
    SetTableName("Codes");
    SetFields("*");
    SetWhere("1=1");
    SetOrderBy("Code");
  }
  // Reads only the current row and returns -1 when there is none.
  int LoadFromDataSet(TDataSet* ds) override {
    if (!ds || ds->IsEmpty() || ds->Eof()) return -1;
    Code = ds->FieldByName("Code").AsString();
    return 0;
  }
  KORVA_NEW_INSTANCE(TCode)
};

class ProviderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The rows are inserted out of order so the ORDER BY is what puts them in order.
    path_ = dir_.File("prov.db");
    test::MakeSqliteFile(path_,
                         "create table Codes(Code varchar(10) primary key);"
                         "insert into Codes values('b'), ('a'), ('c');");
    // This variable tells the provider library which file to open. Passing 1 overwrites any value
    // set by an earlier test.
    setenv("KORVA_PROVIDER_DB", path_.c_str(), 1);
  }
  // Unloading the provider and dropping the pool singleton lets the next test start with neither
  // loaded.
  void TearDown() override {
    TDBProvider::Unload();
    TDBConnPool::ReleaseInstance();
  }
  test::TempDir dir_;
  std::string path_;
};

TEST_F(ProviderTest, AbsentProviderIsNoProvider) {
  // The file does not exist, so loading leaves no provider and asking for an operator throws.
  TDBProvider::Load(dir_.File("DB.so"));
  EXPECT_FALSE(TDBProvider::Present());
  EXPECT_THROW(TDBProvider::CreateDBOperator(), EDBException);
}

TEST_F(ProviderTest, ParameterlessObjectsAndListItemsUseTheProvider) {
  TDBProvider::Load(KORVA_TEST_PROVIDER);
  ASSERT_TRUE(TDBProvider::Present());
  EXPECT_TRUE(TDBProvider::LoadedByUs());
  TCode reader;  // the provider's operator
  TDBObjectList list;
  // The filter leaves two of the three rows, read in Code order.
  EXPECT_EQ(reader.LoadList("Code <> 'b'", list, -1), 0);
  ASSERT_EQ(list.Count(), 2);
  EXPECT_EQ(list.ItemAs<TCode>(0)->Code, "a");
  EXPECT_EQ(list.ItemAs<TCode>(1)->Code, "c");
  // an item has an operator of its own
  EXPECT_NE(&list.ItemAs<TCode>(0)->Operator(), &reader.Operator());
  // The provider serves reads from its own pool, so this program's pool is never created.
  EXPECT_EQ(TDBConnPool::AccessInstance(0), nullptr);  // our own pool was never needed
}

// The plain list read stops after maxCount rows and never empties the list.
TEST_F(ProviderTest, LoadListTakesAtMostMaxCountAndAppends) {
  // Adds two rows, giving five: a, b, c, d, e.
  test::MakeSqliteFile(path_, "insert into Codes values('e'), ('d');");
  TDBProvider::Load(KORVA_TEST_PROVIDER);
  TCode reader;
  TDBObjectList list;
  EXPECT_EQ(reader.LoadList("1=1", list, 2), 0);
  ASSERT_EQ(list.Count(), 2);
  // Each call reads from the first row again and appends to the list, so a and b appear twice.
  EXPECT_EQ(reader.LoadList("1=1", list, 2), 0);
  ASSERT_EQ(list.Count(), 4);
  std::vector<std::string> codes;
  for (int i = 0; i < list.Count(); ++i) codes.push_back(list.ItemAs<TCode>(i)->Code);
  EXPECT_EQ(codes, (std::vector<std::string>{"a", "b", "a", "b"}));
}

TEST_F(ProviderTest, AlreadyLoadedProviderIsLeftLoaded) {
  // Opening the library here first gives it a second owner, so Load sees it already loaded.
  void* mine = dlopen(KORVA_TEST_PROVIDER, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(mine, nullptr);
  TDBProvider::Load(KORVA_TEST_PROVIDER);
  EXPECT_TRUE(TDBProvider::Present());
  EXPECT_FALSE(TDBProvider::LoadedByUs());
  TDBProvider::Unload();
  // After Unload the library is still resident, because our handle keeps it.
  void* probe = dlopen(KORVA_TEST_PROVIDER, RTLD_NOW | RTLD_NOLOAD);
  ASSERT_NE(probe, nullptr);
  dlclose(probe);
  // Once the other owner lets go too, nothing is left holding it.
  dlclose(mine);
  EXPECT_EQ(dlopen(KORVA_TEST_PROVIDER, RTLD_NOW | RTLD_NOLOAD), nullptr);
}

}  // namespace
}  // namespace korva
