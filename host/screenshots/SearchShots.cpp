// The search windows, each after the user clicked a saved condition.
#include <QPushButton>

#include "host/screenshots/Shots.h"
#include "recheck/ReCheckSession.h"
#include "ui/search/FrmQueryContract.h"
#include "ui/search/FrmQueryPersonRec.h"

namespace {

// Clicks the condition entry of `name`, as the user would.
void ClickCondition(QWidget* window, const QString& name) {
  for (QPushButton* entry : window->findChildren<QPushButton*>("QueryItem"))
    if (entry->property("queryName").toString() == name) entry->click();
}

KORVA_SHOT("examinee-search", [](korva::shots::TShotContext&) -> QWidget* {
  auto* window = new korva::TfrmQueryPersonRec(nullptr);
  window->SetBaseFilter(korva::TReCheckSession::kBaseFilter);
  window->show();
  ClickCondition(window, QStringLiteral("噪声作业"));
  return window;
});

KORVA_SHOT("contract-search", [](korva::shots::TShotContext&) -> QWidget* {
  auto* window = new korva::TfrmQueryContract(nullptr);
  window->show();
  ClickCondition(window, QStringLiteral("全部协议"));
  return window;
});

}  // namespace
