/*
 * Checks the library's entry points. InitDLL hands the host's application object, host and
 * connection pool to the TSingleComm singleton, Finalize takes them back, and MDI child classes
 * are registered and created by name. Each test runs between Initialize and Finalize, and TearDown
 * then deletes the singleton so the next test starts without it.
 */
#include "plugin/DLLExports.h"

#include <gtest/gtest.h>

#include "plugin/SingleComm.h"
#include "support/TestHost.h"

namespace korva {
namespace {

// Makes distinct fake pool pointers; they are only compared, never dereferenced.
TBaseDBConnPool* Pool(uintptr_t n) { return reinterpret_cast<TBaseDBConnPool*>(n); }

class DLLExportsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    exports::Initialize();
    host_ = new test::TestHost;
    host_->AddRef();
  }
  // Finalize runs before the singleton is deleted and before the host loses the reference SetUp
  // took.
  void TearDown() override {
    exports::Finalize();
    delete TSingleComm::AccessInstance(0);
    host_->Release();
  }
  test::TestHost* host_ = nullptr;
  int hostApp1_ = 0, hostApp2_ = 0;
};

TEST_F(DLLExportsTest, ApplicationHandOver) {
  void* own = exports::OwnApplication();
  EXPECT_EQ(exports::Application(), own);
  exports::InitDLL(&hostApp1_, host_, nullptr);
  EXPECT_EQ(exports::Application(), &hostApp1_);
  exports::InitDLL(&hostApp2_, host_, nullptr);  // a later non-null object changes nothing
  EXPECT_EQ(exports::Application(), &hostApp1_);
  exports::InitDLL(nullptr, host_, nullptr);  // null reinstalls the library's own
  EXPECT_EQ(exports::Application(), own);
}

TEST_F(DLLExportsTest, UnloadReinstallsOwnApplicationAndReleasesHost) {
  exports::InitDLL(&hostApp1_, host_, nullptr);
  EXPECT_EQ(exports::ModuleWinMain(), host_);
  // Finalize clears the host, the registered classes and the application object.
  exports::Finalize();
  EXPECT_EQ(exports::Application(), exports::OwnApplication());
  EXPECT_EQ(exports::ModuleWinMain(), nullptr);
  EXPECT_EQ(exports::GetMDIChildClass("TfrmReCheck"), nullptr);
  EXPECT_STREQ(exports::GetClassNames(), "");
  // Re-initialised so that TearDown's Finalize has a matching Initialize.
  exports::Initialize();
}

TEST_F(DLLExportsTest, NullPoolKeepsTheEarlierPool) {
  exports::InitDLL(&hostApp1_, host_, Pool(0x10));
  EXPECT_EQ(TSingleComm::Instance().PoolIfAny(), Pool(0x10));
  // A null pool leaves the earlier pool in place, while a non-null one replaces it.
  exports::InitDLL(&hostApp1_, host_, nullptr);
  EXPECT_EQ(TSingleComm::Instance().PoolIfAny(), Pool(0x10));
  exports::InitDLL(&hostApp1_, host_, Pool(0x20));
  EXPECT_EQ(TSingleComm::Instance().PoolIfAny(), Pool(0x20));
  EXPECT_EQ(TSingleComm::Instance().WinMain(), host_);
}

QWidget* g_created = reinterpret_cast<QWidget*>(0x77);
IWinMain* g_createdWith = nullptr;
// Its factory records the host it was given and returns a marker pointer, so the test can see
// which factory ran.
const TMDIChildClassInfo kFake{"TfrmFake", [](IWinMain* w) -> QWidget* {
                                 g_createdWith = w;
                                 return g_created;
                               }};

TEST_F(DLLExportsTest, CreateByName) {
  exports::RegisterMDIChild("TfrmFake", &kFake);
  // Each registered name is followed by CRLF.
  EXPECT_STREQ(exports::GetClassNames(), "TfrmFake\r\n");
  EXPECT_EQ(exports::CreateMDIChild("tfrmfake", host_), g_created);
  EXPECT_EQ(g_createdWith, host_);
  EXPECT_EQ(exports::CreateMDIChild("TfrmFake2", host_), nullptr);
  EXPECT_EQ(exports::CreateMDIChild(nullptr, host_), nullptr);
  EXPECT_EQ(exports::GetMDIChildClass(" TFRMFAKE "), &kFake);
}

}  // namespace
}  // namespace korva
