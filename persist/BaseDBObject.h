// Persistent objects map one table row to one object. TBaseDBObject holds the SQL
// parts (table, field list, where, order by, identity query), owns one database
// operator for its whole life, remembers the last error and the current data set
// (the operator's one query: valid until the object's next statement).
//
// Construction: TBaseDBObject() takes its operator from the provider DB.so;
// TBaseDBObject(pool) from pool.CreateOperator. Either way the operator connects
// for the constructing thread, and a failure raises EDBException
// "连接数据库失败\r\n" + cause (the object is not constructed).
//
// Convention for descendants: each constructor calls InitObject() as the first
// statement of its body, so the class's own SQL parts are in place (a base
// constructor cannot reach a descendant's override). InitObject must not run SQL.
//
// Objects are plain objects, destroyed explicitly or by an owning TDBObjectList;
// they are also counted for IBaseDBObjectIntf, and the last released interface
// reference destroys the object.
#pragma once

#include <string>

#include "db/DBConnPool.h"
#include "db/DBInterfaces.h"

namespace korva {

class IBaseDBObjectIntf : public IInterface {
 public:
  static constexpr const char* kIID = "{18F27F60-F24E-4F00-947C-987CAF7633F5}";

  virtual int UpdateFields(const std::string& setClause, const std::string& whereClause) = 0;
  virtual void CloseDataSet() = 0;
  virtual int Delete(bool useTransaction) = 0;
  virtual int Find() = 0;
  virtual int Open() = 0;
  virtual TDataSet* GetDataSet() = 0;
  virtual std::string GetLastError() = 0;
  virtual std::string GetOrderBy() = 0;
  virtual std::string GetFields() = 0;
  virtual std::string GetTableName() = 0;
  virtual std::string GetWhere() = 0;
  virtual void InitObject() = 0;
  virtual int Insert(bool useTransaction) = 0;
  virtual int LoadFromDataSet(TDataSet* dataSet) = 0;
  virtual int Reserved() = 0;
  virtual void SetDataSet(TDataSet* dataSet) = 0;
  virtual void SetOrderBy(const std::string& v) = 0;
  virtual void SetFields(const std::string& v) = 0;
  virtual void SetTableName(const std::string& v) = 0;
  virtual void SetWhere(const std::string& v) = 0;
  virtual int OpenSQL(const std::string& sql) = 0;
  virtual int Update(bool useTransaction) = 0;
};

class TDBObjectList;

class TBaseDBObject : public TInterfacedObject<IBaseDBObjectIntf> {
 public:
  static constexpr const char* kDefaultIdentitySQL = "SELECT @@IDENTITY AS IdentityID";

  TBaseDBObject();
  explicit TBaseDBObject(TBaseDBConnPool& pool);
  ~TBaseDBObject() override;
  TBaseDBObject(const TBaseDBObject&) = delete;
  TBaseDBObject& operator=(const TBaseDBObject&) = delete;

  long QueryInterface(const char* iid, void** out) override;

  void CloseDataSet() override;
  TDataSet* GetDataSet() override { return dataSet_; }
  void InitObject() override;
  void SetDataSet(TDataSet* dataSet) override { dataSet_ = dataSet; }
  virtual void Assign(const TBaseDBObject& source);
  int UpdateFields(const std::string& setClause, const std::string& whereClause) override;
  int Delete(bool) override { return -1; }
  int Find() override { return -1; }
  int Open() override;
  std::string GetLastError() override { return lastError_; }
  virtual std::string GetIdentitySQL() { return identitySQL_; }
  std::string GetOrderBy() override { return orderBy_; }
  std::string GetFields() override { return fields_; }
  std::string GetTableName() override { return tableName_; }
  std::string GetWhere() override { return where_; }
  int Insert(bool) override { return -1; }
  int LoadFromDataSet(TDataSet*) override { return -1; }
  virtual int LoadList(const std::string& where, TDBObjectList& list, int maxCount);
  virtual void SetIdentitySQL(const std::string& v) { identitySQL_ = v; }
  void SetOrderBy(const std::string& v) override { orderBy_ = v; }
  void SetFields(const std::string& v) override { fields_ = v; }
  void SetTableName(const std::string& v) override { tableName_ = v; }
  void SetWhere(const std::string& v) override { where_ = v; }
  int OpenSQL(const std::string& sql) override;
  int Update(bool) override { return -1; }
  int Reserved() override { return 0; }

  IDBOperator& Operator() const { return *operator_; }
  void SetLastError(const std::string& text) { lastError_ = text; }

 private:
  void ConnectToDB();

  TIntfPtr<IDBOperator> operator_;
  std::string identitySQL_;
  std::string orderBy_;
  std::string fields_;
  std::string tableName_;
  std::string where_;
  std::string lastError_;
  TDataSet* dataSet_ = nullptr;  // not owned: the operator's query
};

// Runs the batch queued on `op` (ExecSQLs). A batch that fails or is refused (a
// transaction already open) stays queued on the statement; here it is emptied
// before the error goes on, so it cannot run again with the object's next batch.
bool ExecQueuedSQLs(IDBOperator& op, bool useTransaction);
// Runs the batch queued on `op` in the transaction the caller holds (none: each
// statement on its own), together where the engine can send them at once, and
// empties it. A failing statement stops the batch there and its own error (the
// engine's cause) goes on unchanged.
void RunQueuedSQLs(IDBOperator& op);

}  // namespace korva
