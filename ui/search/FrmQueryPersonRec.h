// The examinee search "个人信息查询": the visits that match the clicked saved
// condition of "TJPersonBaseView" and the caller's base condition, one per grid
// row; "确定" closes with the visit of the selected row. The window owns the visits
// of its last search (FoundVisits) until the next search or its destruction.
#pragma once

#include <memory>
#include <string>

#include "persist/DBObjectList.h"
#include "recheck/PersonSearch.h"
#include "ui/search/FrmCustomQueryBase.h"

class QPushButton;
class QTableView;

namespace korva {

class TCheckUpPerson;
class TPersonGridModel;

class TfrmQueryPersonRec : public TfrmCustomQueryBase {
  Q_OBJECT

 public:
  explicit TfrmQueryPersonRec(QWidget* owner);
  ~TfrmQueryPersonRec() override;

  // The fixed condition every search must meet too (the re-check window passes
  // first visits concluded for re-check); empty: none.
  void SetBaseFilter(const std::string& baseFilter) { search_.SetBaseFilter(baseFilter); }
  const std::string& BaseFilter() const { return search_.BaseFilter(); }

  // The visit of the grid's selected row, owned by the window; null when the grid
  // has no row selected.
  TCheckUpPerson* CurrentVisit() const;
  // The visits of the last search, in row order.
  const TDBObjectList& FoundVisits() const { return *foundVisits_; }

 protected:
  void ApplyFilter(const std::string& condition) override { RunSearch(condition); }

 private:
  // Replaces the grid's rows with the visits of `condition` and selects the first.
  // A failure is shown ("查询体检人员信息出错,...") and the earlier rows stay.
  void RunSearch(const std::string& condition);
  // "确定": closes with OK when a row is selected, otherwise does nothing.
  void Confirm();

  TPersonSearch search_;
  std::unique_ptr<TDBObjectList> foundVisits_;
  TPersonGridModel* model_ = nullptr;
  QTableView* tsgrdPerson_ = nullptr;
};

}  // namespace korva
