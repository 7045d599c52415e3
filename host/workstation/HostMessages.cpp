/*
 * All four public calls funnel into Show. Show hands the message to the installed handler when
 * there is one and otherwise opens the matching QMessageBox. The handler is held in a
 * function-local static shared by every call in the process, so SetHandler affects all later
 * messages.
 */
#include "host/workstation/HostMessages.h"

#include <QMessageBox>

#include "common/Log.h"

namespace korva::host {
namespace {

// This is initialised on first use and starts empty, so real boxes are shown until SetHandler
// installs something.
THostMessages::THandler& Handler() {
  static THostMessages::THandler handler;
  return handler;
}

}  // namespace

void THostMessages::SetHandler(THandler handler) { Handler() = std::move(handler); }

void THostMessages::Information(QWidget* parent, const QString& text) {
  Show(parent, TMessageKind::Information, text);
}

void THostMessages::Warning(QWidget* parent, const QString& text) {
  Show(parent, TMessageKind::Warning, text);
}

void THostMessages::Error(QWidget* parent, const QString& text) {
  // The error is logged before Show, so it is recorded even when a handler replaces the box.
  TLog::Error(text.toStdString());
  Show(parent, TMessageKind::Error, text);
}

bool THostMessages::Question(QWidget* parent, const QString& text) {
  return Show(parent, TMessageKind::Question, text);
}

bool THostMessages::Show(QWidget* parent, TMessageKind kind, const QString& text) {
  // A set handler receives every kind. Its result is returned as is; only Question passes it on to
  // the caller.
  if (Handler()) return Handler()(kind, text);
  const QString caption = QStringLiteral("提示");
  switch (kind) {
    case TMessageKind::Information:
      QMessageBox::information(parent, caption, text);
      return true;
    case TMessageKind::Warning:
      QMessageBox::warning(parent, caption, text);
      return true;
    case TMessageKind::Error:
      QMessageBox::critical(parent, caption, text);
      return true;
    case TMessageKind::Question:
      // Only the Yes button gives true. No, or closing the box, gives false.
      return QMessageBox::question(parent, caption, text) == QMessageBox::Yes;
  }
  return false;
}

}  // namespace korva::host
