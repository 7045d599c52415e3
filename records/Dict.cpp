/*
 * Reads and writes TJDict entries, mapping each row to ten members. LoadList fills a list with
 * fresh entries on the plug-in pool. Find and Insert go through RunBatch, while Update and Delete
 * call ExecSQL directly. Find uses the current where clause, and Update and Delete use the loaded
 * DictID.
 */
#include "records/Dict.h"

#include <memory>

#include "common/Exceptions.h"
#include "common/Format.h"
#include "plugin/SingleComm.h"

namespace korva {

TDict::TDict() { InitObject(); }

TDict::TDict(TBaseDBConnPool& pool) : TDBObject(pool) { InitObject(); }

void TDict::InitObject() {
  TDBObject::InitObject();
  SetTableName("TJDict");
  SetFields("*");
  SetWhere("1=1");
  // Lists come back in DictID order unless the order is reset.
  SetOrderBy("Dictid ASC");
}

// Runs one statement as a batch in a transaction of its own. A batch refused before
// it ran (another transaction still open) is dropped, so it cannot run later with
// someone else's batch.
void TDict::RunBatch(const std::string& sql) {
  Operator().AddSQL(sql);
  ExecQueuedSQLs(Operator(), true);
}

int TDict::LoadList(const std::string& condition, TDBObjectList& list, int maxCount) {
  // The query runs before the list is cleared, so an error from OpenSQL leaves the list as it was.
  TDataSet* ds = Operator().OpenSQL(FormatSQL("Select %s From %s Where %s Order By %s", GetFields(),
                                              GetTableName(), condition, GetOrderBy()));
  list.Clear();
  for (int count = 0; !ds->Eof(); ds->Next()) {
    // With maxCount 2, rows one and two are added; reading the third makes count 3 and stops the
    // loop, which still returns 0. With -1 every row is added.
    if (maxCount != -1 && ++count > maxCount) break;
    auto entry = std::make_unique<TDict>(*TSingleComm::Instance().Pool());
    entry->LoadFromDataSet(ds);
    list.Add(entry.release());
  }
  return 0;
}

int TDict::LoadFromDataSet(TDataSet* dataSet) {
  if (!dataSet || dataSet->IsEmpty() || dataSet->Eof()) return -1;
  try {
    DictID = dataSet->FieldByName("DictID").AsString();
    ParentDictID = dataSet->FieldByName("ParentDictID").AsString();
    DictName = dataSet->FieldByName("DictName").AsString();
    Grade = dataSet->FieldByName("Grade").AsInteger();
    Value = dataSet->FieldByName("Value").AsString();
    TypeOfValue = dataSet->FieldByName("TypeOfValue").AsString();
    PYCode = dataSet->FieldByName("PYCode").AsString();
    WBCode = dataSet->FieldByName("WBCode").AsString();
    IsDefault = dataSet->FieldByName("IsDefault").AsBoolean();
    Remark = dataSet->FieldByName("Remark").AsString();
  } catch (...) {
    SetLastError(CurrentErrorMessage());
    throw;
  }
  return 0;
}

int TDict::Find() {
  // Loads only the first row of the batch's data set; returns -1 when it is empty.
  RunBatch(FormatSQL("Select %s From %s Where %s", GetFields(), GetTableName(), GetWhere()));
  SetDataSet(Operator().GetDataSet());
  return LoadFromDataSet(GetDataSet());
}

int TDict::Insert(bool) {
  RunBatch(
      FormatSQL("Insert Into %s  (DictID, ParentDictID, DictName, Grade, Value, TypeOfValue, "
                "PYCode, WBCode, IsDefault, Remark)  Values ('%s', '%s', '%s', %d, '%s', "
                "'%s', '%s','%s', %d, '%s' )",
                GetTableName(), DictID, ParentDictID, DictName, Grade, Value, TypeOfValue, PYCode,
                WBCode, IsDefault ? 1 : 0, Remark));
  return 0;
}

int TDict::Update(bool) {
  try {
    // DictID is both set and used as the key, so this updates the row of the loaded DictID and
    // cannot move an entry to another DictID.
    Operator().ExecSQL(FormatSQL(
        "Update %s set DictID = '%s', ParentDictID = '%s', DictName= '%s',Grade=%d, Value= '%s', "
        "TypeOfValue='%s',PYCode='%s',WBCode='%s',IsDefault=%d, Remark='%s' where  DictID = '%s' ",
        GetTableName(), DictID, ParentDictID, DictName, Grade, Value, TypeOfValue, PYCode, WBCode,
        IsDefault ? 1 : 0, Remark, DictID));
  } catch (...) {
    RethrowWithSuffix("保存字典信息出现错误！");
  }
  return 0;
}

int TDict::Delete(bool) {
  try {
    Operator().ExecSQL(
        FormatSQL("Delete %s Where %s And DictID = '%s'", GetTableName(), GetWhere(), DictID));
  } catch (...) {
    // The error is logged and reported as 1 instead of being thrown.
    LogReplacedError("TDict::Delete 返回 1", CurrentErrorMessage());
    return 1;
  }
  return 0;
}

}  // namespace korva
