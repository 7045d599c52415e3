// A contract (协议) between the centre and an employer: a row of TJContract. A
// re-check visit registered under a contract stores its Code in ContractCode. The
// library only reads contracts; the statements of BuildSQL serve the object's own
// insert, update and delete. A list of contracts owns them (TDBObjectList).
#pragma once

#include <string>

#include "common/DateTime.h"
#include "persist/CustomDBObject.h"

namespace korva {

class TContract : public TCustomDBObject {
 public:
  TContract();
  explicit TContract(TBaseDBConnPool& pool);

  // Table TJContract, every column, where 1=1, no order.
  void InitObject() override;
  // -1 at the end or on an empty data set; otherwise reads the row and returns 0.
  int LoadFromDataSet(TDataSet* dataSet) override;
  // The insert, delete and update statements (dates written yyyy-mm-dd); any other
  // kind gives an empty statement.
  void BuildSQL(int kind, std::string& sql) override;
  // A new contract on the plug-in context's pool.
  TBaseDBObject* NewItem() override;

  int ID = 0;
  std::string Code;
  TDateTime RegDate = 0;
  TDateTime WriteDate = 0;
  std::string UnitName;
};

}  // namespace korva
