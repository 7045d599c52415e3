// The search windows' workflow without widgets: saved conditions through the host's
// service, the examinee search under its base condition, the contract search, and
// the messages each puts in front of a failure.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "common/Exceptions.h"
#include "persist/DBObjectList.h"
#include "plugin/SingleComm.h"
#include "recheck/ContractSearch.h"
#include "recheck/PersonSearch.h"
#include "recheck/QueryConditions.h"
#include "recheck/ReCheckSession.h"
#include "records/CheckUpPerson.h"
#include "records/Contract.h"
#include "support/SchemaDb.h"
#include "support/TestHost.h"

namespace korva {
namespace {

// Saved conditions kept in memory per user and source; `failWith` makes every
// operation fail after ListQueries has handed over its first name.
class MemoryQueries : public ICustomQuery {
 public:
  std::map<std::string, std::vector<std::pair<std::string, std::string>>> saved;  // user|source
  std::string failWith;
  std::vector<std::string> edits;  // "user|source" per EditQueries

  void EditQueries(const std::string& userName, const std::string& source) override {
    if (!failWith.empty()) throw Exception(failWith);
    edits.push_back(userName + "|" + source);
  }
  void ListQueries(const std::string& source, const std::string& userName,
                   std::vector<std::string>& names) override {
    for (const auto& [name, sql] : saved[userName + "|" + source]) {
      names.push_back(name);
      if (!failWith.empty()) throw Exception(failWith);
    }
  }
  bool GetQuerySQL(const std::string& source, const std::string& userName, const std::string& name,
                   std::string& sql) override {
    if (!failWith.empty()) throw Exception(failWith);
    for (const auto& [n, s] : saved[userName + "|" + source])
      if (n == name) {
        sql = s;
        return true;
      }
    return false;
  }
};

class ConditionsHost : public test::TestHost {
 public:
  MemoryQueries queries;
  ICustomQuery* GetCustomQuery() override { return &queries; }
};

class SearchWorkflowTest : public test::SchemaDbTest {
 protected:
  void SetUp() override {
    SchemaDbTest::SetUp();
    if (IsSkipped()) return;  // no server for this engine
    host_ = new ConditionsHost;
    host_->user.name = "nurse";
    TSingleComm::Instance().SetWinMain(host_.Get());
    Exec(R"(
insert into TJPersonRecs(BarID, Name, FirstBarID, TestID, IsReCheck, HazardName, RegDate) values
 ('250601001', '甲', '', 0, 1, '噪声;', '2025-06-01'),
 ('250601002', '乙', '', 0, 0, '噪声;', '2025-06-01'),
 ('250601003', '丙', '', 0, 1, '粉尘;', '2025-06-01'),
 ('250601004', '丁', '', 0, 0, '粉尘;', '2025-06-01'),
 ('250701001', '甲', '250601001', 1, 1, '噪声;', '2025-07-01'),
 ('250601005', '戊', '', 0, 1, '苯;', '2025-06-01');
insert into TJContract(Code, RegDate, WriteDate, UnitName) values
 ('XY2025001', '2025-01-09', '2025-01-06', '江城机械制造有限公司'),
 ('XY2025002', '2025-01-14', '2025-01-11', '华东纺织集团有限公司'),
 ('XY2024001', '2024-03-01', '2024-02-26', '绿源家具制造有限公司');
)");
  }
  void TearDown() override {
    TSingleComm::Instance().SetWinMain(nullptr);
    host_.Reset();
    SchemaDbTest::TearDown();
  }

  static std::vector<std::string> BarIDs(const TDBObjectList& found) {
    std::vector<std::string> bars;
    for (int i = 0; i < found.Count(); ++i) bars.push_back(found.ItemAs<TCheckUpPerson>(i)->BarID);
    return bars;
  }
  static std::vector<std::string> Codes(const TDBObjectList& found) {
    std::vector<std::string> codes;
    for (int i = 0; i < found.Count(); ++i) codes.push_back(found.ItemAs<TContract>(i)->Code);
    return codes;
  }

