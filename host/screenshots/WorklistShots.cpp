// The re-check tracking window: the worklist and the statistics with their chart.
#include <QTabWidget>

#include "host/screenshots/Shots.h"
#include "ui/worklist/FrmReCheckWorklist.h"

namespace korva::shots {
namespace {

TfrmReCheckWorklist* Worklist(int page) {
  auto* window = new TfrmReCheckWorklist(nullptr);
  window->setAttribute(Qt::WA_DeleteOnClose, false);  // the program deletes it
  window->resize(1180, 620);
  window->findChild<QTabWidget*>("pgcWorklist")->setCurrentIndex(page);
  window->show();
  return window;
}

KORVA_SHOT("worklist", [](TShotContext&) -> QWidget* { return Worklist(0); });
KORVA_SHOT("worklist-stats", [](TShotContext&) -> QWidget* { return Worklist(1); });

}  // namespace
}  // namespace korva::shots
