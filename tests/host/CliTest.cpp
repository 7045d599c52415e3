// The command-line workstation run as a program on a fresh demo database; the
// database is checked afterwards with the sqlite3 API.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <thread>

#include "host/DemoDatabase.h"
#include "support/SqliteFile.h"
#include "support/TempDir.h"

namespace korva {
namespace {

struct Result {
  int code = -1;
  std::string out, err;
};

class CliTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    demo_ = new test::TempDir;
    host::CreateDemoDatabase(demo_->File("demo.db"), 80, 7);
  }
  static void TearDownTestSuite() { delete demo_; }
  void SetUp() override {
    // every test works on its own copy of the demo database
    db_ = dir_.File("t.db");
    std::ifstream src(demo_->File("demo.db"), std::ios::binary);
    std::ofstream(db_, std::ios::binary) << src.rdbuf();
  }

  Result Run(const std::string& args) const {
    const std::string err = dir_.File("err-" + std::to_string(counter_++) + ".txt");
    const std::string cmd = std::string(KORVA_CLI) + " --db " + db_ + " " + args + " 2>" + err;
    Result r;
    FILE* p = popen(cmd.c_str(), "r");
    std::array<char, 4096> buf{};
    size_t n;
    while ((n = fread(buf.data(), 1, buf.size(), p)) > 0) r.out.append(buf.data(), n);
    const int status = pclose(p);
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::ifstream e(err);
    std::stringstream ss;
    ss << e.rdbuf();
    r.err = ss.str();
    return r;
  }
  std::string Q(const std::string& sql) const { return test::QueryText(db_, sql); }
  static std::string LastLine(const std::string& out) {
    std::string s = out;
    while (!s.empty() && s.back() == '\n') s.pop_back();
    return s.substr(s.find_last_of('\n') == std::string::npos ? 0 : s.find_last_of('\n') + 1);
  }
  // First visits waiting for a re-check that have none registered yet.
  std::vector<std::string> Waiting() const {
    std::vector<std::string> out;
    std::istringstream lines(Run("search").out);
    std::string line;
    while (std::getline(lines, line)) {
      const std::string bar = line.substr(0, line.find('\t'));
      if (Q("select count(*) from TJPersonRecs where FirstBarID = '" + bar + "'") == "0")
        out.push_back(bar);
    }
    return out;
  }

  static test::TempDir* demo_;
  test::TempDir dir_;
  std::string db_;
  mutable int counter_ = 0;
};

test::TempDir* CliTest::demo_ = nullptr;

TEST_F(CliTest, RegistrationWritesTheVisitAndASecondIsRefused) {
  const std::vector<std::string> waiting = Waiting();
  ASSERT_FALSE(waiting.empty());
  const std::string first = waiting[0];
  // only a contract on record can be chosen
  Result unknown = Run("register " + first + " --contract HT-9");
  EXPECT_EQ(unknown.code, 1);
  EXPECT_NE(unknown.err.find("没有此合同: HT-9"), std::string::npos) << unknown.err;
  EXPECT_EQ(Q("select count(*) from TJPersonRecs where FirstBarID = '" + first + "'"), "0");
  // the items registered are the ones proposed
  std::string proposed;
  {
    std::istringstream lines(Run("propose " + first).out);
    std::string line;
    while (std::getline(lines, line))
      // the reasons below each item are indented further
      if (line.rfind("  ", 0) == 0 && line[2] != ' ')
        proposed += line.substr(2, line.find(' ', 2) - 2) + ";";
  }
  ASSERT_FALSE(proposed.empty());
  Result r = Run("register " + first + " --contract XY2025001");
  ASSERT_EQ(r.code, 0) << r.err;
  const std::string bar = LastLine(r.out);
  const std::string where = " where BarID = '" + bar + "'";
  EXPECT_EQ(Q("select SelItemCodes from TJPersonRecs" + where), proposed);
  EXPECT_EQ(Q("select TestID from TJPersonRecs" + where),
            Q("select max(TestID) + 1 from TJPersonRecs where BarID = '" + first +
              "' or (FirstBarID = '" + first + "' and BarID <> '" + bar + "')"));
  EXPECT_EQ(Q("select count(*) from TJCheckResults" + where +
              " and TestID <> (select TestID "
              "from TJPersonRecs" +
              where + ")"),
            "0");
  EXPECT_EQ(Q("select count(*) from TJCharge" + where + " and (Rm <> Om or Rebate <> 1)"), "0");
  EXPECT_EQ(Q("select count(*) from TJPhoto" + where), "1");
  EXPECT_EQ(Q("select FirstBarID from TJPersonRecs where BarID = '" + bar + "'"), first);
  EXPECT_EQ(Q("select ContractCode from TJPersonRecs where BarID = '" + bar + "'"), "XY2025001");
  EXPECT_EQ(Q("select RegisterMan from TJPersonRecs where BarID = '" + bar + "'"), "admin");
  EXPECT_NE(Q("select count(*) from TJCheckResults where BarID = '" + bar + "'"), "0");
  EXPECT_NE(Q("select count(*) from TJCharge where BarID = '" + bar + "'"), "0");
  Result again = Run("register " + first);
  EXPECT_EQ(again.code, 1);
  EXPECT_NE(again.err.find("已经进行过复检登记。"), std::string::npos) << again.err;
  // the new visit shows as one page more
  EXPECT_NE(Run("show " + first).out.find("== 复检 " + bar), std::string::npos);
}

