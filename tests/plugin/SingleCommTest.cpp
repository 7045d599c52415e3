/*
 * Tests the TSingleComm singleton: that it is a single instance, right checks against a user's
 * codes, super user detection, system parameter lookup, the own pool that is created on first use,
 * and the reference held on the main window host. The fixture deletes the instance and clears the
 * pool provider after each test, so every test starts from a fresh singleton.
 */
#include "plugin/SingleComm.h"

#include <gtest/gtest.h>

#include "support/TestHost.h"

namespace korva {
namespace {

using test::TestSysParams;
using test::TestUser;

class SingleCommTest : public ::testing::Test {
 protected:
  void TearDown() override {
    delete TSingleComm::AccessInstance(0);
    SetOwnPoolProvider(nullptr);
  }
};

TEST_F(SingleCommTest, OneInstance) { EXPECT_EQ(&TSingleComm::Instance(), &TSingleComm::Instance()); }

// An empty code is granted to anyone, even a null user. Codes match regardless of case but are not
// trimmed, so "F01 " fails. The account "zORBY" passes every code.
TEST_F(SingleCommTest, HasRight) {
  TestUser plain;
  plain.codes = {"F01", "Rule.Edit"};
  TestUser super;
  super.account = "zORBY";
  TestUser nullAccount;
  struct Case {
    const TestUser* user;
    const char* code;
    bool expected;
  } cases[] = {
      {&plain, "", true},           {&nullAccount, "", true},   {&plain, "F01", true},
      {&plain, "f01", true},        {&plain, "RULE.EDIT", true}, {&plain, "F02", false},
      {&plain, "F01 ", false},      {&super, "anything", true},  {&nullAccount, "F01", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(TSingleComm::HasRight(c.user, c.code), c.expected) << c.code;
  EXPECT_FALSE(TSingleComm::HasRight(nullptr, "F01"));
  EXPECT_TRUE(TSingleComm::HasRight(nullptr, ""));
}

// An unset account and an empty one both fail; "Zorby2" shows the whole account must match.
TEST_F(SingleCommTest, IsSuperUser) {
  TestUser u;
  EXPECT_FALSE(TSingleComm::IsSuperUser(&u));  // null account value
  u.account = "";
  EXPECT_FALSE(TSingleComm::IsSuperUser(&u));
  u.account = "Zorby";
  EXPECT_TRUE(TSingleComm::IsSuperUser(&u));
  u.account = "Zorby2";
  EXPECT_FALSE(TSingleComm::IsSuperUser(&u));
}

// With a repeated name the first value wins; the name match is case-sensitive and a miss gives an
// empty string.
TEST_F(SingleCommTest, GetParamValue) {
  TestSysParams p;
  p.items = {{"BInterfaceDataBase", "first"}, {"Other", "o"}, {"BInterfaceDataBase", "second"}};
  EXPECT_EQ(TSingleComm::GetParamValue(&p, "BInterfaceDataBase"), "first");
  EXPECT_EQ(TSingleComm::GetParamValue(&p, "binterfacedatabase"), "");
  EXPECT_EQ(TSingleComm::GetParamValue(&p, "Missing"), "");
}

// Counts how often the singleton asks for its own pool; the returned address is only compared,
// never dereferenced.
int g_provided = 0;
TBaseDBConnPool* FakeOwnPool() {
  ++g_provided;
  return reinterpret_cast<TBaseDBConnPool*>(0x1000);
}

// Pool() asks the provider once and keeps the result; SetPool replaces it without asking again.
TEST_F(SingleCommTest, OwnPoolCreatedOnceThenReplacedByHostPool) {
  g_provided = 0;
  SetOwnPoolProvider(&FakeOwnPool);
  TSingleComm& c = TSingleComm::Instance();
  EXPECT_EQ(c.Pool(), reinterpret_cast<TBaseDBConnPool*>(0x1000));
  EXPECT_EQ(c.Pool(), reinterpret_cast<TBaseDBConnPool*>(0x1000));
  EXPECT_EQ(g_provided, 1);
  c.SetPool(reinterpret_cast<TBaseDBConnPool*>(0x2000));
  EXPECT_EQ(c.Pool(), reinterpret_cast<TBaseDBConnPool*>(0x2000));
}

// SetWinMain keeps its own reference: after the test's Release the host survives, and replacing it
// with nullptr drops the last reference and deletes it.
TEST_F(SingleCommTest, WinMainReferenceReleasedWhenReplaced) {
  bool deleted = false;
  auto* host = new test::TestHost;
  host->deleted = &deleted;
  host->AddRef();
  TSingleComm::Instance().SetWinMain(host);
  host->Release();
  EXPECT_FALSE(deleted);
  TSingleComm::Instance().SetWinMain(nullptr);
  EXPECT_TRUE(deleted);
}

}  // namespace
}  // namespace korva
