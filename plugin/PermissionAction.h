// An action that carries a right: the current user must hold FunctionCode (empty:
// everyone may). Without the right the action is disabled, and hidden as well
// when InvisibleIfNoRight is set. TMDIChild::ApplyPermissions applies it.
#pragma once

#include <QAction>
#include <QString>

namespace korva {

class TPermissionAction : public QAction {
  Q_OBJECT
  Q_PROPERTY(QString FunctionCode READ FunctionCode WRITE SetFunctionCode)
  Q_PROPERTY(bool InvisibleIfNoRight READ InvisibleIfNoRight WRITE SetInvisibleIfNoRight)

 public:
  explicit TPermissionAction(QObject* owner = nullptr) : QAction(owner) {}
  TPermissionAction(const QString& text, QObject* owner) : QAction(text, owner) {}

  QString FunctionCode() const { return functionCode_; }
  void SetFunctionCode(const QString& code) { functionCode_ = code; }
  bool InvisibleIfNoRight() const { return invisibleIfNoRight_; }
  void SetInvisibleIfNoRight(bool value) { invisibleIfNoRight_ = value; }

 private:
  QString functionCode_;
  bool invisibleIfNoRight_ = false;
};

}  // namespace korva
