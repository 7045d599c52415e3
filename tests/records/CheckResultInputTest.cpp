/*
 * Exercises how TCheckResultInput lays out a visit's results in two levels. LoadResults takes a
 * bar code and a filter, then lists each combined item followed by its members. A null entry
 * follows as the separator, and after it come the single items that belong to no combined item.
 * The filter drops members whose code is not found inside it. The tests also cover whether the
 * input owns its person record, and a bar code holding a quote.
 */
#include "records/CheckResultInput.h"

#include <gtest/gtest.h>

#include "records/CheckResults.h"
#include "records/CheckUpPerson.h"
#include "support/RecheckFixture.h"

namespace korva {
namespace {

class CheckResultInputTest : public test::RecheckTest {
 protected:
  // The list as codes, "-" for the separator.
  std::vector<std::string> Codes(const TCheckResultInput& input) {
    // Result(i) is null for the separator, so it appears as "-".
    std::vector<std::string> codes;
    for (int i = 0; i < input.ResultList().Count(); ++i)
      codes.push_back(input.Result(i) ? input.Result(i)->ItemCode : "-");
    return codes;
  }
  using V = std::vector<std::string>;
};

// B2 has two combined items, each followed by its members. 000107 belongs to neither, so it comes
// after the separator.
TEST_F(CheckResultInputTest, GroupedThenSeparatorThenUngrouped) {
  TCheckResultInput input;
  input.LoadResults("B2", "");
  EXPECT_EQ(Codes(input), (V{"100001", "000101", "000102", "100002", "000103", "000104", "-",
                             "000107"}));
  EXPECT_EQ(input.Result(0)->ItemName, "血压");
}

// extraSql changes the fixture's data before loading, filter goes to LoadResults, and expected is
// the list in Codes form.
struct ListCase {
  const char* what;
  const char* extraSql;
  const char* filter;
  std::vector<std::string> expected;
};

using V = std::vector<std::string>;
// The separator is left out only when no combined item is listed. When 000107 moves under 100004,
// the list ends in the separator. The filter X000103Y keeps 000103 because that code occurs within
// it. The short code 0001 occurs in every member's code, so it is listed under both groups.
const ListCase kListCases[] = {
    {"no combined item: the single items alone, without separator",
     "delete from TJCheckResults where ItemCode like '1%'", "",
     V{"000101", "000102", "000103", "000104", "000107"}},
    {"no combined item: the filter only applies under combined items",
     "delete from TJCheckResults where ItemCode like '1%'", "000101",
     V{"000101", "000102", "000103", "000104", "000107"}},
    {"a member of two combined items is listed under both",
     "insert into TJItem(ItemID, ItemCode, ItemName, ItemType, ItemsString, IsHaveExamProcess, "
     "DispOrder) values (14, '100004', '体格', 1, '000101;000107;', 1, 13);"
     "insert into TJCheckResults(BarID, ItemCode, TestID) values ('B2', '100004', 2)",
     "", V{"100001", "000101", "000102", "100002", "000103", "000104", "100004", "000101",
           "000107", "-"}},
    {"the filter drops members everywhere; an emptied group is not listed", "",
     "000101,000104", V{"100001", "000101", "100002", "000104", "-", "000107"}},
    {"the filter is a substring test without case", "", "X000103Y",
     V{"100002", "000103", "-", "000107"}},
    {"an item without examination step is never listed",
     "update TJItem set IsHaveExamProcess = 0 where ItemCode in ('000102', '000107')", "",
     V{"100001", "000101", "100002", "000103", "000104", "-"}},
    {"a code contained in a member's code counts as a member",
     "insert into TJItem(ItemID, ItemCode, ItemName, ItemType, IsHaveExamProcess, DispOrder) "
     "values (8, '0001', '短码', 0, 1, 0);"
     "insert into TJCheckResults(BarID, ItemCode, TestID) values ('B2', '0001', 2)",
     "", V{"100001", "0001", "000101", "000102", "100002", "0001", "000103", "000104", "-",
           "000107"}},
};

class ResultListCases : public CheckResultInputTest,
                        public ::testing::WithParamInterface<ListCase> {};

TEST_P(ResultListCases, BuildsTheTwoLevelList) {
  const ListCase& c = GetParam();
  // An empty extraSql has a null first character, so no statement is run.
  if (*c.extraSql) Exec(c.extraSql);
  TCheckResultInput input;
  input.LoadResults("B2", c.filter);
  EXPECT_EQ(Codes(input), c.expected) << c.what;
}

INSTANTIATE_TEST_SUITE_P(Lists, ResultListCases, ::testing::ValuesIn(kListCases));

// A new input owns a record of its own. An outside record is borrowed, and giving the same one
// again changes nothing. Giving null brings back an owned record that is not the borrowed one.
TEST_F(CheckResultInputTest, PersonOwnership) {
  TCheckResultInput input;
  TCheckUpPerson* own = input.Person();
  ASSERT_NE(own, nullptr);
  EXPECT_TRUE(input.OwnsPerson());
  TCheckUpPerson mine(*pool_);
  input.SetPerson(&mine);
  EXPECT_EQ(input.Person(), &mine);
  EXPECT_FALSE(input.OwnsPerson());
  input.SetPerson(&mine);  // the same record: nothing changes
  EXPECT_FALSE(input.OwnsPerson());
  input.SetPerson(nullptr);
  EXPECT_TRUE(input.OwnsPerson());
  EXPECT_NE(input.Person(), &mine);
}

TEST_F(CheckResultInputTest, QuotedBarCodeIsAValue) {
  // The bar code O'B is stored with its quote doubled in SQL, and loading it finds its combined
  // item and member, so the quote is taken as part of the value.
  Exec("insert into TJPersonRecs(BarID, Name) values ('O''B', 'q');"
       "insert into TJCheckResults(BarID, ItemCode, TestID) values ('O''B', '100001', 0),"
       "('O''B', '000101', 0)");
  TCheckResultInput input;
  input.LoadResults("O'B", "");
  EXPECT_EQ(Codes(input), (V{"100001", "000101", "-"}));
}

}  // namespace
}  // namespace korva
