// The workstation's application object: an error that leaves an event handler (the
// plug-in's windows let database errors pass to the host's default display) is shown
// in a message box and logged; the program carries on.
#pragma once

#include <QApplication>

namespace korva::host {

class TWorkstationApplication : public QApplication {
 public:
  TWorkstationApplication(int& argc, char** argv);

  bool notify(QObject* receiver, QEvent* event) override;

  // What the default display shows for an error that reached the host.
  static void ShowError(const QString& text);

 private:
  bool showing_ = false;
};

}  // namespace korva::host
