// The operator through which all SQL of the library runs: bound to one connection
// (the one of the thread it was connected for) and owning one statement on it. It
// forwards every call and adds nothing of its own. Until Connect, every operation
// that needs the pair raises Exception.
#pragma once

#include "db/DBInterfaces.h"

namespace korva {

// The St() forwards need the statement and the Conn() forwards need the connection, but Connect
// sets both together, so each forward fails the same way before Connect.
class TDBOperator : public TInterfacedObject<IDBOperator> {
 public:
  TDBOperator() = default;
  ~TDBOperator() override;

  // The reserved calls pass their arguments to the statement unchanged and return its results as
  // they are.
  int ReservedCall1(int a, int b, bool c) override { return St().ReservedCall1(a, b, c); }
  int ReservedCall2() override { return St().ReservedCall2(); }
  void ReservedCall3(int a, const std::string& b, bool c) override { St().ReservedCall3(a, b, c); }
  void ClearSQLs() override { St().ClearSQLs(); }
  void CloseQuery() override { St().CloseQuery(); }
  int CommitTrans() override { return Conn().CommitTrans(); }
  int OpenConnection() override { return Conn().OpenConnection(); }
  // Returns whatever new statement the connection makes; the operator's own statement_ stays the
  // one all St() forwards use.
  TIntfPtr<IDBStatement> CreateStatement() override { return Conn().CreateStatement(); }
  int CloseConnection() override { return Conn().CloseConnection(); }
  void ExecSQL(const std::string& sql) override { St().ExecSQL(sql); }
  void GetIdentity(const std::string& sql, int& id) override { St().GetIdentity(sql, id); }
  bool ExecSQLs(bool useTransaction) override { return St().ExecSQLs(useTransaction); }
  TDataSet* OpenSQL(const std::string& sql) override { return St().OpenSQL(sql); }
  // Acquires the pooled connection for `threadID` and creates a statement on it before assigning
  // either, so a throw from the pool or CreateStatement leaves the earlier pair in place.
  void Connect(int threadID) override;
  TDataSet* GetDataSet() override { return St().GetDataSet(); }
  bool GetConnected() override { return Conn().GetConnected(); }
  std::string GetDBName() override { return Conn().GetDBName(); }
  std::string GetDBUser() override { return Conn().GetDBUser(); }
  bool GetInTransaction() override { return Conn().GetInTransaction(); }
  int GetThreadID() override { return Conn().GetThreadID(); }
  std::string GetPassword() override { return Conn().GetPassword(); }
  std::string GetSchema() override { return Conn().GetSchema(); }
  // Answers without touching the connection, so it works before Connect and never raises.
  std::string GetReservedText() override { return {}; }
  int RollbackTrans() override { return Conn().RollbackTrans(); }
  void AddBlobParam(std::istream& stream) override { St().AddBlobParam(stream); }
  void SetConnectionInfo(const std::string& dbName, const std::string& dbUser,
                         const std::string& password, const std::string& schema) override {
    Conn().SetConnectionInfo(dbName, dbUser, password, schema);
  }
  void SetStatementTag(int tag) override { St().SetStatementTag(tag); }
  void SetDBName(const std::string& v) override { Conn().SetDBName(v); }
  void SetDBUser(const std::string& v) override { Conn().SetDBUser(v); }
  // Only forwards the new id to the connection the operator already holds; it does not acquire
  // another one from the pool.
  void SetThreadID(int threadID) override { Conn().SetThreadID(threadID); }
  void SetPassword(const std::string& v) override { Conn().SetPassword(v); }
  void SetSchema(const std::string& v) override { Conn().SetSchema(v); }
  void AddSQL(const std::string& sql) override { St().AddSQL(sql); }
  void BeginTrans() override { Conn().BeginTrans(); }

  // Non-throwing raw access; null before Connect, and valid only while the operator holds its
  // reference.
  IDBConnection* Connection() const { return connection_.Get(); }
  IDBStatement* Statement() const { return statement_.Get(); }

 private:
  // Raises Exception "not connected" when the pointer is empty; otherwise returns the held object.
  IDBConnection& Conn();
  IDBStatement& St();

  // Set only by Connect; the destructor resets the connection before the statement.
  TIntfPtr<IDBConnection> connection_;
  TIntfPtr<IDBStatement> statement_;
};

}  // namespace korva
