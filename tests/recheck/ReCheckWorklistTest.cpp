// The re-check worklist: each state and what moves an examinee from one to the
// next, overdue from the day after the deadline, the filters, the counts per
// employer on a small centre, the "not to be done" record and the exports.
#include <gtest/gtest.h>

#include "common/Exceptions.h"
#include "recheck/ReCheckWorklist.h"
#include "support/RecheckFixture.h"

namespace korva {
namespace {

// X0 is added as a first visit concluded on 2025-03-10 with noise (30 days). B0 is moved to a
// second employer, with January dates, for the filter and statistics tests.
class ReCheckWorklistTest : public test::RecheckTest {
 protected:
  void SetUp() override {
    RecheckTest::SetUp();
    if (IsSkipped()) return;  // no server for this engine
    // X0: concluded 2025-03-10 with noise (30 days): deadline 2025-04-09.
    Exec(R"(
insert into TJReCheckDeadline(HazardName, Days) values ('噪声', 30), ('苯', 15);
insert into TJPersonRecs(BarID, Name, FirstBarID, TestID, IsCheckFlag, IsReCheck, HazardName, NameOfUnits, RegDate, MainDate) values
 ('X0', '张三', '', 0, 1, 1, '噪声;', '恒远化工', '2025-03-01', '2025-03-10');
update TJPersonRecs set NameOfUnits = '江城机械', RegDate = '2025-01-05', MainDate = '2025-01-06' where BarID = 'B0';
)");
  }

  // The whole worklist is listed with an empty filter, and the row for bar is picked out. If the
  // row is missing, an empty row is returned after the test is marked failed.
  TWorkRow Row(const std::string& bar, TDateTime today) {
    TWorkFilter f;
    for (const TWorkRow& r : TReCheckWorklist::List(f, today))
      if (r.barID == bar) return r;
    ADD_FAILURE() << bar << " is not on the worklist";
    return {};
  }
  TWorkState State(const std::string& bar, TDateTime today) { return Row(bar, today).state; }

