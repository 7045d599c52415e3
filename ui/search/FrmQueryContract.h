// The contract search "协议查询": the contracts that match the clicked saved
// condition of "TJContract", one per grid row. No row is selected after a search;
// "确定" closes with OK either way and SelectedContract says which contract, if
// any, the user chose. The window owns the contracts of its last search
// (FoundContracts) until the next search or its destruction.
#pragma once

#include <memory>

#include "persist/DBObjectList.h"
#include "recheck/ContractSearch.h"
#include "ui/search/FrmCustomQueryBase.h"

class QTableView;

namespace korva {

class TContract;
class TContractGridModel;

class TfrmQueryContract : public TfrmCustomQueryBase {
  Q_OBJECT

 public:
  explicit TfrmQueryContract(QWidget* owner);
  ~TfrmQueryContract() override;

  // The contract of the grid's selected row, owned by the window; null when no
  // row is selected.
  TContract* SelectedContract() const;
  // The contracts of the last search, in row order.
  const TDBObjectList& FoundContracts() const { return *foundContracts_; }

 protected:
  void ApplyFilter(const std::string& condition) override { RunSearch(condition); }

 private:
  // Replaces the grid's rows with the contracts of `condition`, none selected. A
  // failure is shown ("查询协议信息出错,...") and the earlier rows stay.
  void RunSearch(const std::string& condition);

  std::unique_ptr<TDBObjectList> foundContracts_;
  TContractGridModel* model_ = nullptr;
  QTableView* tsgrdContract_ = nullptr;
};

}  // namespace korva
