// The counted interfaces of the data-access layer: connection, statement, operator.
// Each begins with the three counting operations; the operations follow in a fixed
// order so that operators made by a host pool or a provider line up with ours.
//
// A data set returned by a statement is that statement's one query: it stays valid
// until the next operation of the same statement. Every failure raises.
#pragma once

#include <istream>
#include <string>

#include "common/Interface.h"
#include "db/DataSet.h"

namespace korva {

// A statement: SQL queued by AddSQL, one query whose data set it owns, and blob parameters. Slots
// keep the numbered order shown, so adding or moving an operation shifts every later one.
class IDBStatement : public IInterface {
 public:
  virtual int ReservedCall1(int a, int b, bool c) = 0;          // 1
  virtual int ReservedCall2() = 0;                              // 2
  virtual void ReservedCall3(int a, const std::string& b, bool c) = 0;  // 3
  virtual void ClearSQLs() = 0;                                 // 4
  virtual void CloseQuery() = 0;                                // 5
  virtual void ExecSQL(const std::string& sql) = 0;             // 6
  // id is an out parameter the call fills.
  virtual void GetIdentity(const std::string& sql, int& id) = 0;  // 7
  virtual bool ExecSQLs(bool useTransaction) = 0;               // 8
  // The statement owns the returned data set, valid only until this statement's next operation, so
  // read what is needed before calling another.
  virtual TDataSet* OpenSQL(const std::string& sql) = 0;        // 9
  // The same validity rule as OpenSQL applies to this pointer.
  virtual TDataSet* GetDataSet() = 0;                           // 10
  virtual std::string GetReservedText() = 0;                    // 11
  virtual void AddBlobParam(std::istream& stream) = 0;          // 12
  virtual void SetStatementTag(int tag) = 0;                    // 13
  virtual void AddSQL(const std::string& sql) = 0;              // 14
};

// A connection: its four settings, its thread binding and its transaction. The pool binds one with
// SetThreadID and finds it with GetThreadID, -1 marking it free.
class IDBConnection : public IInterface {
 public:
  virtual int CommitTrans() = 0;                                // 1
  virtual int OpenConnection() = 0;                             // 2
  // In TDBConnection the statements made here share its engine, so BeginTrans on the connection
  // covers them.
  virtual TIntfPtr<IDBStatement> CreateStatement() = 0;         // 3
  virtual int CloseConnection() = 0;                            // 4
  virtual bool GetConnected() = 0;                              // 5
  virtual std::string GetDBName() = 0;                          // 6
  virtual std::string GetDBUser() = 0;                          // 7
  virtual bool GetInTransaction() = 0;                          // 8
  // The value CurrentThreadID returns for the bound thread; -1 when unbound in TDBConnection.
  virtual int GetThreadID() = 0;                                // 9
  virtual std::string GetPassword() = 0;                        // 10
  virtual std::string GetSchema() = 0;                          // 11
  virtual int RollbackTrans() = 0;                              // 12
  // TDBConnection rebuilds its connection string here, and OpenConnection calls it again with the
  // stored values, so the single setters take effect at the next open.
  virtual void SetConnectionInfo(const std::string& dbName, const std::string& dbUser,
                                 const std::string& password, const std::string& schema) = 0;  // 13
  virtual void SetDBName(const std::string& v) = 0;             // 14
  virtual void SetDBUser(const std::string& v) = 0;             // 15
  virtual void SetThreadID(int threadID) = 0;                   // 16
  virtual void SetPassword(const std::string& v) = 0;           // 17
  virtual void SetSchema(const std::string& v) = 0;             // 18
  // BeginTrans is slot 19, apart from CommitTrans (1) and RollbackTrans (12); implementations made
  // elsewhere must keep this exact order.
  virtual void BeginTrans() = 0;                                // 19
};

// An operator has one table combining statement and connection operations: statement slots 1–5
// first, then the two kinds interleaved, plus Connect. Operators made by a host pool or provider
// must match this order slot for slot.
class IDBOperator : public IInterface {
 public:
  virtual int ReservedCall1(int a, int b, bool c) = 0;          // 1
  virtual int ReservedCall2() = 0;                              // 2
  virtual void ReservedCall3(int a, const std::string& b, bool c) = 0;  // 3
  virtual void ClearSQLs() = 0;                                 // 4
  virtual void CloseQuery() = 0;                                // 5
  virtual int CommitTrans() = 0;                                // 6
  virtual int OpenConnection() = 0;                             // 7
  virtual TIntfPtr<IDBStatement> CreateStatement() = 0;         // 8
  virtual int CloseConnection() = 0;                            // 9
  virtual void ExecSQL(const std::string& sql) = 0;             // 10
  virtual void GetIdentity(const std::string& sql, int& id) = 0;  // 11
  virtual bool ExecSQLs(bool useTransaction) = 0;               // 12
  virtual TDataSet* OpenSQL(const std::string& sql) = 0;        // 13
  // Connect is the only operation here with no counterpart in IDBStatement or IDBConnection.
  virtual void Connect(int threadID) = 0;                       // 14
  virtual TDataSet* GetDataSet() = 0;                           // 15
  virtual bool GetConnected() = 0;                              // 16
  virtual std::string GetDBName() = 0;                          // 17
  virtual std::string GetDBUser() = 0;                          // 18
  virtual bool GetInTransaction() = 0;                          // 19
  virtual int GetThreadID() = 0;                                // 20
  virtual std::string GetPassword() = 0;                        // 21
  virtual std::string GetSchema() = 0;                          // 22
  // GetReservedText is slot 11 in IDBStatement but 23 here; positions never carry over between the
  // three interfaces, so each call goes through the interface actually held.
  virtual std::string GetReservedText() = 0;                    // 23
  virtual int RollbackTrans() = 0;                              // 24
  virtual void AddBlobParam(std::istream& stream) = 0;          // 25
  virtual void SetConnectionInfo(const std::string& dbName, const std::string& dbUser,
                                 const std::string& password, const std::string& schema) = 0;  // 26
  virtual void SetStatementTag(int tag) = 0;                    // 27
  virtual void SetDBName(const std::string& v) = 0;             // 28
  virtual void SetDBUser(const std::string& v) = 0;             // 29
  virtual void SetThreadID(int threadID) = 0;                   // 30
  virtual void SetPassword(const std::string& v) = 0;           // 31
  virtual void SetSchema(const std::string& v) = 0;             // 32
  virtual void AddSQL(const std::string& sql) = 0;              // 33
  // The last slot, 34; a new operation can go only after it without moving an existing one.
  virtual void BeginTrans() = 0;                                // 34
};

// The id of the calling thread, as the pool binds connections by it.
int CurrentThreadID();

}  // namespace korva
