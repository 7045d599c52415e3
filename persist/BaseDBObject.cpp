/*
 * Implements the base persistent object, which owns one database operator and the SQL parts used
 * to open data sets. The constructors fill the object's own SQL parts, create the operator and
 * connect it. Open and OpenSQL store the resulting data set and record any error before passing it
 * on. RunQueuedSQLs and ExecQueuedSQLs run an operator's queued batch.
 */
#include "persist/BaseDBObject.h"

#include <cstring>

#include "common/Exceptions.h"
#include "common/Format.h"
#include "db/DBOperator.h"
#include "db/DBProvider.h"
#include "db/DBStatement.h"

namespace korva {

TBaseDBObject::TBaseDBObject() {
  // The qualified call makes the base's own InitObject run, whatever a descendant overrides.
  TBaseDBObject::InitObject();
  operator_ = TDBProvider::CreateDBOperator();
  ConnectToDB();
}

TBaseDBObject::TBaseDBObject(TBaseDBConnPool& pool) {
  TBaseDBObject::InitObject();
  operator_ = pool.CreateOperator();
  ConnectToDB();
}

TBaseDBObject::~TBaseDBObject() {
  try {
    CloseDataSet();
  } catch (...) {  // a destructor must not throw
  }
}

void TBaseDBObject::ConnectToDB() {
  try {
    operator_->Connect(CurrentThreadID());
  } catch (const EBaseException& e) {
    // Keeps the original error code, while the message gets the connect-failure prefix.
    throw EDBException("", 0, e.ErrorCode(), "连接数据库失败\r\n" + std::string(e.what()));
  } catch (const std::exception& e) {
    throw EDBException("连接数据库失败\r\n" + std::string(e.what()));
  }
}

long TBaseDBObject::QueryInterface(const char* iid, void** out) {
  // Only the IBaseDBObjectIntf IID is answered. The reference is counted before it is handed out;
  // any other IID sets out to null and returns -1.
  if (out && iid && std::strcmp(iid, IBaseDBObjectIntf::kIID) == 0) {
    AddRef();
    *out = static_cast<IBaseDBObjectIntf*>(this);
    return 0;
  }
  if (out) *out = nullptr;
  return -1;
}

void TBaseDBObject::CloseDataSet() {
  if (dataSet_) {
    dataSet_->Close();
    dataSet_ = nullptr;
  }
}

void TBaseDBObject::InitObject() {
  identitySQL_ = kDefaultIdentitySQL;
  dataSet_ = nullptr;
}

void TBaseDBObject::Assign(const TBaseDBObject& source) {
  SetOrderBy(source.orderBy_);
  SetFields(source.fields_);
  SetTableName(source.tableName_);
  SetWhere(source.where_);
  // The identity SQL, the operator and the data set are not copied.
  lastError_ = source.lastError_;
}

int TBaseDBObject::UpdateFields(const std::string& setClause, const std::string& whereClause) {
  if (GetTableName().empty()) {
    lastError_ = "No table defined.";
    // Returns -2 without running anything; errors from ExecSQL pass on unchanged.
    return -2;
  }
  operator_->ExecSQL(Format("UPDATE %s SET %s WHERE %s", GetTableName(), setClause, whereClause));
  return 0;
}

int TBaseDBObject::Open() {
  try {
    const std::string sql =
        !GetWhere().empty()
            ? Format("SELECT %s FROM %s WHERE %s ORDER BY %s", GetFields(), GetTableName(),
                     GetWhere(), GetOrderBy())
            : Format("SELECT %s FROM %s ORDER BY %s", GetFields(), GetTableName(), GetOrderBy());
    TDataSet* ds = operator_->OpenSQL(sql);
    SetDataSet(ds);
    return 0;
  } catch (const std::exception& e) {
    // The error text is kept for GetLastError, and the same exception is then rethrown.
    lastError_ = e.what();
    throw;
  }
}

int TBaseDBObject::OpenSQL(const std::string& sql) {
  try {
    SetDataSet(operator_->OpenSQL(sql));
    return 0;
  } catch (const std::exception& e) {
    lastError_ = e.what();
    throw;
  }
}

// The base returns 0 and leaves the list untouched.
int TBaseDBObject::LoadList(const std::string&, TDBObjectList&, int) { return 0; }

void RunQueuedSQLs(IDBOperator& op) {
  // The statement's own ExecQueued is used only when the operator is a TDBOperator whose statement
  // is a TDBStatement.
  auto* library = dynamic_cast<TDBOperator*>(&op);
  auto* statement = library ? dynamic_cast<TDBStatement*>(library->Statement()) : nullptr;
  if (statement) {
    statement->ExecQueued();
    return;
  }
  ExecQueuedSQLs(op, false);  // an operator of another make: its own batch
}

bool ExecQueuedSQLs(IDBOperator& op, bool useTransaction) {
  try {
    return op.ExecSQLs(useTransaction);
  } catch (...) {
    op.ClearSQLs();
    throw;
  }
}

}  // namespace korva
