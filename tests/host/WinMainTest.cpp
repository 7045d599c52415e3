/*
 * Tests THostWinMain, the host object that plug-ins reach through IWinMain. The fixture logs in
 * 'wang', who has the RECHECK and PRINT codes, with a clock fixed at 2024-05-06. The tests cover
 * the current user and its rights, system parameters that show later changes, saved custom
 * queries, numbering rules that issue bar codes, and the MDI window notifications together with
 * the close action.
 */
#include <gtest/gtest.h>

#include "host/HostDb.h"
#include "host/HostFixture.h"
#include "host/HostWinMain.h"
#include "persist/Numbering.h"
#include "plugin/SingleComm.h"

namespace korva::host::test {
namespace {

class WinMainTest : public HostDbTest {
 protected:
  void SetUp() override {
    HostDbTest::SetUp();
    Exec("insert into HostUsers (UserName, AccountValue, FunctionCodes) values ('wang', NULL, 'RECHECK;PRINT;')");
    // The lambda supplies the date that numbering uses, so the bar codes it issues are
    // predictable.
    host_ = new THostWinMain(*pool_, "wang", [] { return EncodeDate(2024, 5, 6); });
    // main_ holds the object until TearDown. host_ does not own it and reaches the host-only
    // accessors.
    main_ = host_;
  }
  void TearDown() override {
    // The host is released before the database fixture tears down, while the pool still exists.
    main_.Reset();
    HostDbTest::TearDown();
  }

  THostWinMain* host_ = nullptr;
  TIntfPtr<IWinMain> main_;
};

TEST_F(WinMainTest, HandsOutTheLoggedInUser) {
  IUser* user = main_->GetCurrentUser();
  ASSERT_NE(user, nullptr);
  EXPECT_EQ(user->UserName(), "wang");
  // "recheck" matches the stored RECHECK, so HasRight ignores case.
  EXPECT_TRUE(TSingleComm::HasRight(user, "recheck"));
  EXPECT_FALSE(TSingleComm::HasRight(user, "ADMIN"));
}

TEST_F(WinMainTest, UnknownUserCannotLogIn) {
  EXPECT_THROW(TIntfPtr<IWinMain>(new THostWinMain(*pool_, "nobody")), EHostError);
}

TEST_F(WinMainTest, SystemParametersShowTheirLatestValues) {
  EXPECT_EQ(TSingleComm::GetParamValue(main_->GetSysParams(), "BInterfaceDataBase"), "");
  // No Reload is called, so GetSysParams must return values read after this update.
  Exec("update HostSysParams set ParamValue = 'Ultrasound' where ParamName = 'BInterfaceDataBase'");
  EXPECT_EQ(TSingleComm::GetParamValue(main_->GetSysParams(), "BInterfaceDataBase"),
            "Ultrasound");
}

TEST_F(WinMainTest, CustomQueriesAreTheUsersSavedConditions) {
  host_->CustomQuery().SaveQuery("TJPersonBaseView", "wang", "全部", "1=1");
  ICustomQuery* queries = main_->GetCustomQuery();
  ASSERT_NE(queries, nullptr);
  std::vector<std::string> names;
  queries->ListQueries("TJPersonBaseView", main_->GetCurrentUser()->UserName(), names);
  EXPECT_EQ(names, std::vector<std::string>{"全部"});
}

TEST_F(WinMainTest, NumberingRuleIsKeptAndIssuesBarCodes) {
  INumberingRule* rule = main_->GetNumberingRule(15);
  ASSERT_NE(rule, nullptr);
  // A second call for the same number returns the same rule object, so its count carries over.
  EXPECT_EQ(main_->GetNumberingRule(15), rule);
  // The clock date 2024-05-06 gives 240506, followed by the four-digit count 0001. CommitNumber
  // then advances it to 0002.
  EXPECT_EQ(BuildNumber(*rule), "2405060001");
  CommitNumber(*rule);
  EXPECT_EQ(BuildNumber(*main_->GetNumberingRule(15)), "2405060002");
  // For an unknown number a rule still comes back, with RuleNo -1.
  EXPECT_EQ(main_->GetNumberingRule(3)->RuleNo(), -1);
}

TEST_F(WinMainTest, RecordsWindowNotificationsAndDecidesTheCloseAction) {
  // The pointer is never dereferenced; it is only recorded and compared.
  auto* window = reinterpret_cast<QWidget*>(0x1000);
  EXPECT_EQ(main_->GetChildOwner(), nullptr);
  EXPECT_EQ(main_->GetPrintService(), &host_->PrintService());
  main_->MDIChildCreate(window);
  main_->MDIChildShow(window);
  main_->MDIChildActivate(window);
  main_->MDIChildDeactivate(window);
  TCloseAction action = TCloseAction::caHide;
  main_->MDIChildClose(window, action);
  // The caHide passed in is replaced by the default caFree until SetCloseAction changes it.
  EXPECT_EQ(action, TCloseAction::caFree);
  host_->SetCloseAction(TCloseAction::caMinimize);
  main_->MDIChildClose(window, action);
  EXPECT_EQ(action, TCloseAction::caMinimize);
  main_->MDIChildDestroy(window);

  using K = TWindowEventKind;
  std::vector<K> kinds;
  // Every notification, both closes included, is recorded in call order with its window.
  for (const TWindowEvent& event : host_->WindowEvents()) {
    kinds.push_back(event.kind);
    EXPECT_EQ(event.window, window);
  }
  EXPECT_EQ(kinds, (std::vector<K>{K::Create, K::Show, K::Activate, K::Deactivate, K::Close,
                                   K::Close, K::Destroy}));
}

}  // namespace
}  // namespace korva::host::test
