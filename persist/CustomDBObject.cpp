/*
 * Implements writes and list loading for objects that supply BuildSQL and NewItem. Insert and
 * Update share Write, which builds the statement first and then runs it inside an optional
 * transaction. On failure, the transaction is rolled back and the error is replaced by a fixed
 * message with the cause attached.
 */
#include "persist/CustomDBObject.h"

#include <memory>

#include "common/Exceptions.h"
#include "common/Format.h"
#include "common/Strings.h"

namespace korva {

int TCustomDBObject::Write(int kind, bool useTransaction, bool readIdentity,
                           const char* failure) {
  // An insert starts at -1 and keeps that value when the identity SQL is empty; an update always
  // returns 0.
  int result = readIdentity ? -1 : 0;
  // Built before the transaction begins: a BuildSQL that raises must not leave the
  // thread's shared transaction open for everything after it.
  std::string sql;
  BuildSQL(kind, sql);  // its own errors pass unchanged
  if (useTransaction) Operator().BeginTrans();
  try {
    Operator().ExecSQL(sql);
    if (readIdentity && !GetIdentitySQL().empty()) Operator().GetIdentity(GetIdentitySQL(), result);
    if (useTransaction) Operator().CommitTrans();
  } catch (...) {
    if (useTransaction) {
      try {
        // Rolls back only while the transaction is still open, and any failure of the rollback
        // itself is discarded.
        if (Operator().GetInTransaction()) Operator().RollbackTrans();
      } catch (...) {  // the statement's failure is what the caller hears of
      }
    }
    RaiseInsteadWithCause<Exception>(failure);
  }
  return result;
}

int TCustomDBObject::Insert(bool useTransaction) {
  return Write(skInsert, useTransaction, true, "插入信息报错！");
}

int TCustomDBObject::Update(bool useTransaction) {
  return Write(skUpdate, useTransaction, false, "更新信息报错！");
}

int TCustomDBObject::Delete(bool useTransaction) {
  std::string sql;
  BuildSQL(skDelete, sql);
  // A statement that is only whitespace counts as blank, so nothing runs and no transaction
  // starts.
  if (Trim(sql).empty()) return -1;
  if (useTransaction) Operator().BeginTrans();
  try {
    Operator().ExecSQL(sql);
    if (useTransaction) Operator().CommitTrans();
  } catch (...) {
    if (useTransaction) {
      try {
        if (Operator().GetInTransaction()) Operator().RollbackTrans();
      } catch (...) {
      }
    }
    RaiseInsteadWithCause<Exception>("删除信息报错！");
  }
  return 0;
}

int TCustomDBObject::LoadList(const std::string& where, TDBObjectList& list, int maxCount) {
  int result = -1;
  const std::string sql =
      !GetOrderBy().empty()
          ? Format("Select %s from %s Where %s Order By %s", GetFields(), GetTableName(), where,
                   GetOrderBy())
          : Format("Select %s from %s Where %s", GetFields(), GetTableName(), where);
  TDataSet* ds = Operator().OpenSQL(sql);
  // The list is emptied only after the query opens, so a failing query leaves the list as it was.
  list.Clear();
  int i = 0;
  while (!ds->Eof()) {
    result = 0;
    ++i;
    // With maxCount 2 and five rows, i reaches 3 and the loop stops after two items. A maxCount of
    // 0 still returns 0 when rows exist, but adds no items.
    if (maxCount != -1 && i > maxCount) break;
    // If LoadFromDataSet throws, the unique_ptr frees the item; the list takes ownership only
    // after it loads.
    std::unique_ptr<TBaseDBObject> item(NewItem());
    item->LoadFromDataSet(ds);
    list.Add(item.release());
    ds->Next();
  }
  return result;
}

}  // namespace korva
