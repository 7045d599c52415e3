// The connection pool. It hands each thread one connection of its own (bound by
// thread id), opens connections on demand up to MaxDBPoolSize and keeps them open
// for the life of the process. The library's own pool is a process-wide singleton
// reached through GetDBConnPool; a host may hand over a pool of its own, of which
// the library calls only CreateOperator.
//
// The connection list is module-wide. AcquireConnection is the only locked
// operation; settings are read and written without locking (initialise once,
// before objects are created).
#pragma once

#include <mutex>
#include <string>

#include "common/Singleton.h"
#include "db/DBInterfaces.h"

namespace pugi {
class xml_node;
}

namespace korva {

class TBaseDBConnPool : public IInterface {
 public:
  virtual TIntfPtr<IDBOperator> CreateOperator() = 0;
  virtual TIntfPtr<IDBConnection> NewConnection() = 0;
  virtual TIntfPtr<IDBConnection> AcquireConnection(int threadID) = 0;
  virtual int GetConnectionCount() = 0;
  virtual std::string GetDBName() = 0;
  virtual std::string GetDBUser() = 0;
  virtual int GetMaxDBPoolSize() = 0;
  virtual int GetMinDBPoolSize() = 0;
  virtual std::string GetPassword() = 0;
  virtual std::string GetSchema() = 0;
  // Reads the six settings from `element`, or from the configuration file when null.
  virtual void LoadConfig(const pugi::xml_node* element) = 0;
  virtual void InitPool() = 0;
  virtual void InitPoolWith(const std::string& dbName, const std::string& dbUser,
                            const std::string& password, const std::string& schema,
                            int minDBPoolSize, int maxDBPoolSize) = 0;
  virtual void ReleaseConnection(IDBConnection* connection) = 0;
  virtual void SetDBName(const std::string& v) = 0;
  virtual void SetDBUser(const std::string& v) = 0;
  virtual void SetMaxDBPoolSize(int v) = 0;
  virtual void SetMinDBPoolSize(int v) = 0;
  virtual void SetPassword(const std::string& v) = 0;
  virtual void SetSchema(const std::string& v) = 0;
  virtual void CloseAll() = 0;

 protected:
  virtual ~TBaseDBConnPool() = default;  // after the pool's operations
};

class TDBConnPool : public TBaseDBConnPool, public Singleton<TDBConnPool> {
 public:
  // Always raises "Access class TDBConnPool through GetDBConnPool only".
  TDBConnPool();
  ~TDBConnPool() override;
  TDBConnPool(const TDBConnPool&) = delete;
  TDBConnPool& operator=(const TDBConnPool&) = delete;

  // AccessInstance: request 0 reads, 1 creates when needed, 2 forgets; others raise.
  using Singleton<TDBConnPool>::AccessInstance;
  static TDBConnPool* GetDBConnPool() { return AccessInstance(1); }
  // Destroys the current instance, if any.
  static void ReleaseInstance();
  // Empties the module-wide connection list (closing each), as at unload.
  static void ClearConnections();
  // Builds the (empty) module-wide connection list. A static object whose
  // destructor calls ClearConnections must call this from its constructor: the list
  // is then destroyed after that object, not before it.
  static void PrepareConnectionList();

  long QueryInterface(const char* iid, void** out) override;
  unsigned long AddRef() override;
  unsigned long Release() override;

  TIntfPtr<IDBOperator> CreateOperator() override;
  TIntfPtr<IDBConnection> NewConnection() override;
  TIntfPtr<IDBConnection> AcquireConnection(int threadID) override;
  int GetConnectionCount() override;
  std::string GetDBName() override { return dbName_; }
  std::string GetDBUser() override { return dbUser_; }
  int GetMaxDBPoolSize() override { return maxDBPoolSize_; }
  int GetMinDBPoolSize() override { return minDBPoolSize_; }
  std::string GetPassword() override { return password_; }
  std::string GetSchema() override { return schema_; }
  void LoadConfig(const pugi::xml_node* element) override;
  void InitPool() override;
  void InitPoolWith(const std::string& dbName, const std::string& dbUser,
                    const std::string& password, const std::string& schema, int minDBPoolSize,
                    int maxDBPoolSize) override;
  void ReleaseConnection(IDBConnection* connection) override;
  void SetDBName(const std::string& v) override { dbName_ = v; }
  void SetDBUser(const std::string& v) override { dbUser_ = v; }
  void SetMaxDBPoolSize(int v) override { maxDBPoolSize_ = v; }
  void SetMinDBPoolSize(int v) override { minDBPoolSize_ = v; }
  void SetPassword(const std::string& v) override { password_ = v; }
  void SetSchema(const std::string& v) override { schema_ = v; }
  void CloseAll() override;

 private:
  friend class Singleton<TDBConnPool>;
  struct PrivateTag {};
  explicit TDBConnPool(PrivateTag);
  static TDBConnPool* CreateInstance() { return new TDBConnPool(PrivateTag{}); }
  void FillPool();

  std::string dbName_, dbUser_, password_, schema_;
  int maxDBPoolSize_ = 0;
  int minDBPoolSize_ = 0;
  std::mutex lock_;
  std::atomic<unsigned long> refs_{0};
};

// The plug-in context's source of the library's own pool: GetDBConnPool, then
// InitPool. A failure leaves the context without a pool, so the next request tries
// again.
TBaseDBConnPool* CreateOwnPool();

}  // namespace korva
