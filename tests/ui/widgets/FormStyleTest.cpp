#include "ui/widgets/FormStyle.h"

#include <gtest/gtest.h>

#include <QFontInfo>
#include <QFontMetrics>
#include <QLabel>

#include "support/QtApp.h"

namespace korva {
namespace {

// Without a CJK font every caption of the windows would show as empty boxes.
TEST(FormStyle, FormFontDrawsChinese) {
  test::App();
  QLabel form;
  TFormStyle::Apply(&form);
  const QFontMetrics metrics(form.font());
  for (const QChar c : QStringLiteral("复检登记个人信息查询条件"))
    EXPECT_TRUE(metrics.inFont(c)) << QString(c).toStdString() << " in " << QFontInfo(form.font()).family().toStdString();
  EXPECT_EQ(form.font().pixelSize(), 12);
}

}  // namespace
}  // namespace korva
