// Registering the re-checks of one employer's examinees: each its own proposal and
// transaction, those already registered, completed or not to be done skipped, one
// made to fail in the middle leaving nothing behind while the others go on, the dry
// run writing nothing, a stop after any examinee, and the forms printed.
#include <gtest/gtest.h>

#include <map>
#include <utility>

#include "catalogue/CheckResultManager.h"
#include "catalogue/SampleType.h"
#include "common/Exceptions.h"
#include "persist/NumberingRule.h"
#include "recheck/BatchRegistration.h"
#include "support/RecheckFixture.h"
#include "support/RegistrationHost.h"
#include "support/TestHost.h"

namespace korva {
namespace {

// Records every form as "<template> <BarID>", and the documents the batches handed
// over; the form of `failing` raises as a printer that is not ready would.
class RecordingPrint : public IPrintService {
 public:
  void SetParam(const std::string& name, const std::string& value) override { params[name] = value; }
  void PrintReport(const std::string& templateFile) override {
    const std::string form = templateFile + " " + params["BarID"];
    const bool fails = !failing.empty() && params["BarID"] == failing;
    params.clear();
    if (fails) throw Exception("打印机未就绪");
    printed.push_back(form);
    if (inBatch) pages.push_back(form);
  }
  void BeginBatch() override {
    EXPECT_FALSE(inBatch) << "a batch inside a batch";
    inBatch = true;
    pages.clear();
  }
  int EndBatch() override {
    EXPECT_TRUE(inBatch);
    inBatch = false;
    if (!pages.empty()) documents.push_back(pages);
    return static_cast<int>(std::exchange(pages, {}).size());
  }
  void CancelBatch() override {
    inBatch = false;
    pages.clear();
    ++cancelled;
  }
  std::map<std::string, std::string> params;
  std::vector<std::string> printed, pages;
  std::vector<std::vector<std::string>> documents;
  std::string failing;
  bool inBatch = false;
  int cancelled = 0;
};

class BatchRegistrationTest : public test::RecheckTest {
 protected:
  void SetUp() override {
    RecheckTest::SetUp();
    if (IsSkipped()) return;  // no server for this engine
    if (test::SelectedEngine() != test::TestEngine::kEmbedded)
      GTEST_SKIP() << "the fixture refuses writes with a SQLite trigger";
    // 恒远化工: B0 (re-checks concluded: completed), C0 and E0 due, D0 due but its
    // result rows cannot be written, F0 with an open re-check, G0 not to be done.
    Exec(R"(
update TJPersonRecs set NameOfUnits = '恒远化工' where BarID in ('B0', 'B1', 'B2');
insert into TJPersonRecs(BarID, Name, FirstBarID, TestID, IsCheckFlag, IsReCheck, NameOfUnits) values
 ('C0', '李四', '', 0, 1, 1, '恒远化工'),
 ('D0', '赵五', '', 0, 1, 1, '恒远化工'),
 ('E0', '钱六', '', 0, 1, 1, '恒远化工'),
 ('F0', '孙七', '', 0, 1, 1, '恒远化工'),
 ('F1', '孙七', 'F0', 1, 0, 0, '恒远化工'),
 ('G0', '周八', '', 0, 1, 1, '恒远化工'),
 ('K0', '吴九', '', 0, 1, 1, '别家');
insert into TJReCheckWaiver(FirstBarID, Reason, RecordedAt) values ('G0', '迁居外地', '2025-03-01');
insert into TJContract(Code, UnitName) values ('HT-07', '恒远化工');
CREATE TRIGGER FailD0 BEFORE INSERT ON TJCheckResults
 WHEN NEW.BarID IN (SELECT BarID FROM TJPersonRecs WHERE FirstBarID = 'D0')
 BEGIN SELECT RAISE(ABORT, '磁盘已满'); END;
)");
    for (const char* bar : {"C0", "D0", "E0", "F0", "G0", "K0"})
      Results(bar, 0, {{"100001", "4"}, {"000101", "4"}, {"000102", ""}, {"100002", "1"}});
    Results("F1", 1, {{"100001", ""}});
    registration_.Install();
  }
  void TearDown() override {
    registration_.Remove();
    RecheckTest::TearDown();
  }

