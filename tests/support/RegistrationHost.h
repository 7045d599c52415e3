// What an engine test needs to register a re-check: a test host whose numbering rule
// 15 draws "R" and a 4-digit sequence from counters kept in memory, handed to the
// plug-in context. Install in SetUp after the fixture's data; Remove in TearDown
// before the database fixture's own, which also frees what a registration loaded.
#pragma once

#include "catalogue/CheckResultManager.h"
#include "catalogue/SampleType.h"
#include "persist/NumberingRule.h"
#include "plugin/SingleComm.h"
#include "support/TestHost.h"

namespace korva::test {

struct RegistrationHost {
  void Install() {
    rule.Fixed(1, 1, "R");
    rule.Sequence(2, 2, 4, store, {1});
    host = new TestHost;
    host->AddRef();
    host->rule15 = &rule;
    TSingleComm::Instance().SetWinMain(host);
  }
  void Remove() {
    delete TCheckResultManager::AccessInstance(0);
    delete TSampleType::AccessInstance(0);
    TSingleComm::Instance().SetWinMain(nullptr);
    if (host) host->Release();
    host = nullptr;
  }

  TCounterStore store;
  TTestRule rule;
  TestHost* host = nullptr;
};

}  // namespace korva::test