TEST_F(CliTest, UnknownBarCodeAndBadUsage) {
  Result r = Run("show NOSUCH");
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find("NOSUCH"), std::string::npos);
  // bad usage never runs the command
  for (const char* usage :
       {"frobnicate", "show", "print X", "show A B", "propose A B",
        "search --query a --where \"1=1\"", "search extra", "demo-db x.db --persons abc",
        "demo-db x.db --seed -3", "queries remove a b"}) {
    Result bad = Run(usage);
    EXPECT_EQ(bad.code, 2) << usage << ": " << bad.err;
    EXPECT_NE(bad.err.find("usage:"), std::string::npos) << usage;
  }
  // a condition the database refuses is a failure with the search's own message
  Result refused = Run("search --where \"NoSuchColumn = 1\"");
  EXPECT_EQ(refused.code, 1);
  EXPECT_EQ(refused.err.rfind("查询体检人员信息出错,", 0), 0u) << refused.err;
}

TEST_F(CliTest, FirstVisitNotConcludedForReCheckIsRefused) {
  const std::string bar =
      Q("select BarID from TJPersonRecs where FirstBarID = '' and IsReCheck = 0 limit 1");
  ASSERT_FALSE(bar.empty());
  Result r = Run("register " + bar);
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find("该体检人员的初检结论不需要复检。"), std::string::npos) << r.err;
  EXPECT_EQ(Q("select count(*) from TJPersonRecs where FirstBarID = '" + bar + "'"), "0");
}