  TIntfPtr<ConditionsHost> host_;
};

using Bars = std::vector<std::string>;

// The message of the error `run` raises; "no error" when it raises none.
std::string ErrorOf(const std::function<void()>& run) {
  try {
    run();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "no error";
}

TEST_F(SearchWorkflowTest, PersonSearchKeepsTheBaseConditionWhateverTheCondition) {
  if (test::SelectedEngine() == test::TestEngine::kOdbc)
    GTEST_SKIP() << "the T-SQL functions and the condition's limits are not the ODBC engine's";
  const struct {
    const char* base;
    const char* condition;
    Bars found;  // newest bar code first
  } cases[] = {
      // "or" stays inside its brackets: neither 乙 nor 丁 (not for re-check) nor the re-check visit
      {TReCheckSession::kBaseFilter,
       "HazardName like '%噪声%' or HazardName like '%粉尘%'",
       {"250601003", "250601001"}},
      {TReCheckSession::kBaseFilter, "FirstBarID <> ''", {}},  // a re-check visit is never listed
      {TReCheckSession::kBaseFilter, "", {"250601005", "250601003", "250601001"}},
      {TReCheckSession::kBaseFilter, "1=0", {}},
      // conditions written for SQL Server: '+' between texts joins them
      {TReCheckSession::kBaseFilter, "Name + HazardName = '甲噪声;'", {"250601001"}},
      {TReCheckSession::kBaseFilter,
       "Left(HazardName, 2) = N'粉尘' and Year(RegDate) = 2025",
       {"250601003"}},
      // without a base condition the condition alone decides
      {"",
       "HazardName like '%噪声%' or HazardName like '%粉尘%'",
       {"250701001", "250601004", "250601003", "250601002", "250601001"}},
  };
  for (const auto& c : cases) {
    TDBObjectList found;
    found.Add(new TCheckUpPerson(*pool_));  // left over from an earlier search
    TPersonSearch(c.base).Run(c.condition, found);
    EXPECT_EQ(BarIDs(found), c.found) << c.base << " | " << c.condition;
  }
}

TEST_F(SearchWorkflowTest, PersonSearchConditionText) {
  TPersonSearch search(TReCheckSession::kBaseFilter);
  // the base condition ends in a blank, so two stand before the joining "and"
  EXPECT_EQ(search.FullCondition("Sex = '男' or Sex = '女'"),
            "IsReCheck = 1 and FirstBarID = ''  and (Sex = '男' or Sex = '女')");
  EXPECT_EQ(search.FullCondition("  "), "IsReCheck = 1 and FirstBarID = ''  and (1=1)");
  search.SetBaseFilter("");
  EXPECT_EQ(search.FullCondition("Sex = '男'"), "Sex = '男'");
  EXPECT_EQ(search.FullCondition(""), "1=1");
}

TEST_F(SearchWorkflowTest, SearchFailuresCarryTheirOwnMessage) {
  if (test::SelectedEngine() == test::TestEngine::kOdbc)
    GTEST_SKIP() << "the T-SQL functions and the condition's limits are not the ODBC engine's";
  TDBObjectList found;
  TReCheckSession session;
  const struct {
    std::function<void()> run;
    const char* prefix;
  } cases[] = {
      {[&] { TPersonSearch(TReCheckSession::kBaseFilter).Run("NoSuchColumn = 1", found); },
       "查询体检人员信息出错,"},
      {[&] { session.Search("HazardName like", found); }, "查询体检人员信息出错,"},
      {[&] { TContractSearch().Run("UnitName like", found); }, "查询协议信息出错,"},
      // a condition reads the examination tables only, never the host's
      {[&] {
         TPersonSearch(TReCheckSession::kBaseFilter)
             .Run("1=0 or BarID in (select AccountValue from HostUsers)", found);
       },
       "查询体检人员信息出错,"},
      {[&] { TContractSearch().Run("Code in (select UserName from HostUsers)", found); },
       "查询协议信息出错,"},
  };
  for (const auto& c : cases) {
    const std::string message = ErrorOf(c.run);
    EXPECT_EQ(message.rfind(c.prefix, 0), 0u) << message;
    EXPECT_GT(message.size(), std::string(c.prefix).size()) << message;  // the cause follows
  }
  EXPECT_NE(ErrorOf([&] {
              TContractSearch().Run("Code in (select UserName from HostUsers)", found);
            }).find("查询条件只能读取体检表和视图"),
            std::string::npos);
}

TEST_F(SearchWorkflowTest, ContractSearchHasNoBaseCondition) {
  const struct {
    const char* condition;
    Bars codes;
  } cases[] = {
      {"", {"XY2025001", "XY2025002", "XY2024001"}},
      {"UnitName like '%制造%'", {"XY2025001", "XY2024001"}},
      {"RegDate >= '2025-01-01' or Code = 'XY2024001'", {"XY2025001", "XY2025002", "XY2024001"}},
      {"Code = 'none'", {}},
  };
  for (const auto& c : cases) {
    TDBObjectList found;
    TContractSearch().Run(c.condition, found);
    EXPECT_EQ(Codes(found), c.codes) << c.condition;
  }
}

TEST_F(SearchWorkflowTest, SavedConditionsOfTheCurrentUser) {
  host_->queries.saved["nurse|TJPersonBaseView"] = {{"噪声", "HazardName like '%噪声%'"},
                                                    {"全部", "1=1"}};
  host_->queries.saved["admin|TJPersonBaseView"] = {{"别人的", "1=0"}};
  host_->queries.saved["nurse|TJContract"] = {{"协议", "1=1"}};
  const TQueryConditions persons("TJPersonBaseView");
  std::vector<std::string> names = {"left over"};
  persons.List(names);
  EXPECT_EQ(names, (std::vector<std::string>{"噪声", "全部"}));
  std::string sql;
  EXPECT_TRUE(persons.Condition("噪声", sql));
  EXPECT_EQ(sql, "HazardName like '%噪声%'");
  EXPECT_FALSE(persons.Condition("别人的", sql));
  TQueryConditions("TJContract").List(names);
  EXPECT_EQ(names, std::vector<std::string>{"协议"});
  persons.Edit();
  EXPECT_EQ(host_->queries.edits, std::vector<std::string>{"nurse|TJPersonBaseView"});

  TReCheckSession session;
  EXPECT_TRUE(session.SavedCondition("全部", sql));
  EXPECT_EQ(sql, "1=1");
}

TEST_F(SearchWorkflowTest, ServiceFailuresCarryTheirOwnMessage) {
  host_->queries.saved["nurse|TJContract"] = {{"第一", "1=1"}, {"第二", "1=0"}};
  host_->queries.failWith = "服务不可用";
  const TQueryConditions contracts("TJContract");
  std::vector<std::string> names;
  std::string sql;
  EXPECT_EQ(ErrorOf([&] { contracts.List(names); }), "初始化查询条件出错,服务不可用");
  EXPECT_EQ(names, std::vector<std::string>{"第一"});  // what came before the failure stays
  EXPECT_EQ(ErrorOf([&] { contracts.Edit(); }), "编辑自定义查询条件出错,服务不可用");
  // the lookup of one condition passes the host's failure on as it is
  EXPECT_EQ(ErrorOf([&] { contracts.Condition("第一", sql); }), "服务不可用");

  // a workstation that has not handed its interface over
  TSingleComm::Instance().SetWinMain(nullptr);
  EXPECT_EQ(ErrorOf([&] { contracts.List(names); }).rfind("初始化查询条件出错,", 0), 0u);
  EXPECT_TRUE(names.empty());
  EXPECT_EQ(ErrorOf([&] { contracts.Edit(); }).rfind("编辑自定义查询条件出错,", 0), 0u);
  EXPECT_NE(ErrorOf([&] { contracts.Condition("第一", sql); }), "no error");
}

}  // namespace
}  // namespace korva
