#include "host/workstation/WorkstationApplication.h"

#include <exception>

#include "common/Log.h"
#include "host/workstation/HostMessages.h"

namespace korva::host {

TWorkstationApplication::TWorkstationApplication(int& argc, char** argv)
    : QApplication(argc, argv) {
  setOrganizationName(QStringLiteral("Korva"));
  setApplicationName(QStringLiteral("korva-workstation"));
}

void TWorkstationApplication::ShowError(const QString& text) {
  THostMessages::Error(activeWindow(), text);
}

bool TWorkstationApplication::notify(QObject* receiver, QEvent* event) {
  QString error;
  try {
    return QApplication::notify(receiver, event);
  } catch (const std::exception& e) {
    error = QString::fromUtf8(e.what());
  } catch (...) {
    error = QStringLiteral("未知错误");
  }
  // An error raised while its box is up (a repaint behind it, say) is only logged,
  // so boxes do not pile up on one another.
  if (showing_) {
    TLog::Error(error.toStdString());
    return false;
  }
  showing_ = true;
  ShowError(error);
  showing_ = false;
  return false;
}

}  // namespace korva::host
