/*
 * Tests of THostSysParams against the HostSysParams table, using the fixture's pool and its Exec
 * for direct SQL. A fresh database holds one row, BInterfaceDataBase, with an empty value. Rows
 * list in parameter-number order, SetValue writes to the table, and Reload picks up changes made
 * by other statements. Indexes outside the list throw EHostError.
 */
#include <gtest/gtest.h>

#include "host/HostDb.h"
#include "host/HostFixture.h"
#include "host/HostSysParams.h"
#include "plugin/SingleComm.h"

namespace korva::host::test {
namespace {

using SysParamsTest = HostDbTest;

// Walks indexes 0 to Count()-1 and keeps the order and any duplicates, so a whole list can be
// compared in one assertion.
std::vector<std::pair<std::string, std::string>> All(const ISysParams& params) {
  std::vector<std::pair<std::string, std::string>> all;
  for (int i = 0; i < params.Count(); ++i) all.emplace_back(params.Name(i), params.Value(i));
  return all;
}

TEST_F(SysParamsTest, FreshDatabaseHoldsTheInterfaceParameterEmpty) {
  THostSysParams params(*pool_);
  EXPECT_EQ(All(params), (std::vector<std::pair<std::string, std::string>>{
                             {"BInterfaceDataBase", ""}}));
}

TEST_F(SysParamsTest, ListsInParamOrderAndTheFirstOfANameCounts) {
  // The delete removes the default row. The rows go in out of order (20, 3, 10), so the listing
  // must sort by the first column: 3 A, then 10 B first, then 20 B second.
  Exec("delete from HostSysParams; insert into HostSysParams values (20, 'B', 'second'), "
       "(3, 'A', 'x'), (10, 'B', 'first')");
  THostSysParams params(*pool_);
  EXPECT_EQ(All(params), (std::vector<std::pair<std::string, std::string>>{
                             {"A", "x"}, {"B", "first"}, {"B", "second"}}));
  EXPECT_EQ(TSingleComm::GetParamValue(&params, "B"), "first");
  // The lookup matches the name's case exactly, so "b" finds no value.
  EXPECT_EQ(TSingleComm::GetParamValue(&params, "b"), "");
}

TEST_F(SysParamsTest, SetValueUpdatesTheFirstOrAppends) {
  Exec("insert into HostSysParams values (5, 'Site', 'old'), (6, 'Site', 'other')");
  THostSysParams params(*pool_);
  // The apostrophe checks that the value is quoted when it is written.
  params.SetValue("Site", "it's new");
  // An existing name is updated in place, while a new name such as Added is appended at the end.
  params.SetValue("BInterfaceDataBase", "Ultrasound");
  params.SetValue("Added", "1");
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"BInterfaceDataBase", "Ultrasound"}, {"Site", "it's new"}, {"Site", "other"},
      {"Added", "1"}};
  EXPECT_EQ(All(params), expected);
  // A second THostSysParams reads the table afresh, so matching here proves that SetValue wrote
  // the values.
  EXPECT_EQ(All(THostSysParams(*pool_)), expected) << "stored, not only held";
}

TEST_F(SysParamsTest, ReloadShowsChangesMadeElsewhere) {
  THostSysParams params(*pool_);
  Exec("update HostSysParams set ParamValue = 'Ultrasound'");
  // Values already held stay as they were until Reload reads again.
  EXPECT_EQ(params.Value(0), "");
  params.Reload();
  EXPECT_EQ(params.Value(0), "Ultrasound");
}

TEST_F(SysParamsTest, IndexOutOfRangeIsAnError) {
  THostSysParams params(*pool_);
  // Both -1 and 1 are out of range because a fresh database has exactly one row.
  for (int index : {-1, 1}) {
    EXPECT_THROW(params.Name(index), EHostError) << index;
    EXPECT_THROW(params.Value(index), EHostError) << index;
  }
}

}  // namespace
}  // namespace korva::host::test
