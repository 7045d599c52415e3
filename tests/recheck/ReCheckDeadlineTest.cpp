// The re-check deadline: from the first visit's conclusion date, the smallest days
// of the examinee's hazards, else the system parameter ReCheckDays, else 30.
#include <gtest/gtest.h>

#include <memory>

#include "common/DateTime.h"
#include "recheck/ReCheckDeadline.h"
#include "records/CheckUpPerson.h"
#include "support/SchemaDb.h"
#include "support/TestHost.h"

namespace korva {
namespace {

class ReCheckDeadlineTest : public test::SchemaDbTest {
 protected:
  void SetUp() override {
    SchemaDbTest::SetUp();
    if (IsSkipped()) return;  // no server for this engine
    Exec(
        "insert into TJReCheckDeadline(HazardName, Days) values ('噪声', 30), ('苯', 15), "
        "('铅', 15), ('高温', 60)");
    host_ = new test::TestHost;
    host_->AddRef();
    TSingleComm::Instance().SetWinMain(host_);
    first_ = std::make_unique<TCheckUpPerson>(*pool_);
    first_->MainDate = EncodeDate(2025, 3, 13);
    first_->RegDate = EncodeDate(2025, 3, 10);
  }
  void TearDown() override {
    TSingleComm::Instance().SetWinMain(nullptr);
    if (host_) host_->Release();  // none when the engine's server is missing
    first_.reset();
    SchemaDbTest::TearDown();
  }
  TReCheckDeadline For(const std::string& hazards) {
    first_->HazardName = hazards;
    return TReCheckDeadline::For(*first_);
  }

  test::TestHost* host_ = nullptr;
  std::unique_ptr<TCheckUpPerson> first_;  // made once the pool is there
};

TEST_F(ReCheckDeadlineTest, TheSmallestDaysOfTheExamineesHazards) {
  const struct {
    const char* hazards;
    int days;
    const char* basis;
  } cases[] = {
      {"高温;噪声;", 30, "职业危害“噪声”"},   {"噪声;苯;", 15, "职业危害“苯”"},
      {" 高温 ; 铅;苯;", 15, "职业危害“铅”"},  // blanks around a name; a tie: the first named
      {"高温;粉尘;", 60, "职业危害“高温”"},    // a hazard without days does not count
      {"高温", 60, "职业危害“高温”"},          // the last name without its ";"
  };
  for (const auto& c : cases) {
    const TReCheckDeadline d = For(c.hazards);
    EXPECT_EQ(d.Days(), c.days) << c.hazards;
    EXPECT_EQ(d.Basis(), c.basis) << c.hazards;
    EXPECT_EQ(d.Date(), EncodeDate(2025, 3, 13) + c.days) << c.hazards;
  }
  EXPECT_EQ(For("噪声;苯;").Description(),
            "2025-03-28（自初检结论日期 2025-03-13 起 15 天，按职业危害“苯”）");
}

TEST_F(ReCheckDeadlineTest, WithoutHazardDaysTheParameterElseThirty) {
  EXPECT_EQ(For("粉尘;").Days(), 30);
  EXPECT_EQ(For("").Basis(), "默认");
  EXPECT_EQ(For("").DateText(), "2025-04-12");
  host_->params.items = {{"BInterfaceDataBase", ""}, {"ReCheckDays", " 20 "}};
  EXPECT_EQ(For("粉尘;").Days(), 20);
  EXPECT_EQ(For("粉尘;").Basis(), "系统参数 ReCheckDays");
  // the hazards' days come before the parameter, also when larger
  EXPECT_EQ(For("高温;").Days(), 60);
  for (const char* bad : {"abc", "0", "-5", "2.5", "99999999"}) {
    host_->params.items = {{"ReCheckDays", bad}};
    EXPECT_EQ(For("粉尘;").Days(), 30) << bad;
    EXPECT_NE(For("粉尘;").Basis().find("无效"), std::string::npos) << bad;
  }
  // no host at all: the default
  TSingleComm::Instance().SetWinMain(nullptr);
  EXPECT_EQ(For("").Days(), 30);
  TSingleComm::Instance().SetWinMain(host_);
}

TEST_F(ReCheckDeadlineTest, FromTheRegistrationDateWhenNotConcludedAndUnknownWithoutEither) {
  first_->MainDate = 0;
  EXPECT_EQ(For("噪声;").DateText(), "2025-04-09");
  EXPECT_EQ(For("噪声;").Description(),
            "2025-04-09（自初检登记日期 2025-03-10 起 30 天，按职业危害“噪声”）");
  first_->RegDate = 0;
  EXPECT_FALSE(For("噪声;").Known());
  EXPECT_EQ(For("噪声;").DateText(), "");
  // a date with a time of day counts from its day
  first_->MainDate = EncodeDate(2025, 3, 13) + 0.75;
  EXPECT_EQ(For("噪声;").DateText(), "2025-04-12");
}

TEST_F(ReCheckDeadlineTest, QuotesInHazardNames) {
  Exec("insert into TJReCheckDeadline(HazardName, Days) values ('O''Brien粉尘', 5)");
  EXPECT_EQ(For("O'Brien粉尘;噪声;").Days(), 5);
}

}  // namespace
}  // namespace korva
