// The re-check window's workflow without widgets: the examinee's photo as the window
// shows it.
#include <gtest/gtest.h>

#include "recheck/ReCheckSession.h"
#include "records/JpegImage.h"
#include "records/Photo.h"
#include "support/RecheckFixture.h"

namespace korva {
namespace {

class ReCheckSessionTest : public test::RecheckTest {};

TEST_F(ReCheckSessionTest, ThePhotoIsDecodedForItsFrameOrToldAboutAndLeftOut) {
  TReCheckSession session;
  session.Load("B2");  // a re-check visit: the examinee's photo is the first visit's
  TCollectedNotices notices;
  TJpegImage shown;
  EXPECT_FALSE(session.Photo(120, 160, shown, notices));  // none
  EXPECT_TRUE(notices.warnings.empty());

  std::vector<unsigned char> rgb(400 * 300 * 3, 128);
  {
    TPhoto photo(*pool_);
    photo.BarID = "B0";
    photo.SetImage(TJpegImage(400, 300, rgb));
    photo.Insert(true);
  }
  ASSERT_TRUE(session.Photo(120, 160, shown, notices));
  EXPECT_EQ(shown.Width(), 150);  // 3/8 of 400: the smallest scale that fills 120 wide
  EXPECT_EQ(shown.Height(), 113);
  EXPECT_TRUE(notices.warnings.empty());

  Exec("update TJPhoto set Photo = " + Blob("0102030405") + " where BarID = 'B0'");
  EXPECT_FALSE(session.Photo(120, 160, shown, notices));
  EXPECT_TRUE(shown.IsEmpty());
  ASSERT_EQ(notices.warnings.size(), 1u);
  EXPECT_EQ(notices.warnings[0].rfind("照片无法显示：条码号 B0 的照片数据无效：", 0), 0u)
      << notices.warnings[0];
  // the examinee is still there, every visit of it
  EXPECT_EQ(session.Engine().GroupCount(), 3);
}

}  // namespace
}  // namespace korva
