/*
 * Drives TLoginDialog with real key and mouse events. Its check callback counts its calls and asks
 * THostPassword::Check on the fixture's pool. A refusal shows one box, clears the password and
 * counts a failure. kMaxTries refusals lock and reject the dialog. A database error thrown by the
 * check is shown but not counted.
 */
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "host/HostPassword.h"
#include "host/workstation/LoginDialog.h"
#include "host/workstation/WorkstationFixture.h"

namespace korva::host::test {
namespace {

class LoginDialogTest : public WorkstationTest {
 protected:
  void SetUp() override {
    WorkstationTest::SetUp();
    // checks_ reveals which attempts the dialog decides without a lookup.
    dialog_ = std::make_unique<TLoginDialog>([this](const std::string& user, const std::string& pw) {
      ++checks_;
      return THostPassword::Check(*pool_, user, pw);
    });
    dialog_->show();
  }
  // Types the name and password as a user would and presses 登录.
  void LogIn(const QString& user, const QString& password) {
    auto* name = dialog_->findChild<QLineEdit*>("edtUserName");
    auto* pw = dialog_->findChild<QLineEdit*>("edtPassword");
    // The name is cleared because keyClicks appends. The password is not cleared here, since the
    // dialog empties it after each refusal.
    name->clear();
    QTest::keyClicks(name, user);
    QTest::keyClicks(pw, password);
    QTest::mouseClick(dialog_->findChild<QPushButton*>("btnOK"), Qt::LeftButton);
  }

  std::unique_ptr<TLoginDialog> dialog_;
  int checks_ = 0;
};

TEST_F(LoginDialogTest, WrongPasswordsAreRefusedTheRightOneAccepted) {
  struct Attempt {
    QString user, password;
  };
  // A password one character short, another user's password, an unknown user and an empty name.
  const Attempt refused[] = {{"admin", "admin12"}, {"admin", "nurse123"}, {"nobody", "admin123"},
                             {"", "admin123"}};
  for (const Attempt& a : refused) {
    boxes_.clear();
    LogIn(a.user, a.password);
    EXPECT_EQ(dialog_->result(), 0) << a.user.toStdString();
    EXPECT_TRUE(dialog_->isVisible());
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].text, "用户名或密码错误。");
    EXPECT_EQ(dialog_->findChild<QLineEdit*>("edtPassword")->text(), "");  // to be typed again
  }
  // All four refusals count, including the empty name that was never looked up.
  EXPECT_EQ(dialog_->Failures(), 4);
  EXPECT_FALSE(dialog_->Locked());
  EXPECT_EQ(checks_, 3);  // an empty name is not looked up

  boxes_.clear();
  // The blanks are trimmed, and UserName then returns the bare name.
  LogIn(" admin ", "admin123");  // blanks around the name are not part of it
  EXPECT_EQ(dialog_->result(), QDialog::Accepted);
  EXPECT_EQ(dialog_->UserName(), "admin");
  EXPECT_TRUE(boxes_.empty());
}

TEST_F(LoginDialogTest, FiveRefusalsEndIt) {
  for (int i = 1; i <= TLoginDialog::kMaxTries; ++i) {
    LogIn("nurse", QString("guess%1").arg(i));
    // Only the kMaxTries-th refusal locks the dialog, and that box carries the exit text.
    EXPECT_EQ(dialog_->Locked(), i == TLoginDialog::kMaxTries) << i;
  }
  EXPECT_EQ(dialog_->result(), QDialog::Rejected);
  EXPECT_FALSE(dialog_->isVisible());
  ASSERT_EQ(boxes_.size(), 5u);
  EXPECT_EQ(boxes_.back().text, "用户名或密码错误 5 次，程序退出。");
  // A rejected dialog leaves no user name.
  EXPECT_EQ(dialog_->UserName(), "");
}

TEST_F(LoginDialogTest, ADatabaseFailureIsShownAndNotCounted) {
  // The check always throws, standing for a database that cannot be read.
  TLoginDialog broken([](const std::string&, const std::string&) -> bool {
    throw EDBException("database is locked");
  });
  broken.show();
  QTest::keyClicks(broken.findChild<QLineEdit*>("edtUserName"), "admin");
  // Only the name is typed. The attempt neither counts as a failure nor closes the dialog.
  QTest::mouseClick(broken.findChild<QPushButton*>("btnOK"), Qt::LeftButton);
  EXPECT_EQ(broken.Failures(), 0);
  EXPECT_TRUE(broken.isVisible());
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0].kind, TMessageKind::Error);
  EXPECT_NE(boxes_[0].text.find("database is locked"), std::string::npos);
}

}  // namespace
}  // namespace korva::host::test
