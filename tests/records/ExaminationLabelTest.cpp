#include <gtest/gtest.h>

#include "records/ExaminationLabel.h"

namespace korva {
namespace {

// The page, the command line and the printed form name examinations alike; a third
// or later re-check has a name too.
TEST(ExaminationLabel, NamesEveryExamination) {
  const std::pair<int, const char*> cases[] = {{0, "初检"},    {1, "复检"},    {2, "2次复检"},
                                               {3, "3次复检"}, {4, "4次复检"}, {12, "12次复检"},
                                               {-1, ""}};
  for (const auto& [testID, label] : cases) EXPECT_EQ(ExaminationLabel(testID), label) << testID;
}

}  // namespace
}  // namespace korva
