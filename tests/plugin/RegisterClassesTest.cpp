/*
 * Checks how TRegisterClasses looks up and lists window classes: names are found regardless of
 * case and surrounding whitespace, the list puts CRLF after each name, a blank name falls back to
 * the class's own name, and a repeated name is listed twice while lookup gives the first.
 */
#include "plugin/RegisterClasses.h"

#include <gtest/gtest.h>

namespace korva {
namespace {

// Lookups are compared by pointer, so only the distinct addresses of these two records matter.
const TMDIChildClassInfo kRecheck{"TfrmReCheck", nullptr};
const TMDIChildClassInfo kOther{"TfrmOther", nullptr};

TEST(RegisterClasses, NameMatching) {
  TRegisterClasses reg;
  reg.RegisterMDIChild("TfrmReCheck", &kRecheck);
  struct Case {
    const char* name;
    TMDIChildClass expected;
  } cases[] = {
      {"TfrmReCheck", &kRecheck}, {"tfrmrecheck", &kRecheck}, {"TFRMRECHECK", &kRecheck},
      {" TfrmReCheck ", &kRecheck}, {"\tTfrmReCheck\r\n", &kRecheck}, {"TfrmReCheckX", nullptr},
      {"", nullptr}, {"TfrmReChec", nullptr},
  };
  // A name one letter longer or shorter fails, so the whole trimmed name must match, not a prefix.
  for (const auto& c : cases) EXPECT_EQ(reg.FindMDIChildClass(c.name), c.expected) << c.name;
}

TEST(RegisterClasses, NamesWithCrLf) {
  TRegisterClasses reg;
  EXPECT_EQ(reg.GetNames(), "");
  reg.RegisterMDIChild("TfrmReCheck", &kRecheck);
  EXPECT_EQ(reg.GetNames(), "TfrmReCheck\r\n");
}

// Only a blank name is replaced by the info's ClassName; a padded one is stored as given, yet
// lookup still trims and ignores case on the stored side, so "name" finds " Name ".
TEST(RegisterClasses, BlankNameStoresClassNameAndPaddedNameStaysUntrimmed) {
  TRegisterClasses reg;
  reg.RegisterMDIChild("  ", &kRecheck);
  reg.RegisterMDIChild(" Name ", &kOther);
  EXPECT_EQ(reg.Items()[0].MDIChildName, "TfrmReCheck");
  EXPECT_EQ(reg.Items()[1].MDIChildName, " Name ");
  EXPECT_EQ(reg.FindMDIChildClass("name"), &kOther);
}

// A repeated name, here a non-ASCII one, is not rejected.
TEST(RegisterClasses, DuplicatesListBothFindFirst) {
  TRegisterClasses reg;
  reg.RegisterMDIChild("复检", &kRecheck);
  reg.RegisterMDIChild("复检", &kOther);
  EXPECT_EQ(reg.GetNames(), "复检\r\n复检\r\n");
  EXPECT_EQ(reg.FindMDIChildClass("复检"), &kRecheck);
}

}  // namespace
}  // namespace korva
