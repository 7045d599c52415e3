/*
 * Tests THostUser::Load, which reads one HostUsers row by name. It keeps a NULL account apart from
 * an empty one, splits the function codes, and raises an error that names any user it cannot find.
 */
#include <gtest/gtest.h>

#include "host/HostDb.h"
#include "host/HostUser.h"
#include "host/HostFixture.h"

namespace korva::host::test {
namespace {

using UserTest = HostDbTest;

TEST_F(UserTest, LoadsNameAccountAndFunctionCodes) {
  // 'F01; f02;;F03;' must become F01, f02 and F03: the string is split on semicolons, blanks are
  // trimmed, empty pieces are dropped and case is kept. 'o''neil' is the SQL escape for o'neil.
  Exec("insert into HostUsers (UserName, AccountValue, FunctionCodes) values ('wang', 'Zorby', 'F01; f02;;F03;'), "
       "('li', NULL, ''), ('o''neil', '', 'X;')");
  struct Case {
    std::string name;
    std::optional<std::string> account;
    std::vector<std::string> codes;
  };
  const std::vector<Case> cases = {
      {"wang", "Zorby", {"F01", "f02", "F03"}},
      {"li", std::nullopt, {}},
      {"o'neil", "", {"X"}},
  };
  for (const Case& c : cases) {
    const auto user = THostUser::Load(*pool_, c.name);
    EXPECT_EQ(user->UserName(), c.name);
    EXPECT_EQ(user->AccountValue(), c.account) << c.name;
    EXPECT_EQ(user->FunctionCodes(), c.codes) << c.name;
  }
}

TEST_F(UserTest, UnknownNameIsAnErrorNamingIt) {
  Exec("insert into HostUsers (UserName, AccountValue, FunctionCodes) values ('wang', NULL, '')");
  // Each name differs from 'wang' only by case or a trailing blank, or is empty, and each must be
  // refused.
  for (const std::string name : {"zhao", "Wang", "wang ", ""}) {
    try {
      THostUser::Load(*pool_, name);
      ADD_FAILURE() << "loaded '" << name << "'";
    } catch (const EHostError& e) {
      EXPECT_EQ(std::string(e.what()), "Unknown user '" + name + "'");
    }
  }
}

}  // namespace
}  // namespace korva::host::test
