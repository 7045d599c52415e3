// The re-check notice on the engine's small examinee: its findings, items and
// deadline, the refusals, one record per copy printed (none for a failed print),
// the delivery entered later, and quotes in every text it stores.
#include <gtest/gtest.h>

#include <map>

#include "common/Exceptions.h"
#include "recheck/FullCheckResult.h"
#include "recheck/ReCheckNotice.h"
#include "support/RecheckFixture.h"
#include "support/TestHost.h"

namespace korva {
namespace {

// Keeps what was printed; fails when told to.
class RecordingPrint : public IPrintService {
 public:
  // A later value for the same name replaces the earlier one. The map holds every parameter set
  // since the last PrintReport, whether that report succeeded or threw.
  void SetParam(const std::string& name, const std::string& value) override {
    params[name] = value;
  }
  // Parameters are cleared on both paths, so one report's values never reach the next. A failing
  // report is cleared before it throws, so it leaves no entry in printed.
  void PrintReport(const std::string& templateFile) override {
    if (fail) {
      params.clear();
      throw Exception("打印机未就绪");
    }
    printed.push_back({templateFile, params});
    params.clear();
  }
  // The notices of the window and the engine print one by one.
  void BeginBatch() override { ADD_FAILURE() << "a notice printed as a batch"; }
  // The 0 only satisfies the signature. Reaching this already fails the test, because notices must
  // go through PrintReport one at a time.
  int EndBatch() override {
    ADD_FAILURE() << "a notice printed as a batch";
    return 0;
  }
  void CancelBatch() override { ADD_FAILURE() << "a notice printed as a batch"; }
  // These are the parameters set since the last report. Each entry of printed pairs a template
  // file with the parameters that report was given.
  std::map<std::string, std::string> params;
  std::vector<std::pair<std::string, std::map<std::string, std::string>>> printed;
  // A test sets this to make every following PrintReport throw until it is cleared.
  bool fail = false;
};

class PrintingHost : public test::TestHost {
 public:
  // Each call returns the same member, so a test reads print.printed after printing through the
  // host.
  IPrintService* GetPrintService() override { return &print; }
  RecordingPrint print;
};

class ReCheckNoticeTest : public test::RecheckTest {
 protected:
  // B0 is given a conclusion date of 2025-03-13 and an employer whose name contains a quote. B2's
  // 000101 and 000103 are given abnormal values, with 000101's limits stored with the result and
  // 000103's in the catalogue. The host's user and centre names also contain quotes, so every
  // stored text is checked for escaping.
  void SetUp() override {
    RecheckTest::SetUp();
    if (IsSkipped()) return;  // no server for this engine
    Exec(R"(
update TJPersonRecs set MainDate = '2025-03-13', NameOfUnits = '恒远''化工', WorkAge = '7年', Sex = '男' where BarID = 'B0';
update TJCheckResults set ResultValue = '150', Units = 'mmHg', ResultFlag = 2 where BarID = 'B2' and ItemCode = '000101';
update TJCheckResults set ResultValue = '88', Units = 'U/L', ResultFlag = 2 where BarID = 'B2' and ItemCode = '000103';
update TJItem set LowerLimit = '0', UpLimit = '40' where ItemCode = '000103';
insert into TJCheckResultLimits(BarID, ItemCode, TestID, LowerLimit, UpLimit) values ('B2', '000101', 2, '90', '140');
insert into TJReCheckDeadline(HazardName, Days) values ('噪声', 30), ('苯', 15);
)");
    // This AddRef is balanced by the Release in TearDown. host_ stays null when SetUp returns
    // early, which is why TearDown checks it.
    host_ = new PrintingHost;
    host_->AddRef();
    host_->user.name = "o'neil";
    host_->params.items = {{"CenterName", "江城'体检中心"}};
    TSingleComm::Instance().SetWinMain(host_);
    engine_ = std::make_unique<TFullCheckResult>();
    engine_->Load("BarID = 'B0'");
  }
  void TearDown() override {
    // The engine is released before the host is detached and released.
    engine_.reset();
    TSingleComm::Instance().SetWinMain(nullptr);
    if (host_) host_->Release();  // none when the engine's server is missing
    RecheckTest::TearDown();
  }