TEST_F(CliTest, ShowGivesEachVisitsConclusion) {
  // a concluded first visit with re-check asked for, and its texts
  const std::string bar = Waiting().at(0);
  test::MakeSqliteFile(
      db_,
      "update TJPersonRecs set IsCheckFlag = 1, OccupationalJinJi = 1, IsReCheck = 1, "
      "JinJiResult = '听力下降' where BarID = '" +
          bar + "'");
  Result r = Run("show " + bar);
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_NE(r.out.find("结论：职业禁忌证，复查"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("职业禁忌相关检查结果：听力下降"), std::string::npos) << r.out;
  // with no flag ticked, a concluded visit shows nothing abnormal found
  test::MakeSqliteFile(
      db_,
      "update TJPersonRecs set OccupationalDisease = 0, OccupationalJinJi = 0, IsReCheck = 0, "
      "IsOtherResult = 0 where BarID = '" +
          bar + "'");
  EXPECT_NE(Run("show " + bar).out.find("结论：目前未见异常"), std::string::npos);
  Result json = Run("--json show " + bar);
  EXPECT_NE(json.out.find("\"Conclusions\":[\"目前未见异常\"]"), std::string::npos) << json.out;
}

TEST_F(CliTest, ProposedItemsCannotBeRemovedAddedOnesCan) {
  std::string bar, proposed;
  for (const std::string& b : Waiting()) {
    Result p = Run("propose " + b);
    std::istringstream lines(p.out);
    std::string line;
    while (std::getline(lines, line))
      if (line.rfind("  ", 0) == 0) {
        proposed = line.substr(2, line.find(' ', 2) - 2);
        break;
      }
    if (!proposed.empty()) {
      bar = b;
      break;
    }
  }
  ASSERT_FALSE(bar.empty());
  Result refused = Run("register " + bar + " --remove " + proposed);
  EXPECT_EQ(refused.code, 1);
  EXPECT_NE(refused.err.find(proposed), std::string::npos);
  EXPECT_EQ(Q("select count(*) from TJPersonRecs where FirstBarID = '" + bar + "'"), "0");
  // an item added and removed again in the same picker pass
  const std::string extra =
      Q("select ItemCode from TJItem where ItemType = 1 and ItemCode not in "
        "(select ItemCode from TJCheckResults where BarID = '" +
        bar + "') order by ItemCode limit 1");
  ASSERT_FALSE(extra.empty());
  Result ok = Run("register " + bar + " --add " + extra + " --remove " + extra);
  ASSERT_EQ(ok.code, 0) << ok.err;
  const std::string newBar = LastLine(ok.out);
  EXPECT_EQ(Q("select count(*) from TJCheckResults where BarID = '" + newBar +
              "' and ItemCode = '" + extra + "'"),
            "0");
}

TEST_F(CliTest, TwoRegistrationsAtOnceGetTwoBarCodes) {
  const std::vector<std::string> waiting = Waiting();
  ASSERT_GE(waiting.size(), 2u);
  Result a, b;
  std::thread ta([&] { a = Run("register " + waiting[0]); });
  std::thread tb([&] { b = Run("register " + waiting[1]); });
  ta.join();
  tb.join();
  ASSERT_EQ(a.code, 0) << a.err;
  ASSERT_EQ(b.code, 0) << b.err;
  EXPECT_NE(LastLine(a.out), LastLine(b.out));
}

TEST_F(CliTest, PrintsTheFormAsPdf) {
  const std::string bar = Waiting().at(0);
  const std::string pdf = dir_.File("form.pdf");
  Result r = Run("print " + bar + " --out " + pdf);
  ASSERT_EQ(r.code, 0) << r.err;
  std::ifstream f(pdf, std::ios::binary);
  char head[5] = {};
  f.read(head, 4);
  EXPECT_STREQ(head, "%PDF");
  FILE* p = popen(("pdftotext " + pdf + " -").c_str(), "r");
  std::string text;
  std::array<char, 4096> buf{};
  size_t n;
  while ((n = fread(buf.data(), 1, buf.size(), p)) > 0) text.append(buf.data(), n);
  pclose(p);
  EXPECT_NE(text.find(bar), std::string::npos);
  EXPECT_NE(text.find(Q("select Name from TJPersonRecs where BarID = '" + bar + "'")),
            std::string::npos);
}

TEST_F(CliTest, SavedConditionsPerUser) {
  EXPECT_EQ(Run("queries add 男性 \"Sex = '男'\"").code, 0);
  Result list = Run("queries list");
  EXPECT_NE(list.out.find("男性\tSex = '男'"), std::string::npos);
  Result nurse = Run("--user nurse queries list");
  EXPECT_EQ(nurse.out.find("男性"), std::string::npos);
  Result found = Run("search --query 男性");
  ASSERT_EQ(found.code, 0) << found.err;
  EXPECT_EQ(found.out.find("\t女\t"), std::string::npos);
  EXPECT_EQ(Run("queries remove 男性").code, 0);
  EXPECT_EQ(Run("queries remove 男性").code, 1);
  EXPECT_EQ(Run("--user nobody search").code, 1);
}

// A condition holding "or" stays within the search's base condition.
TEST_F(CliTest, SearchConditionCannotReachPastTheBaseCondition) {
  const std::string either = "HazardName like '%噪声%' or HazardName like '%粉尘%'";
  ASSERT_NE(Q("select count(*) from TJPersonRecs where IsReCheck = 0 and (" + either + ")"), "0");
  Result r = Run("search --where \"" + either + "\"");
  ASSERT_EQ(r.code, 0) << r.err;
  std::istringstream lines(r.out);
  std::string line;
  int rows = 0;
  while (std::getline(lines, line)) {
    const std::string bar = line.substr(0, line.find('\t'));
    EXPECT_EQ(Q("select IsReCheck || '|' || FirstBarID from TJPersonRecs where BarID = '" + bar + "'"), "1|")
        << bar;
    ++rows;
  }
  EXPECT_EQ(std::to_string(rows),
            Q("select count(*) from TJPersonRecs where IsReCheck = 1 and FirstBarID = '' and (" +
              either + ")"));
}

TEST_F(CliTest, ContractSearch) {
  Result all = Run("contracts");
  ASSERT_EQ(all.code, 0) << all.err;
  EXPECT_EQ(static_cast<size_t>(std::count(all.out.begin(), all.out.end(), '\n')),
            static_cast<size_t>(std::stoi(Q("select count(*) from TJContract"))));
  EXPECT_NE(all.out.find("XY2025001\t"), std::string::npos);
  // a saved "TJContract" condition of the user
  EXPECT_EQ(Run("queries add 纺织 \"UnitName like '%纺织%'\" --source TJContract").code, 0);
  Result saved = Run("--json contracts --query 纺织");
  ASSERT_EQ(saved.code, 0) << saved.err;
  EXPECT_EQ(saved.out.rfind("[{\"Code\":", 0), 0u) << saved.out;
  EXPECT_NE(saved.out.find("纺织"), std::string::npos);
  EXPECT_EQ(saved.out.find("机械"), std::string::npos);
  EXPECT_EQ(Run("contracts --query 没有这个").code, 1);
  Result refused = Run("contracts --where \"UnitName like\"");
  EXPECT_EQ(refused.code, 1);
  EXPECT_EQ(refused.err.rfind("查询协议信息出错,", 0), 0u) << refused.err;
  EXPECT_EQ(Run("contracts --query a --where 1=1").code, 2);
}

TEST_F(CliTest, RuleSetup) {
  const std::string item =
      Q("select ItemName from TJItem where ItemType = 1 and ItemCode not in "
        "(select substr(reCheckItemcodes, 1, instr(reCheckItemcodes, ';') - 1) "
        "from TJReCheckItemRecords) order by ItemCode limit 1");
  ASSERT_FALSE(item.empty());
  const std::string code = Q("select ItemCode from TJItem where ItemName = '" + item + "'");
  Result added = Run("rules add " + item + " --pri 2");
  ASSERT_EQ(added.code, 0) << added.err;
  EXPECT_EQ(Q("select PRI from TJReCheckItemRecords where reCheckItemcodes = '" + code + ";'"),
            "2");
  Result twice = Run("rules add " + item);
  EXPECT_EQ(twice.code, 1);
  EXPECT_NE(twice.err.find("已有此项目对应记录，不能重复添加！"), std::string::npos);
  const std::string single =
      Q("select ItemCode from TJItem where ItemType = 0 and "
        "IsHaveExamProcess = 1 order by ItemCode limit 1");
  Result saved = Run("rules set-items " + item + " " + single);
  ASSERT_EQ(saved.code, 0) << saved.err;
  EXPECT_NE(saved.out.find("保存成功!"), std::string::npos);
  EXPECT_EQ(
      Q("select CheckItemNames from TJReCheckItemRecords where reCheckItemcodes = '" + code + ";'"),
      single + ";");
  EXPECT_EQ(Run("rules edit " + item + " --pri 7").code, 0);
  EXPECT_EQ(Q("select PRI from TJReCheckItemRecords where reCheckItemcodes = '" + code + ";'"),
            "7");
  EXPECT_EQ(Run("rules delete " + item).code, 0);
  EXPECT_EQ(Q("select count(*) from TJReCheckItemRecords where reCheckItemcodes = '" + code + ";'"),
            "0");
  EXPECT_EQ(Run("rules delete " + item).code, 1);
}

}  // namespace
}  // namespace korva

