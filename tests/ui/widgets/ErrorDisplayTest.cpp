// What a window shows for an error it does not handle itself.
#include "ui/widgets/ErrorDisplay.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "common/Exceptions.h"
#include "support/MessageRecorder.h"

namespace korva {
namespace {

// An error raised in place of the engine's shows the fixed text and, on the next
// line, the engine's words, so the user can read them out to support.
TEST(ErrorDisplayTest, AReplacedErrorShowsItsCauseOnTheSecondLine) {
  test::MessageRecorder boxes;
  const bool ok = TErrorDisplay::Guard(nullptr, [] {
    try {
      throw std::runtime_error("no such table: TJNothing");
    } catch (...) {
      RaiseInsteadWithCause<EDBException>("ExecSQLs 失败");
    }
  });
  EXPECT_FALSE(ok);
  ASSERT_EQ(boxes.shown.size(), 1u);
  EXPECT_EQ(boxes.shown[0].kind, "warning");
  EXPECT_EQ(boxes.shown[0].text, "ExecSQLs 失败\nno such table: TJNothing");
}

}  // namespace
}  // namespace korva
