/*
 * Reads and writes re-check rules in TJReCheckItemRecords: ID, ProcessName, CheckItemNames,
 * reCheckItemcodes and PRI. Find and FindFirstByPriority load one row into the fields through
 * ReadFirstRow and LoadFromDataSet. LoadList instead makes a new record per row, ordered by PRI.
 * Insert, Update and Delete run SQL built from the fields, and replace failures with a message.
 */
#include "catalogue/ReCheckItemRecord.h"

#include <memory>

#include "common/Exceptions.h"
#include "common/Format.h"
#include "plugin/SingleComm.h"

namespace korva {

TReCheckItemRecord::TReCheckItemRecord() { InitObject(); }

TReCheckItemRecord::TReCheckItemRecord(TBaseDBConnPool& pool) : TDBObject(pool) { InitObject(); }

TReCheckItemRecord::~TReCheckItemRecord() = default;

// Find, FindFirstByPriority and LoadList build their own SQL, so they do not use the ordering set
// here.
void TReCheckItemRecord::InitObject() {
  TDBObject::InitObject();
  SetTableName("TJReCheckItemRecords");
  SetFields("*");
  SetWhere("1=1");
  SetOrderBy("1 Desc");
}

std::string TReCheckItemRecord::CodeMatchWhere(const std::string& code) {
  // This is a substring test (CharIndex gives 0 when absent), so "A1" also matches a row whose
  // codes hold "A12".
  return "CharIndex(" + QuotedSql(code) + ", reCheckItemCodes) > 0 ";
}

// The query runs outside the guard: its own failure reaches the caller unchanged,
// only failures while reading the row get the prefix.
int TReCheckItemRecord::ReadFirstRow(const std::string& sql, const char* failurePrefix) {
  TDataSet* ds = Operator().OpenSQL(sql);
  try {
    // Gives -1 when there is no row and 0 when one was loaded.
    return LoadFromDataSet(ds);
  } catch (...) {
    RethrowWithPrefix(failurePrefix);
  }
}

int TReCheckItemRecord::Find() {
  return ReadFirstRow(FormatSQL("Select * from %s Where %s", GetTableName(), GetWhere()),
                      "查找信息出现错误！");
}

int TReCheckItemRecord::FindFirstByPriority() {
  return ReadFirstRow(FirstByPrioritySQL(GetWhere()), "查找信息出现错误！");
}

std::string TReCheckItemRecord::FirstByPrioritySQL(const std::string& where) {
  // Top 1 with ascending PRI picks the matching row with the lowest PRI.
  return FormatSQL("Select Top 1 * from %s Where %s Order by PRI", GetTableName(), where);
}

bool TReCheckItemRecord::IsCodesUnique(const std::string& codes) {
  OpenSQL(
      FormatSQL("Select Count(*) from %s Where reCheckItemcodes = '%s' ", GetTableName(), codes));
  // True only when no row carries exactly these codes; this is equality, unlike CodeMatchWhere's
  // substring test.
  return GetDataSet()->Fields(0).AsInteger() < 1;
}

int TReCheckItemRecord::LoadFromDataSet(TDataSet* dataSet) {
  if (!dataSet || dataSet->Eof() || dataSet->IsEmpty()) return -1;
  try {
    // All five columns go into locals first, so a failing column leaves every field unchanged;
    // SetLastError keeps the message before the rethrow.
    const int id = dataSet->FieldByName("ID").AsInteger();
    std::string processName = dataSet->FieldByName("ProcessName").AsString();
    std::string checkItemNames = dataSet->FieldByName("CheckItemNames").AsString();
    std::string codes = dataSet->FieldByName("reCheckItemcodes").AsString();
    const int pri = dataSet->FieldByName("PRI").AsInteger();
    ID = id;
    ProcessName = std::move(processName);
    CheckItemNames = std::move(checkItemNames);
    reCheckItemcodes = std::move(codes);
    PRI = pri;
  } catch (...) {
    SetLastError(CurrentErrorMessage());
    throw;
  }
  return 0;
}

int TReCheckItemRecord::LoadList(const std::string& where, TDBObjectList& list, int maxCount) {
  Operator().AddSQL(FormatSQL("select * from %s Where %s Order By Pri", GetTableName(), where));
  if (!ExecQueuedSQLs(Operator(), true)) return -1;
  TDataSet* ds = Operator().GetDataSet();
  ds->First();
  // The list is emptied only after the query succeeded; when ExecQueuedSQLs reports false, -1
  // returns and the list stays as it was.
  list.Clear();
  int count = 0;
  while (!ds->Eof()) {
    auto rule = std::make_unique<TReCheckItemRecord>(*TSingleComm::Instance().Pool());
    rule->LoadFromDataSet(ds);
    ++count;
    // With maxCount N, row N+1 is read and then dropped, its object freed by the unique_ptr; -1
    // means no limit.
    if (maxCount != -1 && count > maxCount) break;
    // The list takes ownership of each record added.
    list.Add(rule.release());
    ds->Next();
  }
  return 0;
}

// ID is not part of the insert.
int TReCheckItemRecord::Insert(bool) {
  try {
    Operator().ExecSQL(FormatSQL(
        "Insert Into %s ( ProcessName, CheckItemNames, reCheckItemcodes, PRI) Values ('%s', "
        "'%s', '%s', %d)",
        GetTableName(), ProcessName, CheckItemNames, reCheckItemcodes, PRI));
  } catch (...) {
    RethrowWithPrefix("保存信息时出现错误!");
  }
  return 0;
}

// The row is chosen by ID, not by the Where clause that Delete uses.
int TReCheckItemRecord::Update(bool) {
  try {
    Operator().ExecSQL(FormatSQL(
        "Update %s Set  ProcessName = '%s', CheckItemNames = '%s', reCheckItemcodes = '%s', PRI "
        "= %d where id = %d ",
        GetTableName(), ProcessName, CheckItemNames, reCheckItemcodes, PRI, ID));
  } catch (...) {
    RethrowWithPrefix("更新数据表时出现错误!");
  }
  return 0;
}

int TReCheckItemRecord::Delete(bool) {
  try {
    // Removes every row matching the current Where, which InitObject sets to 1=1.
    Operator().ExecSQL(FormatSQL("Delete %s Where  %s", GetTableName(), GetWhere()));
  } catch (const ETJDBException&) {
    RaiseInsteadWithCause<ETJDBException>("删除信息出现错误！");
  }
  return 0;
}

}  // namespace korva
