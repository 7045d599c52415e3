// Sample types and their process-wide cache against the embedded database.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "catalogue/SampleType.h"
#include "common/Exceptions.h"
#include "support/SchemaDb.h"

namespace korva {
namespace {

// Seeds five rows out of ID order, including the name 采血 twice: SampleTypeID 8 at ID 20 and
// SampleTypeID 3 at ID 10. TearDown deletes any cached instance through AccessInstance(0), so each
// test starts without a cache; deleting null does nothing.
class SampleTypeTest : public test::SchemaDbTest {
 protected:
  void SetUp() override {
    SchemaDbTest::SetUp();
    if (IsSkipped()) return;  // no server for this engine
    // Inserted out of ID order: the cache must follow ID, not insertion.
    Exec(
        "insert into TJSampleType (ID, SampleTypeID, SampleTypeName) values "
        "(20, 8, '采血'), (10, 3, '采血'), (30, 5, '尿液'), (40, 9, 'Blood'), "
        "(50, 11, 'O''Neil swab');");
  }
  void TearDown() override {
    delete TSampleType::AccessInstance(0);
    SchemaDbTest::TearDown();
  }

  // The message of the Exception `run` raises; fails the test when nothing is raised.
  static std::string ErrorOf(const std::function<void()>& run) {
    try {
      run();
    } catch (const Exception& e) {
      return e.Message();
    }
    // The empty string returned after ADD_FAILURE makes the caller's message check fail as well.
    ADD_FAILURE() << "no error raised";
    return {};
  }
};

// Instance caches every row in ID order, so the ID-10 row precedes the ID-20 row and
// FindSampleTypeID("采血") answers 3, the first match in the cache.
TEST_F(SampleTypeTest, InstanceCachesEveryTypeInIDOrder) {
  TSampleType& types = TSampleType::Instance();
  EXPECT_EQ(&TSampleType::Instance(), &types);
  ASSERT_EQ(types.SampleTypes().Count(), 5);
  std::vector<std::string> names;
  for (int i = 0; i < types.SampleTypes().Count(); ++i)
    names.push_back(types.SampleTypes().ItemAs<TSampleType>(i)->SampleTypeName);
  EXPECT_EQ(names, (std::vector<std::string>{"采血", "采血", "尿液", "Blood", "O'Neil swab"}));

  EXPECT_EQ(types.FindSampleTypeID("采血"), 3) << "the lower ID wins a duplicate name";
  EXPECT_EQ(types.FindSampleTypeID("尿液"), 5);
  EXPECT_EQ(types.FindSampleTypeID("O'Neil swab"), 11);
}

// The lookup is exact and case-sensitive, with no trimming or substring match. The failure is a
// plain Exception; EBaseException is caught first so that a more specific type is reported.
TEST_F(SampleTypeTest, FindSampleTypeIDNeedsTheExactName) {
  TSampleType& types = TSampleType::Instance();
  for (const char* name : {" 采血", "采血 ", "blood", "BLOOD", "", "血"}) {
    SCOPED_TRACE(name);
    try {
      types.FindSampleTypeID(name);
      ADD_FAILURE() << "found";
    } catch (const EBaseException&) {
      ADD_FAILURE() << "a plain Exception is expected";
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(), "没有对应类型");
    }
  }
}

// Rows inserted or deleted after the first Instance call are not seen: the new name is missing and
// the deleted 尿液 still answers 5.
TEST_F(SampleTypeTest, CacheIsNeverRefreshed) {
  TSampleType& types = TSampleType::Instance();
  Exec(
      "insert into TJSampleType (ID, SampleTypeID, SampleTypeName) values (60, 12, '咽拭子');"
      "delete from TJSampleType where ID = 30;");
  EXPECT_EQ(ErrorOf([&] { types.FindSampleTypeID("咽拭子"); }), "没有对应类型");
  EXPECT_EQ(TSampleType::Instance().FindSampleTypeID("尿液"), 5);
}

TEST_F(SampleTypeTest, InstanceCannotBeMadeWithoutItsTable) {
  Exec("drop table TJSampleType;");
  EXPECT_ANY_THROW(TSampleType::Instance());
  // A load that throws leaves no instance behind.
  EXPECT_EQ(TSampleType::AccessInstance(0), nullptr) << "a failed load leaves no instance";
}

// Find looks the row up by name with quotes doubled and reads SampleTypeID, but not the row key
// ID. A miss returns -1 and leaves SampleTypeID at -7.
TEST_F(SampleTypeTest, FindsByNameWithQuotes) {
  TSampleType type(*pool_);
  type.SampleTypeName = "O'Neil swab";
  EXPECT_EQ(type.Find(), 0);
  EXPECT_EQ(type.SampleTypeID, 11);
  EXPECT_EQ(type.ID, 0) << "the row key is not read";

  type.SampleTypeName = "x' or '1'='1";
  type.SampleTypeID = -7;
  EXPECT_EQ(type.Find(), -1);
  EXPECT_EQ(type.SampleTypeID, -7);
}

// Insert lets the database assign ID; Update and Delete then target the ID copied into the object.
// The || concatenation checks both columns in one query, and the final count returns to the five
// seeded rows.
TEST_F(SampleTypeTest, WritesRows) {
  TSampleType type(*pool_);
  type.SampleTypeID = 21;
  type.SampleTypeName = "D'Arcy 血清";
  EXPECT_EQ(type.Insert(false), 0);
  const std::string id = Query("select ID from TJSampleType where SampleTypeID = 21");
  EXPECT_EQ(Query("select SampleTypeName from TJSampleType where ID = " + id), "D'Arcy 血清");

  type.ID = std::stoi(id);
  type.SampleTypeID = 22;
  type.SampleTypeName = "it's";
  EXPECT_EQ(type.Update(false), 0);
  EXPECT_EQ(Query("select SampleTypeID || SampleTypeName from TJSampleType where ID = " + id),
            "22it's");

  EXPECT_EQ(type.Delete(false), 0);
  EXPECT_EQ(Count("TJSampleType", "ID = " + id), 0);
  EXPECT_EQ(Count("TJSampleType"), 5);
}

// An empty where argument makes LoadList use the object's own where clause; a non-empty one is
// used in its place. A limit of 1 keeps one row, and no match empties the list.
TEST_F(SampleTypeTest, LoadListReplacesTheListAndUsesItsOwnWhereWhenEmpty) {
  TSampleType type(*pool_);
  TDBObjectList list;
  type.SetWhere("SampleTypeID > 8");
  EXPECT_EQ(type.LoadList("", list, -1), 0);
  ASSERT_EQ(list.Count(), 2);
  EXPECT_EQ(list.ItemAs<TSampleType>(0)->SampleTypeID, 9);
  EXPECT_EQ(list.ItemAs<TSampleType>(1)->SampleTypeID, 11);

  EXPECT_EQ(type.LoadList("SampleTypeName = '采血'", list, -1), 0);
  ASSERT_EQ(list.Count(), 2);
  EXPECT_EQ(list.ItemAs<TSampleType>(0)->SampleTypeID, 3);
  EXPECT_EQ(list.ItemAs<TSampleType>(1)->SampleTypeID, 8);

  EXPECT_EQ(type.LoadList("1=1", list, 1), 0);
  EXPECT_EQ(list.Count(), 1);
  EXPECT_EQ(type.LoadList("1=0", list, -1), 0);
  EXPECT_EQ(list.Count(), 0);
}

TEST_F(SampleTypeTest, FailuresCarryTheirPrefix) {
  // The text abc in the integer SampleTypeID column makes loading the row fail. The message starts
  // with the find prefix followed by the load prefix and includes the bad value.
  Exec("insert into TJSampleType (ID, SampleTypeID, SampleTypeName) values (70, 'abc', 'bad');");
  TSampleType type(*pool_);
  type.SampleTypeName = "bad";
  const std::string loading = ErrorOf([&] { type.Find(); });
  EXPECT_EQ(loading.rfind("查找信息出现错误装载样品类型数据出现错误.", 0), 0) << loading;
  EXPECT_NE(loading.find("abc"), std::string::npos) << loading;

  // Against a missing table, each operation's message starts with its own prefix and has the cause
  // after it.
  type.SetTableName("TJNoSuchTable");
  const std::pair<const char*, std::function<void()>> cases[] = {
      {"查找信息出现错误", [&] { type.Find(); }},
      {"保存样品类型表时出现错误!", [&] { type.Insert(false); }},
      {"删除样品类别信息出现异常!\r\n", [&] { type.Delete(false); }},
  };
  for (const auto& [prefix, run] : cases) {
    SCOPED_TRACE(prefix);
    const std::string message = ErrorOf(run);
    EXPECT_EQ(message.rfind(prefix, 0), 0) << message;
    EXPECT_GT(message.size(), std::string(prefix).size()) << "the cause follows the prefix";
  }
}

}  // namespace
}  // namespace korva
