// The "对比" page: the visits of one examinee side by side.
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QObject>
#include <QTabWidget>
#include <memory>
#include <stdexcept>

#include "host/screenshots/Shots.h"
#include "persist/DBObjectList.h"
#include "recheck/ReCheckSession.h"
#include "recheck/VisitComparison.h"
#include "records/CheckUpPerson.h"
#include "ui/main/FrmReCheck.h"
#include "ui/result/FrmVisitComparison.h"

namespace korva::shots {
namespace {

// Keeps the loaded examinee as long as the page showing it.
class TComparedSession : public QObject {
 public:
  explicit TComparedSession(QObject* parent)
      : QObject(parent), session(std::make_unique<TReCheckSession>()) {}
  std::unique_ptr<TReCheckSession> session;
};

// The score of a comparison for a picture: more visits, changed limits and a value
// back inside them show more of what the page does.
int Interest(const TVisitComparison& c) {
  int score = static_cast<int>(c.Visits().size()) * 10;
  for (const TComparedRow& row : c.Rows())
    for (const TComparedValue& v : row.values) {
      if (v.change == TComparedValue::TChange::kLimitsDiffer) score += 5;
      if (v.backInside) score += 5;
    }
  return c.Visits().size() > 1 ? score : 0;
}

KORVA_SHOT("compare-page", [](TShotContext&) -> QWidget* {
  auto* page = new TfrmVisitComparison(nullptr);
  auto* holder = new TComparedSession(page);
  TDBObjectList found;
  holder->session->Search("", found);
  std::string best;
  int bestScore = 0;
  for (int i = 0; i < found.Count(); ++i) {
    const std::string bar = found.ItemAs<TCheckUpPerson>(i)->BarID;
    holder->session->Load(bar);
    TVisitComparison c;
    c.Build(holder->session->Engine());
    if (Interest(c) > bestScore) {
      bestScore = Interest(c);
      best = bar;
    }
  }
  if (best.empty()) throw std::runtime_error("the demo database has nobody re-checked");
  holder->session->Load(best);
  page->resize(1120, 560);
  page->show();
  page->ShowComparison(holder->session->Engine());
  return page;
});

KORVA_SHOT("re-check-window-compare", [](TShotContext& c) -> QWidget* {
  // The examinee the page's own picture shows, found the same way.
  std::string best;
  {
    TReCheckSession session;
    TDBObjectList found;
    session.Search("", found);
    int bestScore = 0;
    for (int i = 0; i < found.Count(); ++i) {
      const std::string bar = found.ItemAs<TCheckUpPerson>(i)->BarID;
      session.Load(bar);
      TVisitComparison comparison;
      comparison.Build(session.Engine());
      if (Interest(comparison) > bestScore) {
        bestScore = Interest(comparison);
        best = bar;
      }
    }
  }
  auto* area = new QMdiArea;
  area->resize(1180, 760);
  c.host->SetChildOwner(area);
  auto* window = new TfrmReCheck(c.host);
  QMdiSubWindow* sub = area->addSubWindow(window);
  area->show();
  sub->showMaximized();
  window->LoadExaminee(best);
  auto* tabs = window->findChild<QTabWidget*>("PageControl1");
  tabs->setCurrentIndex(tabs->count() - 1);  // 对比
  return area;
});

}  // namespace
}  // namespace korva::shots