  // The row order is kept, so the tests also check how List sorts.
  static std::vector<std::string> Bars(const std::vector<TWorkRow>& rows) {
    std::vector<std::string> out;
    for (const TWorkRow& r : rows) out.push_back(r.barID);
    return out;
  }
};

// March 20 serves as "today", before the deadline. The deadline is 2025-03-10 plus 30 days, which
// is 2025-04-09.
const TDateTime kMarch20 = EncodeDate(2025, 3, 20);
const TDateTime kDeadline = EncodeDate(2025, 4, 9);

TEST_F(ReCheckWorklistTest, EveryStateAndItsTransition) {
  EXPECT_EQ(Row("X0", kMarch20).deadline, kDeadline);
  EXPECT_EQ(State("X0", kMarch20), TWorkState::kNotNotified);

  // A printed notice for X0 moves it from not notified to notified.
  Exec("insert into TJReCheckNotice(FirstBarID, Copy, PrintedAt) values ('X0', '劳动者', '2025-03-12')");
  EXPECT_EQ(State("X0", kMarch20), TWorkState::kNotified);

  // An open re-check visit X1 moves X0 to registered, and the row names X1.
  Exec("insert into TJPersonRecs(BarID, Name, FirstBarID, TestID, IsCheckFlag, IsReCheck) "
       "values ('X1', '张三', 'X0', 1, 0, 0)");
  EXPECT_EQ(State("X0", kMarch20), TWorkState::kRegistered);
  EXPECT_EQ(Row("X0", kMarch20).reCheckBarID, "X1");
  // registered but not examined by the deadline
  EXPECT_EQ(State("X0", kDeadline), TWorkState::kRegistered);
  // A registration that is not examined is still registered on the deadline day and overdue from
  // the day after.
  EXPECT_EQ(State("X0", kDeadline + 1), TWorkState::kOverdue);

  Exec("update TJPersonRecs set IsCheckFlag = 1 where BarID = 'X1'");
  // Once X1 is examined, X0 is completed, even 30 days past the deadline.
  EXPECT_EQ(State("X0", kMarch20), TWorkState::kCompleted);
  EXPECT_EQ(State("X0", kDeadline + 30), TWorkState::kCompleted);

  // a further re-check registered: the latest visit is open again
  Exec("insert into TJPersonRecs(BarID, Name, FirstBarID, TestID, IsCheckFlag, IsReCheck) "
       "values ('X2', '张三', 'X0', 2, 0, 0)");
  EXPECT_EQ(State("X0", kMarch20), TWorkState::kRegistered);
  EXPECT_EQ(Row("X0", kMarch20).reCheckBarID, "X2");
}

TEST_F(ReCheckWorklistTest, OverdueFromTheDayAfterTheDeadline) {
  struct Case {
    TDateTime today;
    TWorkState state;
  } cases[] = {{kDeadline - 1, TWorkState::kNotNotified},
               {kDeadline, TWorkState::kNotNotified},
               {kDeadline + 0.99, TWorkState::kNotNotified},  // late on the deadline day
               {kDeadline + 1, TWorkState::kOverdue},
               {kDeadline + 400, TWorkState::kOverdue}};
  for (const Case& c : cases) EXPECT_EQ(State("X0", c.today), c.state) << FormatDate(c.today);

  // the smaller days of two hazards; no date at all: never overdue
  Exec("update TJPersonRecs set HazardName = '噪声;苯;' where BarID = 'X0'");
  // Noise (30) and benzene (15) give 15 days: 2025-03-10 plus 15 is 2025-03-25, so March 26 is
  // overdue.
  EXPECT_EQ(Row("X0", kMarch20).deadline, EncodeDate(2025, 3, 25));
  EXPECT_EQ(State("X0", EncodeDate(2025, 3, 26)), TWorkState::kOverdue);
  Exec("update TJPersonRecs set RegDate = NULL, MainDate = NULL where BarID = 'X0'");
  // With neither a registration nor a conclusion date, the deadline is 0 and the state never turns
  // overdue.
  EXPECT_EQ(Row("X0", kMarch20).deadline, 0);
  EXPECT_EQ(State("X0", kDeadline + 400), TWorkState::kNotNotified);
}

TEST_F(ReCheckWorklistTest, NotToBeDoneIsRecordedReplacedAndTakenBack) {
  // Only the entries under parent '21' are reasons, ordered by DictID: 2101, 2102, 2103. The '06'
  // entry is not among them.
  Exec("insert into TJDict(DictID, ParentDictID, DictName) values ('2102', '21', '本人拒绝'), "
       "('2101', '21', '迁居外地'), ('2103', '21', '已离开用人单位'), ('0604', '06', '复查')");
  EXPECT_EQ(TReCheckWorklist::Reasons(),
            (std::vector<std::string>{"迁居外地", "本人拒绝", "已离开用人单位"}));
  // Not to be done holds even ten days past the deadline. A second record replaces the first, so
  // its empty note wins and the table keeps one row.
  TReCheckWorklist::RecordNotToBeDone("X0", "本人拒绝", "电话通知两次", "nurse");
  EXPECT_EQ(State("X0", kDeadline + 10), TWorkState::kNotToBeDone);  // not overdue
  TReCheckWorklist::RecordNotToBeDone("X0", "去外省工作了 'X'", "", "nurse");
  const TWorkRow row = Row("X0", kMarch20);
  EXPECT_EQ(row.reason, "去外省工作了 'X'");
  EXPECT_EQ(row.note, "");
  EXPECT_EQ(Count("TJReCheckWaiver"), 1);

  // Clearing succeeds once, then finds nothing to clear. X0 goes back to not notified.
  EXPECT_TRUE(TReCheckWorklist::ClearNotToBeDone("X0"));
  EXPECT_FALSE(TReCheckWorklist::ClearNotToBeDone("X0"));
  EXPECT_EQ(State("X0", kMarch20), TWorkState::kNotNotified);

  // a completed re-check stays completed whatever is recorded
  TReCheckWorklist::RecordNotToBeDone("B0", "迁居外地", "", "nurse");
  // A completed re-check stays completed even after a waiver is recorded.
  EXPECT_EQ(State("B0", kMarch20), TWorkState::kCompleted);

  struct Bad {
    const char* bar;
    const char* reason;
    const char* message;
  } bad[] = {{"X0", "  ", "请填写不再复检的原因。"},
             {"NOPE", "本人拒绝", "没有此初检记录：NOPE"},
             {"B1", "本人拒绝", "没有此初检记录：B1"}};  // a re-check visit
  for (const Bad& b : bad) {
    try {
      TReCheckWorklist::RecordNotToBeDone(b.bar, b.reason, "", "nurse");
      ADD_FAILURE() << b.bar << " recorded";
    } catch (const Exception& e) {
      EXPECT_STREQ(e.what(), b.message);
    }
  }
  EXPECT_EQ(Count("TJReCheckWaiver"), 1);  // B0's only
}

TEST_F(ReCheckWorklistTest, Filters) {
  // Y0 and Z0 are first visits marked for re-check. N0 is not marked, so it never appears.
  Exec(R"(
insert into TJPersonRecs(BarID, Name, FirstBarID, TestID, IsCheckFlag, IsReCheck, HazardName, NameOfUnits, RegDate) values
 ('Y0', '李四', '', 0, 1, 1, '苯;粉尘;', '恒远化工', '2025-03-31 16:20:00'),
 ('Z0', '赵五', '', 0, 1, 1, '粉尘;', '恒远化工', '2025-04-01'),
 ('N0', '钱六', '', 0, 1, 0, '噪声;', '恒远化工', '2025-03-05');
)");
  TWorkFilter f;
  EXPECT_EQ(Bars(TReCheckWorklist::List(f, kMarch20)),
            (std::vector<std::string>{"X0", "Y0", "Z0", "B0"}));  // by employer, then bar code
  f.employer = "恒远化工";
  EXPECT_EQ(Bars(TReCheckWorklist::List(f, kMarch20)),
            (std::vector<std::string>{"X0", "Y0", "Z0"}));
  // The window is matched on RegDate. X0 (03-01) and Z0 (04-01) fall outside it. Y0 at 16:20 on
  // 03-31 falls inside, because the end date covers its whole day.
  f.from = EncodeDate(2025, 3, 2);
  f.to = EncodeDate(2025, 3, 31);  // the whole last day, times included
  EXPECT_EQ(Bars(TReCheckWorklist::List(f, kMarch20)), (std::vector<std::string>{"Y0"}));
  f = {};
  // The hazard filter finds 粉尘 within a list of several hazards, as in Y0's '苯;粉尘;'.
  f.hazard = "粉尘";
  EXPECT_EQ(Bars(TReCheckWorklist::List(f, kMarch20)), (std::vector<std::string>{"Y0", "Z0"}));
  f = {};
  f.state = TWorkState::kCompleted;
  EXPECT_EQ(Bars(TReCheckWorklist::List(f, kMarch20)), (std::vector<std::string>{"B0"}));
  // The quote in the employer name is taken as a value, and the filter simply matches nobody.
  f.employer = "别家'单位";
  EXPECT_TRUE(TReCheckWorklist::List(f, kMarch20).empty());

  TWorkState s;
  // ParseState accepts both the English key and the Chinese label.
  EXPECT_TRUE(TReCheckWorklist::ParseState("overdue", s));
  EXPECT_EQ(s, TWorkState::kOverdue);
  EXPECT_TRUE(TReCheckWorklist::ParseState("不再复检", s));
  EXPECT_EQ(s, TWorkState::kNotToBeDone);
  EXPECT_FALSE(TReCheckWorklist::ParseState("late", s));
}

// Two employers with every state: the counts and the rates are known.
TEST_F(ReCheckWorklistTest, StatisticsPerEmployer) {
  // H2R is an open re-check visit and H3R an examined one. X0's two notices count it once.
  Exec(R"(
insert into TJPersonRecs(BarID, Name, FirstBarID, TestID, IsCheckFlag, IsReCheck, NameOfUnits, RegDate, MainDate) values
 ('H1', 'a', '', 0, 1, 1, '恒远化工', '2025-03-15', '2025-03-15'),
 ('H2', 'b', '', 0, 1, 1, '恒远化工', '2025-03-15', '2025-03-15'),
 ('H2R', 'b', 'H2', 1, 0, 0, '恒远化工', '2025-03-18', NULL),
 ('H3', 'c', '', 0, 1, 1, '恒远化工', '2025-03-15', '2025-03-15'),
 ('H3R', 'c', 'H3', 1, 1, 0, '恒远化工', '2025-03-18', '2025-03-19'),
 ('H4', 'd', '', 0, 1, 1, '恒远化工', '2025-03-15', '2025-03-15'),
 ('J1', 'e', '', 0, 1, 1, '江城机械', '2025-01-01', '2025-01-01'),
 ('J2', 'f', '', 0, 1, 1, '江城机械', '2025-01-01', '2025-01-01');
insert into TJReCheckNotice(FirstBarID, Copy, PrintedAt) values
 ('X0', '劳动者', '2025-03-12'), ('X0', '用人单位', '2025-03-12'), ('H1', '劳动者', '2025-03-16'),
 ('H3', '劳动者', '2025-03-16'), ('J1', '劳动者', '2025-01-02');
insert into TJReCheckWaiver(FirstBarID, Reason, RecordedAt) values ('H4', '已离开用人单位', '2025-03-17');
)");
  // On 2025-03-20: 恒远化工 X0 notified, H1 notified, H2 registered, H3 completed,
  // H4 not to be done; 江城机械 B0 completed, J1 and J2 overdue (J1 notified).
  const auto stats = TReCheckWorklist::Stats(TReCheckWorklist::List({}, kMarch20));
  // There is one line for each of the two employers, plus the 合计 total line.
  ASSERT_EQ(stats.size(), 3u);
  struct Want {
    const char* employer;
    int concluded, notified, registered, completed, overdue, notToBeDone;
    const char* rate;
  } want[] = {{"恒远化工", 5, 3, 2, 1, 0, 1, "25.0%"},
              {"江城机械", 3, 1, 1, 1, 2, 0, "33.3%"},
              {"合计", 8, 4, 3, 2, 2, 1, "28.6%"}};
  for (size_t i = 0; i < 3; ++i) {
    const TEmployerStats& s = stats[i];
    const Want& w = want[i];
    EXPECT_EQ(s.employer, w.employer);
    EXPECT_EQ(s.concluded, w.concluded) << w.employer;
    EXPECT_EQ(s.notified, w.notified) << w.employer;
    EXPECT_EQ(s.registered, w.registered) << w.employer;
    EXPECT_EQ(s.completed, w.completed) << w.employer;
    EXPECT_EQ(s.overdue, w.overdue) << w.employer;
    EXPECT_EQ(s.notToBeDone, w.notToBeDone) << w.employer;
    EXPECT_EQ(TReCheckWorklist::Percent(s.CompletionRate()), w.rate) << w.employer;
  }
  // the date window narrows the counts; nobody concluded gives a rate of 0, no total line
  TWorkFilter f;
  // Only J1 and J2 registered on 2025-01-01, and B0 registered on 01-05. A single employer gives
  // no total line, and its rate is 0/2.
  f.from = f.to = EncodeDate(2025, 1, 1);
  const auto january = TReCheckWorklist::Stats(TReCheckWorklist::List(f, kMarch20));
  ASSERT_EQ(january.size(), 1u);
  EXPECT_EQ(january[0].concluded, 2);
  EXPECT_EQ(january[0].overdue, 2);
  // With nobody concluded, the rate is 0 rather than a division by zero.
  EXPECT_EQ(TEmployerStats{}.CompletionRate(), 0.0);
  // The CSV has a header line, and every line ends in CRLF.
  EXPECT_EQ(TReCheckWorklist::StatsCsv(january),
            "用人单位,需复检,已通知,已登记,已完成,逾期,不再复检,完成率\r\n"
            "江城机械,2,1,0,0,2,0,0.0%\r\n");
}

TEST_F(ReCheckWorklistTest, CsvAndJsonKeepEveryCharacter) {
  // The name contains a comma and quotes, and the employer contains a newline.
  Exec("update TJPersonRecs set Name = '王,\"小明\"', NameOfUnits = 'a\nb' where BarID = 'X0'");
  TWorkFilter f;
  f.hazard = "噪声";
  const auto rows = TReCheckWorklist::List(f, kMarch20);
  ASSERT_EQ(rows.size(), 2u);  // X0 and B0
  const std::string csv = TReCheckWorklist::Csv({rows[0]});
  // The header line is skipped. Fields with a comma, quote or newline are wrapped in quotes, and
  // inner quotes are doubled.
  EXPECT_EQ(csv.substr(csv.find("\r\n") + 2),
            "X0,\"王,\"\"小明\"\"\",,\"a\nb\",噪声;,2025-03-01,2025-03-10,2025-04-09,未通知,0,,,\r\n");
  EXPECT_NE(TReCheckWorklist::Json({rows[0]}).find("\"Name\":\"王,\\\"小明\\\"\",\"Sex\":\"\","
                                                   "\"NameOfUnits\":\"a\\u000ab\""),
            std::string::npos);
}

}  // namespace
}  // namespace korva
