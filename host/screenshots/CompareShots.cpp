// The "对比" page: the visits of one examinee side by side.
#include <QObject>
#include <memory>
#include <stdexcept>

#include "host/screenshots/Shots.h"
#include "persist/DBObjectList.h"
#include "recheck/ReCheckSession.h"
#include "recheck/VisitComparison.h"
#include "records/CheckUpPerson.h"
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

}  // namespace
}  // namespace korva::shots
