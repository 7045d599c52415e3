// One database connection. It keeps its four settings and builds the connection
// string from the template; the engine (embedded or ODBC) is chosen from them when
// the connection opens. Statements created on it share its engine, and so its
// transaction.
#pragma once

#include <memory>
#include <string>

#include "db/DBInterfaces.h"
#include "db/SqlEngine.h"

namespace korva {

// What a connection and its statements share: the engine. It outlives the
// connection object while a statement still holds it.
struct TConnectionCore {
  std::unique_ptr<ISqlEngine> engine;
  ISqlEngine& Engine();  // raises EDatabaseError when the connection is not open
};

// Empty bodies: every operation does nothing and returns 0, false, empty text or
// no object.
class TBaseDBConnection : public TInterfacedObject<IDBConnection> {
 public:
  int CommitTrans() override { return 0; }
  int OpenConnection() override { return 0; }
  TIntfPtr<IDBStatement> CreateStatement() override { return {}; }
  int CloseConnection() override { return 0; }
  bool GetConnected() override { return false; }
  std::string GetDBName() override { return {}; }
  std::string GetDBUser() override { return {}; }
  bool GetInTransaction() override { return false; }
  int GetThreadID() override { return 0; }
  std::string GetPassword() override { return {}; }
  std::string GetSchema() override { return {}; }
  int RollbackTrans() override { return 0; }
  void SetConnectionInfo(const std::string&, const std::string&, const std::string&,
                         const std::string&) override {}
  void SetDBName(const std::string&) override {}
  void SetDBUser(const std::string&) override {}
  void SetThreadID(int) override {}
  void SetPassword(const std::string&) override {}
  void SetSchema(const std::string&) override {}
  void BeginTrans() override {}
};

class TDBConnection : public TBaseDBConnection {
 public:
  static constexpr const char* kConnectionStringTemplate =
      "Provider=SQLOLEDB.1;Password=%s;Persist Security Info=True;User ID=%s;"
      "Initial Catalog=%s;Data Source=%s";

  TDBConnection();
  ~TDBConnection() override;

  int CommitTrans() override;
  int OpenConnection() override;
  TIntfPtr<IDBStatement> CreateStatement() override;
  int CloseConnection() override;
  bool GetConnected() override;
  std::string GetDBName() override { return dbName_; }
  std::string GetDBUser() override { return dbUser_; }
  bool GetInTransaction() override;
  int GetThreadID() override { return threadID_; }
  std::string GetPassword() override { return password_; }
  std::string GetSchema() override { return schema_; }
  int RollbackTrans() override;
  void SetConnectionInfo(const std::string& dbName, const std::string& dbUser,
                         const std::string& password, const std::string& schema) override;
  void SetDBName(const std::string& v) override { dbName_ = v; }
  void SetDBUser(const std::string& v) override { dbUser_ = v; }
  void SetThreadID(int threadID) override { threadID_ = threadID; }
  void SetPassword(const std::string& v) override { password_ = v; }
  void SetSchema(const std::string& v) override { schema_ = v; }
  void BeginTrans() override;

  // The connection string as last set by SetConnectionInfo.
  const std::string& ConnectionString() const { return connectionString_; }
  // The engine of the open connection, for tools and tests; null when closed.
  ISqlEngine* Engine() const { return core_->engine.get(); }

 private:
  std::shared_ptr<TConnectionCore> core_;
  std::string dbName_, dbUser_, password_, schema_;
  std::string connectionString_;
  TConnectionSettings settings_;
  int threadID_ = -1;
};

}  // namespace korva