  test::RegistrationHost registration_;
  test::TCounterStore& store_ = registration_.store;
  test::TTestRule& rule_ = registration_.rule;
  test::TestHost*& host_ = registration_.host;
};

using O = TBatchEntry::TOutcome;

TEST_F(BatchRegistrationTest, EachOnItsOwnAndAFailureLeavesNothing) {
  if (test::SelectedEngine() != test::TestEngine::kEmbedded) GTEST_SKIP() << "the fixture refuses writes with a SQLite trigger";
  const auto bars = TBatchRegistration::Examinees("恒远化工");
  EXPECT_EQ(bars, (std::vector<std::string>{"B0", "C0", "D0", "E0", "F0", "G0"}));
  TBatchRegistration batch("HT-07", false);
  const auto entries = batch.Run(bars);
  ASSERT_EQ(entries.size(), 6u);
  struct Want {
    const char* bar;
    O outcome;
    const char* reason;
  } want[] = {{"B0", O::kSkipped, "复检已完成。"},
              {"C0", O::kRegistered, ""},
              {"D0", O::kFailed, "复检登记失败。"},
              {"E0", O::kRegistered, ""},
              {"F0", O::kSkipped, "已经进行过复检登记。"},
              {"G0", O::kSkipped, "不再复检：迁居外地"}};
  for (size_t i = 0; i < 6; ++i) {
    SCOPED_TRACE(want[i].bar);
    EXPECT_EQ(entries[i].barID, want[i].bar);
    EXPECT_EQ(entries[i].outcome, want[i].outcome);
    EXPECT_EQ(entries[i].reason.rfind(want[i].reason, 0), 0u) << entries[i].reason;
  }
  EXPECT_NE(entries[2].reason.find("磁盘已满"), std::string::npos);
  EXPECT_EQ(entries[1].items, "血压");
  EXPECT_EQ(entries[1].name, "李四");

  // C0 and E0 each got their own visit with the contract; nothing of D0's remains
  EXPECT_EQ(Query("select group_concat(FirstBarID || ':' || TestID || ':' || ContractCode, ' ') "
                  "from (select * from TJPersonRecs where BarID like 'R%' order by BarID)"),
            "C0:1:HT-07 E0:1:HT-07");
  EXPECT_EQ(entries[1].newBarID, Query("select BarID from TJPersonRecs where FirstBarID = 'C0'"));
  EXPECT_EQ(Count("TJPersonRecs", "FirstBarID = 'D0'"), 0);
  EXPECT_EQ(Count("TJCheckResults", "BarID like 'R%'"),
            2 * Count("TJCheckResults", "BarID = '" + entries[1].newBarID + "'"));
  EXPECT_EQ(Count("TJCharge", "BarID not in (select BarID from TJPersonRecs)"), 0);

  // the new forms make one document; the failed, skipped and settled add no page
  const std::vector<std::string> forms = {"职业卫生体检复检登记表.pdc " + entries[1].newBarID,
                                          "职业卫生体检复检登记表.pdc " + entries[3].newBarID};
  RecordingPrint print;
  EXPECT_EQ(TBatchRegistration::PrintForms(print, entries), 2);
  EXPECT_EQ(print.documents, std::vector<std::vector<std::string>>{forms});
  EXPECT_FALSE(print.inBatch);

  // a form that cannot be printed: no document with a page missing, the batch cancelled
  RecordingPrint jammed;
  jammed.failing = entries[3].newBarID;
  EXPECT_THROW(TBatchRegistration::PrintForms(jammed, entries), Exception);
  EXPECT_TRUE(jammed.documents.empty());
  EXPECT_EQ(jammed.cancelled, 1);
  EXPECT_FALSE(jammed.inBatch);

  // nothing newly registered: no batch at all
  RecordingPrint idle;
  std::vector<TBatchEntry> none = {entries[0], entries[2]};
  EXPECT_EQ(TBatchRegistration::PrintForms(idle, none), 0);
  EXPECT_TRUE(idle.printed.empty());
  EXPECT_TRUE(idle.documents.empty());

  // run again: the registered ones are skipped now, D0 still fails
  const auto second = batch.Run(bars);
  EXPECT_EQ(second[1].outcome, O::kSkipped);
  EXPECT_EQ(second[1].reason, "已经进行过复检登记。");
  EXPECT_EQ(second[2].outcome, O::kFailed);
}

TEST_F(BatchRegistrationTest, DryRunWritesNothingAndAStopEndsTheBatch) {
  if (test::SelectedEngine() != test::TestEngine::kEmbedded) GTEST_SKIP() << "the fixture refuses writes with a SQLite trigger";
  const int visits = Count("TJPersonRecs");
  TBatchRegistration dry("", true);
  const auto entries = dry.Run({"C0", "D0", "K0"});
  for (const TBatchEntry& e : entries) EXPECT_EQ(e.outcome, O::kWouldRegister) << e.barID;
  EXPECT_EQ(entries[0].items, "血压");
  EXPECT_EQ(Count("TJPersonRecs"), visits);

  TBatchRegistration batch("", false);
  int calls = 0;
  const auto stopped = batch.Run({"C0", "E0", "K0"}, [&](int done, int total, const TBatchEntry&) {
    ++calls;
    EXPECT_EQ(total, 3);
    return done < 1;  // stop after the first
  });
  EXPECT_EQ(calls, 1);
  ASSERT_EQ(stopped.size(), 1u);
  EXPECT_EQ(Count("TJPersonRecs"), visits + 1);

  // a bar code that is not a first visit, one unknown, and a contract not on record
  EXPECT_EQ(batch.RegisterOne("B1").outcome, O::kFailed);
  EXPECT_EQ(batch.RegisterOne("NOPE").outcome, O::kFailed);
  EXPECT_THROW(TBatchRegistration("HT-99", false), Exception);
}

}  // namespace
}  // namespace korva
