#include <gtest/gtest.h>

#include "db/SqliteEngine.h"

namespace korva {
namespace {

TEST(ParameterizeLiterals, StringLiteralsBecomeNumberedParameters) {
  struct Case {
    const char* sql;
    bool used;
    const char* tpl;
    std::vector<std::string> values;
  } cases[] = {
      {"select * from T where BarID = 'B1' and Name = 'O''Neil'", true,
       "select * from T where BarID = ?1 and Name = ?2", {"B1", "O'Neil"}},
      {"  INSERT into T(a, b) values('x', 5);  ", true, "  INSERT into T(a, b) values(?1, 5)",
       {"x"}},
      {"update \"T'x\" set [a'b] = '' -- it's\n where c = 'q'", true,
       "update \"T'x\" set [a'b] = ?1 -- it's\n where c = ?2", {"", "q"}},
      {"delete from T where a like ? || 'x'", false, "", {}},           // own parameter
      {"insert into P values('a', :P)", false, "", {}},                 // blob marker
      {"select 1; select 'a'", false, "", {}},                          // two statements
      {"select X'00ff' from T where a = 'b'", false, "", {}},           // blob literal
      {"create table T(a text default 'x')", false, "", {}},            // not data
      {"select count(*) from T", false, "", {}},                        // nothing to replace
      {"select * from T where a = 'open", false, "", {}},               // left to the engine
      {"selected_view = 'x'", false, "", {}},                           // not a statement
  };
  for (const auto& c : cases) {
    std::string tpl;
    std::vector<std::string> values;
    EXPECT_EQ(ParameterizeLiterals(c.sql, tpl, values), c.used) << c.sql;
    if (!c.used) continue;
    EXPECT_EQ(tpl, c.tpl) << c.sql;
    EXPECT_EQ(values, c.values) << c.sql;
  }
}

}  // namespace
}  // namespace korva
