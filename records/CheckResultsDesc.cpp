/*
 * Maps rows of TJCheckResultsDesc to description objects. LoadFromDataSet reads the four key
 * columns, and BuildSQL chooses an insert or delete statement by kind.
 */
#include "records/CheckResultsDesc.h"

#include "common/Exceptions.h"
#include "common/Format.h"
#include "plugin/SingleComm.h"

namespace korva {

TCheckResultsDesc::TCheckResultsDesc() { InitObject(); }

TCheckResultsDesc::TCheckResultsDesc(TBaseDBConnPool& pool) : TCustomDBObject(pool) {
  InitObject();
}

void TCheckResultsDesc::InitObject() {
  TCustomDBObject::InitObject();
  SetTableName("TJCheckResultsDesc");
  SetWhere("1=1");
  SetFields("*");
  // The table has no identity column: an insert reads nothing back.
  SetIdentitySQL("");
}

int TCheckResultsDesc::LoadFromDataSet(TDataSet* dataSet) {
  // Returns -1 without touching the fields when there is no current row.
  if (!dataSet || dataSet->Eof() || dataSet->IsEmpty()) return -1;
  try {
    BarID = dataSet->FieldByName("BarID").AsString();
    ItemCode = dataSet->FieldByName("ItemCode").AsString();
    TestID = dataSet->FieldByName("TestID").AsInteger();
    CriterionID = dataSet->FieldByName("CriterionID").AsInteger();
  } catch (...) {
    RethrowWithPrefix("装载检查项目结果描述出现错误.");
  }
  return 0;
}

void TCheckResultsDesc::BuildSQL(int kind, std::string& sql) {
  switch (kind) {
    case skInsert:
      sql = FormatSQL(
          "Insert TJCheckResultsDesc(BarID, ItemCode, TestID, CriterionID) Values('%s', '%s', "
          "%d, %d)",
          BarID, ItemCode, TestID, CriterionID);
      break;
    case skDelete:
      // Keyed by the result only, not by CriterionID, so deleting one description removes every
      // description of that result.
      sql = FormatSQL(
          "Delete TJCheckResultsDesc where BarID = '%s' and ItemCode = '%s' and TestID = %d", BarID,
          ItemCode, TestID);
      break;
    default:
      // Any other kind, update included, leaves sql empty.
      sql.clear();
  }
}

TBaseDBObject* TCheckResultsDesc::NewItem() {
  // New items always take the context's pool, not this object's.
  return new TCheckResultsDesc(*TSingleComm::Instance().Pool());
}

}  // namespace korva