  PrintingHost* host_ = nullptr;
  std::unique_ptr<TFullCheckResult> engine_;
};

TEST_F(ReCheckNoticeTest, FindingsItemsAndDeadlineOfTheLatestVisit) {
  TReCheckNotice notice;
  notice.Build(*engine_);
  EXPECT_EQ(notice.FirstBarID(), "B0");
  // The notice names the first visit B0 but reports the latest re-check visit, B2.
  EXPECT_EQ(notice.BarID(), "B2");
  // the combined item with its member concluded "4" (limits stored with the result),
  // then the member concluded "4" under a combined item that is not (the catalogue's)
  EXPECT_EQ(notice.Findings(),
            (std::vector<std::string>{"血压：收缩压 150 mmHg（异常，参考范围 90-140）",
                                      "谷丙转氨酶 88 U/L（异常，参考范围 0-40）"}));
  EXPECT_EQ(notice.Items(), (std::vector<std::string>{"血压", "谷丙转氨酶"}));
  // Noise gives 30 days and benzene 15, and the smaller wins: 2025-03-13 plus 15 days is
  // 2025-03-28.
  EXPECT_EQ(notice.Deadline().DateText(), "2025-03-28");  // 苯: 15 days
  EXPECT_EQ(notice.Recipient(TReCheckNotice::TCopy::kWorker), "王'小明");
  EXPECT_EQ(notice.Recipient(TReCheckNotice::TCopy::kEmployer), "恒远'化工");
  // Fields returns name/value pairs, which are copied into a map to look them up by name.
  const auto list = notice.Fields();
  std::map<std::string, std::string> fields(list.begin(), list.end());
  EXPECT_EQ(fields["Institution"], "江城'体检中心");
  EXPECT_EQ(fields["Hazards"], "噪声、苯");
  EXPECT_EQ(fields["ExposureYears"], "7年");
  EXPECT_EQ(fields["Deadline"], "2025-03-28");
  EXPECT_EQ(fields["DeadlineSpan"], "自初检结论日期 2025-03-13 起 15 天");
  EXPECT_EQ(fields["ReCheckItems"], "血压、谷丙转氨酶");
}

TEST_F(ReCheckNoticeTest, RefusedWithoutExamineeWithOpenReCheckAndWithoutReCheckItems) {
  TReCheckNotice notice;
  TFullCheckResult empty;
  EXPECT_EQ(TReCheckNotice::Refusal(empty), "没有初检登记，不能打印复查通知书。");
  // With B2 open (IsCheckFlag 0), Refusal gives the re-check-under-way text. Build then throws an
  // Exception carrying that same text.
  Exec("update TJPersonRecs set IsCheckFlag = 0 where BarID = 'B2'");
  EXPECT_EQ(TReCheckNotice::Refusal(*engine_), "已经进行过复检登记，不需要复查通知书。");
  try {
    notice.Build(*engine_);
    ADD_FAILURE() << "built a notice for a re-check under way";
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "已经进行过复检登记，不需要复查通知书。");
  }
  Exec(
      "update TJPersonRecs set IsCheckFlag = 1 where BarID = 'B2';"
      "update TJCheckResults set tijianjielun = '1' where BarID = 'B2'");
  engine_->Load("BarID = 'B0'");
  EXPECT_EQ(TReCheckNotice::Refusal(*engine_), "没有需要复查的项目，不需要复查通知书。");
}

TEST_F(ReCheckNoticeTest, EveryPrintIsRecordedAndAFailedOneIsNot) {
  // Only the embedded engine lets these tests write the notice records.
  if (test::SelectedEngine() != test::TestEngine::kEmbedded) GTEST_SKIP() << "the fixture refuses writes with a SQLite trigger";
  TReCheckNotice notice;
  notice.Build(*engine_);
  notice.PrintAndRecord(TReCheckNotice::TCopy::kWorker);
  notice.PrintAndRecord(TReCheckNotice::TCopy::kEmployer);
  // A second copy for the same recipient adds a record instead of replacing the first, so three
  // prints give three rows.
  notice.PrintAndRecord(TReCheckNotice::TCopy::kWorker);  // a second worker's copy
  ASSERT_EQ(host_->print.printed.size(), 3u);
  EXPECT_EQ(host_->print.printed[0].first, TReCheckNotice::kWorkerTemplate);
  EXPECT_EQ(host_->print.printed[1].first, TReCheckNotice::kEmployerTemplate);
  // These are the employer copy's parameters. Its findings are the notice's findings joined by a
  // newline.
  auto& params = host_->print.printed[1].second;
  EXPECT_EQ(params["BarID"], "B2");
  EXPECT_EQ(params["Recipient"], "恒远'化工");
  EXPECT_EQ(
      params["Findings"],
      "血压：收缩压 150 mmHg（异常，参考范围 90-140）\n谷丙转氨酶 88 U/L（异常，参考范围 0-40）");
  EXPECT_EQ(Count("TJReCheckNotice"), 3);
  EXPECT_EQ(
      Query("select group_concat(Copy || '/' || Recipient || '/' || FirstBarID || '/' || "
            "Deadline || '/' || PrintedBy, '|') from (select * from TJReCheckNotice order by ID)"),
      "劳动者/王'小明/B0/2025-03-28/o'neil|用人单位/恒远'化工/B0/2025-03-28/o'neil|"
      "劳动者/王'小明/B0/2025-03-28/o'neil");
  // Every printed row has PrintedAt set, and none has a delivery yet.
  EXPECT_EQ(Count("TJReCheckNotice", "PrintedAt is null or DeliveredAt is not null"), 0);
  host_->print.fail = true;
  // The failed print throws, and no row is added for it: the count stays at 3.
  EXPECT_THROW(notice.PrintAndRecord(TReCheckNotice::TCopy::kWorker), Exception);
  EXPECT_EQ(Count("TJReCheckNotice"), 3);
}

TEST_F(ReCheckNoticeTest, DeliveryIsEnteredLater) {
  TReCheckNotice notice;
  notice.Build(*engine_);
  // Record stores a row without printing and returns its ID. MarkDelivered is true for that row
  // and false for id + 1, where no row exists.
  const int id = notice.Record(TReCheckNotice::TCopy::kEmployer, "nurse");
  EXPECT_TRUE(TReCheckNotice::MarkDelivered(id, EncodeDate(2025, 3, 20), "挂号信 'EMS'"));
  EXPECT_EQ(Query("select DeliveredHow from TJReCheckNotice where ID = " + std::to_string(id)),
            "挂号信 'EMS'");
  // DeliveredAt carries a time, so only its first ten characters, the date, are compared.
  EXPECT_EQ(Query("select substr(DeliveredAt, 1, 10) from TJReCheckNotice"), "2025-03-20");
  EXPECT_FALSE(TReCheckNotice::MarkDelivered(id + 1, EncodeDate(2025, 3, 20), "x"));
}

TEST_F(ReCheckNoticeTest, TheWorkersOfAnEmployerDueANotice) {
  // B0 and C0 are due: their first visits concluded re-check items and no re-check visit follows.
  // D0 is refused because its re-check visit D1 is already registered. E0 is not marked for
  // re-check, and F0 belongs to another employer.
  Exec(R"(
insert into TJPersonRecs(BarID, Name, FirstBarID, TestID, IsCheckFlag, IsReCheck, NameOfUnits) values
 ('C0', '李四', '', 0, 1, 1, '恒远''化工'),
 ('D0', '赵五', '', 0, 1, 1, '恒远''化工'),
 ('D1', '赵五', 'D0', 1, 0, 0, '恒远''化工'),
 ('E0', '钱六', '', 0, 1, 0, '恒远''化工'),
 ('F0', '孙七', '', 0, 1, 1, '别家');
insert into TJCheckResults(BarID, ItemCode, TestID, tijianjielun) values
 ('C0', '100001', 0, '4'), ('C0', '000101', 0, '4'), ('D0', '100001', 0, '4'), ('F0', '100001', 0, '4');
)");
  std::vector<std::string> due;
  std::vector<std::pair<std::string, std::string>> refused;
  TReCheckNotice::EmployerExaminees("恒远'化工", due, refused);
  EXPECT_EQ(due, (std::vector<std::string>{"B0", "C0"}));
  ASSERT_EQ(refused.size(), 1u);
  EXPECT_EQ(refused[0].first, "D0");
  // The second call starts from empty lists, so due holds nothing for an unknown employer.
  TReCheckNotice::EmployerExaminees("nobody", due, refused);
  EXPECT_TRUE(due.empty());
}

}  // namespace
}  // namespace korva