namespace korva {
namespace {

// Each proposed item comes with the result behind it and, for combined items, the
// hazard flag the registration will store; the JSON carries the same.
TEST_F(CliTest, ProposeSaysWhyEachItemIsThere) {
  for (const std::string& bar : Waiting()) {
    Result text = Run("propose " + bar);
    ASSERT_EQ(text.code, 0) << text.err;
    if (text.out.find("\n  ") == std::string::npos) continue;  // nothing proposed
    EXPECT_NE(text.out.find("\n      复查结果："), std::string::npos) << text.out;
    Result json = Run("--json propose " + bar);
    ASSERT_EQ(json.code, 0) << json.err;
    for (const char* key : {"\"Reason\":{\"Results\":[{\"ItemCode\":", "\"Visit\":\"",
                            "\"Value\":", "\"Rule\":", "\"Hazards\":["})
      EXPECT_NE(json.out.find(key), std::string::npos) << key << "\n" << json.out;
    // A flag shown is the flag stored.
    const size_t at = json.out.find("\"Flag\":");
    if (at == std::string::npos) continue;
    const size_t code = json.out.rfind("{\"ItemCode\":\"", at) + 13;
    const std::string item = json.out.substr(code, json.out.find('"', code) - code);
    const std::string flag = json.out.substr(at + 7, 1);
    Result reg = Run("register " + bar);
    ASSERT_EQ(reg.code, 0) << reg.err;
    EXPECT_EQ(Q("select ItemMustCheck from TJCheckResults where BarID = '" + LastLine(reg.out) +
                "' and ItemCode = '" + item + "'"),
              flag)
        << item;
    return;
  }
  FAIL() << "no proposal with a combined item in the demo database";
}

}  // namespace
}  // namespace korva
