/*
 * The dialog builds the log-in form and sends each attempt through the checker passed in. TryLogIn
 * runs on the 登录 button and counts refusals in failures_. It either stores the trimmed name and
 * accepts, or, once Locked() holds, warns and rejects. SetUserName can prefill the name before the
 * dialog is shown.
 */
#include "host/workstation/LoginDialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <exception>

#include "host/workstation/HostMessages.h"

namespace korva::host {

TLoginDialog::TLoginDialog(TChecker checker, QWidget* parent)
    : QDialog(parent), checker_(std::move(checker)) {
  setObjectName(QStringLiteral("frmLogin"));
  setWindowTitle(QStringLiteral("登录"));
  auto* title = new QLabel(QStringLiteral("职业健康体检工作站"), this);
  QFont big = title->font();
  big.setPointSizeF(big.pointSizeF() * 1.4);
  big.setBold(true);
  title->setFont(big);
  title->setAlignment(Qt::AlignCenter);

  edtUserName_ = new QLineEdit(this);
  edtUserName_->setObjectName(QStringLiteral("edtUserName"));
  edtPassword_ = new QLineEdit(this);
  edtPassword_->setObjectName(QStringLiteral("edtPassword"));
  edtPassword_->setEchoMode(QLineEdit::Password);
  auto* form = new QFormLayout;
  form->addRow(QStringLiteral("用户名："), edtUserName_);
  form->addRow(QStringLiteral("密码："), edtPassword_);

  auto* buttons = new QDialogButtonBox(this);
  btnOK_ = buttons->addButton(QStringLiteral("登录"), QDialogButtonBox::AcceptRole);
  btnOK_->setObjectName(QStringLiteral("btnOK"));
  // As the default button, pressing Enter in either field runs TryLogIn.
  btnOK_->setDefault(true);
  QPushButton* cancel = buttons->addButton(QStringLiteral("取消"), QDialogButtonBox::RejectRole);
  cancel->setObjectName(QStringLiteral("btnCancel"));
  connect(btnOK_, &QPushButton::clicked, this, &TLoginDialog::TryLogIn);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(title);
  layout->addSpacing(8);
  layout->addLayout(form);
  layout->addWidget(buttons);
  setMinimumWidth(340);
}

void TLoginDialog::SetUserName(const QString& name) {
  edtUserName_->setText(name);
  // The name is already given, so typing starts in the password field.
  edtPassword_->setFocus();
}

void TLoginDialog::TryLogIn() {
  // The name is trimmed but the password is not, so spaces in the password count.
  const std::string name = edtUserName_->text().trimmed().toStdString();
  const std::string password = edtPassword_->text().toStdString();
  bool accepted = false;
  try {
    // An empty name is refused without calling the checker and counts as a failure like a wrong
    // password.
    accepted = !name.empty() && checker_(name, password);
  } catch (const std::exception& e) {
    // The database could not answer: not the user's failure, so not counted.
    THostMessages::Error(this, QStringLiteral("无法检查用户:\n%1").arg(QString::fromUtf8(e.what())));
    // This returns before ++failures_, and both fields keep their text, so the same pair can be
    // retried.
    return;
  }
  if (accepted) {
    // userName_ is set only here, so UserName() stays empty after a rejection.
    userName_ = name;
    accept();
    return;
  }
  ++failures_;
  // After every refusal the password is cleared and the name kept.
  edtPassword_->clear();
  edtPassword_->setFocus();
  if (Locked()) {
    THostMessages::Warning(this, QStringLiteral("用户名或密码错误 %1 次，程序退出。").arg(kMaxTries));
    // For example, the fifth refusal makes failures_ 5, Locked() true, and the dialog rejects
    // after the warning.
    reject();
    return;
  }
  THostMessages::Warning(this, QStringLiteral("用户名或密码错误。"));
}

}  // namespace korva::host
