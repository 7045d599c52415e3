// One description of a check result: a row of TJCheckResultsDesc saying that a
// criterion applies to the result (BarID, ItemCode, TestID). Descriptions are only
// inserted and deleted, never updated; deleting one removes every description of
// its result. The check result that reads them owns the objects (TCheckResults::Descs).
#pragma once

#include <string>

#include "persist/CustomDBObject.h"

namespace korva {

class TCheckResultsDesc : public TCustomDBObject {
 public:
  TCheckResultsDesc();
  explicit TCheckResultsDesc(TBaseDBConnPool& pool);

  void InitObject() override;
  // -1 at the end or on an empty data set; otherwise reads the row and returns 0.
  int LoadFromDataSet(TDataSet* dataSet) override;
  // Insert and delete statements; the update kind yields an empty statement.
  void BuildSQL(int kind, std::string& sql) override;
  // A new description on the context's pool.
  TBaseDBObject* NewItem() override;

  int TestID = 0;
  std::string ItemCode;
  int CriterionID = 0;
  std::string BarID;
};

}  // namespace korva
