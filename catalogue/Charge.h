// One charge of a visit, a row of TJCharge. The row's ID is the database's; Insert
// never writes it and Update selects the row by it. Charges are plain persistent
// objects owned by their creator or an owning list.
#pragma once

#include <string>

#include "common/DateTime.h"
#include "persist/BaseDBObject.h"

namespace korva {

class TCharge : public TBaseDBObject {
 public:
  TCharge();
  explicit TCharge(TBaseDBConnPool& pool);

  int ID = 0;
  std::string BarID;
  std::string ItemName;
  double Rm = 0;
  double Om = 0;
  double Rebate = 0;
  bool BFlag = false;
  std::string Memo;
  std::string BillType;
  std::string BillNo;
  int TestID = 0;
  TDateTime GetDt = 0;
  std::string DeptNo;
  std::string ItemCode;
  std::string RebateName;

  void InitObject() override;
  // Copies the fifteen columns only; the SQL parts stay the target's.
  void Assign(const TBaseDBObject& source) override;
  // Deletes the rows the where clause selects.
  int Delete(bool useTransaction) override;
  int Find() override;
  int Open() override;
  int Insert(bool useTransaction) override;
  // The statement Insert runs; raises for a value no statement can hold (a NUL).
  std::string InsertStatement();
  int LoadFromDataSet(TDataSet* dataSet) override;
  // Reads the rows of `where` (the object's own where clause when empty) into
  // `list`, emptied first; maxCount -1 reads them all.
  int LoadList(const std::string& where, TDBObjectList& list, int maxCount) override;
  int Update(bool useTransaction) override;

  // GetDt as written: the date, then the time unless it is exactly midnight.
  std::string GetDtText() const;
};

}  // namespace korva
