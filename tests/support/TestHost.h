// A host for tests: implements IWinMain with in-memory host objects and records the
// window notifications it receives.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "plugin/HostInterfaces.h"

namespace korva::test {

class TestUser : public IUser {
 public:
  std::string name = "tester";
  std::optional<std::string> account;
  std::vector<std::string> codes;
  std::string UserName() const override { return name; }
  std::optional<std::string> AccountValue() const override { return account; }
  std::vector<std::string> FunctionCodes() const override { return codes; }
};

class TestSysParams : public ISysParams {
 public:
  std::vector<std::pair<std::string, std::string>> items;
  int Count() const override { return static_cast<int>(items.size()); }
  // Name and Value index items with at(), so an index outside 0..Count()-1 throws
  // std::out_of_range.
  std::string Name(int i) const override { return items.at(static_cast<size_t>(i)).first; }
  std::string Value(int i) const override { return items.at(static_cast<size_t>(i)).second; }
};

class TestHost : public TWinMainBase {
 public:
  TestUser user;
  TestSysParams params;
  QWidget* owner = nullptr;
  TCloseAction closeAction = TCloseAction::caFree;
  std::vector<std::string> events;  // "create", "show", ... in arrival order
  bool* deleted = nullptr;          // set when the last reference goes
  INumberingRule* rule15 = nullptr;  // what GetNumberingRule(15) returns

  // Writes through deleted only when a test set it, so the test learns the host was destroyed
  // without keeping a pointer to it.
  ~TestHost() override {
    if (deleted) *deleted = true;
  }

  // Counts exact matches in events: for {"create", "show", "show"}, Count("show") is 2 and
  // Count("close") is 0.
  int Count(const std::string& what) const {
    int n = 0;
    for (const auto& e : events) n += e == what;
    return n;
  }

  QWidget* GetChildOwner() override { return owner; }
  IUser* GetCurrentUser() override { return &user; }
  // This host has no custom query or print service, so code asking it for either gets nullptr.
  ICustomQuery* GetCustomQuery() override { return nullptr; }
  IPrintService* GetPrintService() override { return nullptr; }
  ISysParams* GetSysParams() override { return &params; }
  // Only rule number 15 answers, with rule15 as a test set it (nullptr until then); every other
  // number yields nullptr.
  INumberingRule* GetNumberingRule(int ruleNo) override { return ruleNo == 15 ? rule15 : nullptr; }
  void MDIChildCreate(QWidget*) override { events.push_back("create"); }
  void MDIChildDestroy(QWidget*) override { events.push_back("destroy"); }
  void MDIChildShow(QWidget*) override { events.push_back("show"); }
  // Records the close, then hands back closeAction (caFree unless the test changed it), so the
  // test chooses what happens to the closing window.
  void MDIChildClose(QWidget*, TCloseAction& action) override {
    events.push_back("close");
    action = closeAction;
  }
  void MDIChildActivate(QWidget*) override { events.push_back("activate"); }
  void MDIChildDeactivate(QWidget*) override { events.push_back("deactivate"); }
};

}  // namespace korva::test
