// The re-check window inside an MDI area, showing an examinee with a first visit and
// a concluded re-check (two pages).
#include <QMdiArea>
#include <QMdiSubWindow>
#include <sqlite3.h>

#include "host/screenshots/Shots.h"
#include "ui/main/FrmReCheck.h"

namespace {

// The first visit, concluded for re-check, of an examinee whose re-check is concluded.
std::string ExamineeWithTwoVisits(const std::string& path) {
  sqlite3* db = nullptr;
  std::string bar;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* st = nullptr;
    const char* sql =
        "select p.BarID from TJPersonRecs p where p.IsReCheck = 1 and p.FirstBarID = '' "
        "and exists (select 1 from TJPhoto f where f.BarID = p.BarID) "
        "and (select count(*) from TJPersonRecs r where r.FirstBarID = p.BarID) = 1 "
        "and (select count(*) from TJPersonRecs r where r.FirstBarID = p.BarID and r.IsCheckFlag = 1) = 1 "
        "order by p.BarID limit 1";
    if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
      bar = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
    sqlite3_finalize(st);
  }
  sqlite3_close(db);
  return bar;
}

KORVA_SHOT("re-check-window", [](korva::shots::TShotContext& c) -> QWidget* {
  auto* area = new QMdiArea;
  area->resize(1000, 760);
  c.host->SetChildOwner(area);
  auto* window = new korva::TfrmReCheck(c.host);
  QMdiSubWindow* sub = area->addSubWindow(window);
  area->show();
  sub->showMaximized();
  window->LoadExaminee(ExamineeWithTwoVisits(c.databasePath));
  return area;
});

}  // namespace
