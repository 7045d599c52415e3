/*
 * Maps a TJContract row to the contract's members and builds its insert, delete and update
 * statements by kind; NewItem gives lists a fresh contract to fill.
 */
#include "records/Contract.h"

#include "common/Exceptions.h"
#include "common/Format.h"
#include "plugin/SingleComm.h"

namespace korva {

TContract::TContract() { InitObject(); }

TContract::TContract(TBaseDBConnPool& pool) : TCustomDBObject(pool) { InitObject(); }

void TContract::InitObject() {
  TCustomDBObject::InitObject();
  SetTableName("TJContract");
  SetFields("*");
  SetWhere("1=1");
  SetOrderBy("");
}

int TContract::LoadFromDataSet(TDataSet* dataSet) {
  if (!dataSet || dataSet->IsEmpty() || dataSet->Eof()) return -1;
  try {
    // The fields are read one by one, so a failure is recorded and passed on after some members
    // may already have been set.
    ID = dataSet->FieldByName("ID").AsInteger();
    Code = dataSet->FieldByName("Code").AsString();
    RegDate = dataSet->FieldByName("RegDate").AsDateTime();
    WriteDate = dataSet->FieldByName("WriteDate").AsDateTime();
    UnitName = dataSet->FieldByName("UnitName").AsString();
  } catch (...) {
    SetLastError(CurrentErrorMessage());
    throw;
  }
  return 0;
}

void TContract::BuildSQL(int kind, std::string& sql) {
  switch (kind) {
    case skInsert:
      // The insert writes no ID. Delete and update both select the row by ID, so they need one
      // loaded from the table.
      sql = FormatSQL(
          "INSERT INTO %s (Code, RegDate, WriteDate, UnitName) VALUES('%s', '%s', '%s', '%s')",
          GetTableName(), Code, FormatDate(RegDate), FormatDate(WriteDate), UnitName);
      break;
    case skDelete:
      sql = FormatSQL("Delete %s Where ID = %d", GetTableName(), ID);
      break;
    case skUpdate:
      // No blank before WHERE and one after the number: the statement as the
      // centre's other programs write it.
      sql = FormatSQL(
          "UPDATE %s SET Code='%s', RegDate='%s', WriteDate='%s', UnitName='%s'WHERE ID = %d ",
          GetTableName(), Code, FormatDate(RegDate), FormatDate(WriteDate), UnitName, ID);
      break;
    default:
      sql.clear();
  }
}

// Made on the plug-in context's pool, not on this contract's.
TBaseDBObject* TContract::NewItem() { return new TContract(*TSingleComm::Instance().Pool()); }

}  // namespace korva
