// The workstation's log-in: user name and password, checked by the given function
// (the host's users: THostPassword::Check). A refused pair is answered "用户名或密码
// 错误。" and may be tried again; after five refusals the dialog says so and is
// rejected with Locked() true, and the program ends.
#pragma once

#include <QDialog>
#include <functional>
#include <string>

class QLineEdit;
class QPushButton;

namespace korva::host {

class TLoginDialog : public QDialog {
  Q_OBJECT

 public:
  static constexpr int kMaxTries = 5;
  using TChecker = std::function<bool(const std::string& userName, const std::string& password)>;

  explicit TLoginDialog(TChecker checker, QWidget* parent = nullptr);

  // The accepted user; empty before.
  std::string UserName() const { return userName_; }
  bool Locked() const { return failures_ >= kMaxTries; }
  int Failures() const { return failures_; }
  void SetUserName(const QString& name);

 private:
  void TryLogIn();

  TChecker checker_;
  QLineEdit* edtUserName_ = nullptr;
  QLineEdit* edtPassword_ = nullptr;
  QPushButton* btnOK_ = nullptr;
  std::string userName_;
  int failures_ = 0;
};

}  // namespace korva::host
