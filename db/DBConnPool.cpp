/*
 * The library's connection pool, a singleton whose public constructor refuses, so it is only made
 * through CreateInstance and the PrivateTag constructor. Settings arrive through LoadConfig or
 * InitPoolWith, after which FillPool opens the minimum number of connections into a module-wide
 * list. AcquireConnection, under lock_, picks the caller thread's connection, else a free one
 * (thread id -1), else opens a new one below the maximum; ReleaseConnection frees it again.
 * ClearConnections closes and drops every listed connection at construction, destruction and
 * CloseAll.
 */
#include "db/DBConnPool.h"

#include <vector>

#include "common/Exceptions.h"
#include "common/Format.h"
#include "db/DBConnection.h"
#include "db/DBOperator.h"
#include "db/XMLCfg.h"

namespace korva {
namespace {

// A function-local static, built on first use; PrepareConnectionList relies on this to fix its
// destruction order.
std::vector<TIntfPtr<IDBConnection>>& Connections() {
  static std::vector<TIntfPtr<IDBConnection>> list;
  return list;
}

}  // namespace

TDBConnPool::TDBConnPool() {
  throw Exception(Format("Access class %s through GetDBConnPool only", "TDBConnPool"));
}

// Starts from an empty list, closing any connections left over in the module-wide list.
TDBConnPool::TDBConnPool(PrivateTag) { ClearConnections(); }

TDBConnPool::~TDBConnPool() {
  // Forgets the singleton first, so AccessInstance(0) stops returning this object while it is torn
  // down.
  ForgetIfCurrent(this);
  ClearConnections();
}

void TDBConnPool::PrepareConnectionList() { Connections(); }

// AccessInstance(0) may be null, and deleting null does nothing.
void TDBConnPool::ReleaseInstance() { delete AccessInstance(0); }

void TDBConnPool::ClearConnections() {
  auto& list = Connections();
  for (auto& c : list) {
    try {
      c->CloseConnection();
    } catch (...) {  // closing what is already broken must not stop the others
    }
  }
  list.clear();
}

long TDBConnPool::QueryInterface(const char*, void** out) {
  if (out) *out = nullptr;
  return -1;
}

unsigned long TDBConnPool::AddRef() { return ++refs_; }

unsigned long TDBConnPool::Release() {
  unsigned long left = --refs_;
  // Deleting at zero runs the destructor, which forgets the singleton and closes every listed
  // connection.
  if (left == 0) delete this;
  return left;
}

TIntfPtr<IDBOperator> TDBConnPool::CreateOperator() {
  return TIntfPtr<IDBOperator>(new TDBOperator);
}

TIntfPtr<IDBConnection> TDBConnPool::NewConnection() {
  TIntfPtr<IDBConnection> c(new TDBConnection);
  c->SetConnectionInfo(dbName_, dbUser_, password_, schema_);
  c->OpenConnection();
  // The list keeps its own reference, so the connection stays open after the caller drops theirs.
  Connections().push_back(c);
  return c;
}

TIntfPtr<IDBConnection> TDBConnPool::AcquireConnection(int threadID) {
  std::lock_guard<std::mutex> guard(lock_);
  auto& list = Connections();
  const size_t n = list.size();
  TIntfPtr<IDBConnection> chosen;
  // The first pass prefers the connection this thread already holds, so a thread keeps reusing one
  // connection.
  for (size_t i = 0; i < n && !chosen; ++i)
    if (list[i]->GetThreadID() == threadID) chosen = list[i];
  for (size_t i = 0; i < n && !chosen; ++i)
    if (list[i]->GetThreadID() == -1) chosen = list[i];
  // Grows only below the maximum: with a maximum of 5 and 5 listed, none bound to this thread and
  // none free, the next line raises.
  if (!chosen && GetMaxDBPoolSize() > static_cast<int>(n)) chosen = NewConnection();
  if (!chosen) throw EDBException("No Available DB Connection");
  // Binds the chosen connection; a free one found by the second pass is now taken by this thread.
  chosen->SetThreadID(threadID);
  return chosen;
}

int TDBConnPool::GetConnectionCount() { return static_cast<int>(Connections().size()); }

void TDBConnPool::LoadConfig(const pugi::xml_node* element) {
  std::unique_ptr<TXMLCfgxmlType> file;
  pugi::xml_document scratch;
  pugi::xml_node node;
  if (element) {
    // A copy, so that attributes created for missing values never touch the caller's.
    node = scratch.append_copy(*element);
  } else {
    // The whole file is loaded, but only its connection-pool element is read.
    file = TXMLCfgxmlType::Load(ConfigFilePath());
    node = file->GetDBConnectionPool().Node();
  }
  TXMLDBConnectionPoolType cfg(node);
  // Each value is stored as soon as it is read, so a later conversion error
  // leaves the earlier ones in place.
  SetDBName(cfg.GetDBName());
  SetDBUser(cfg.GetDBUser());
  SetPassword(cfg.GetPassword());
  SetSchema(cfg.GetSchema());
  SetMinDBPoolSize(cfg.GetMinDBPoolSize());
  SetMaxDBPoolSize(cfg.GetMaxDBPoolSize());
}

void TDBConnPool::InitPool() {
  LoadConfig(nullptr);
  FillPool();
}

void TDBConnPool::InitPoolWith(const std::string& dbName, const std::string& dbUser,
                               const std::string& password, const std::string& schema,
                               int minDBPoolSize, int maxDBPoolSize) {
  SetDBName(dbName);
  SetDBUser(dbUser);
  SetPassword(password);
  SetSchema(schema);
  SetMinDBPoolSize(minDBPoolSize);
  SetMaxDBPoolSize(maxDBPoolSize);
  FillPool();
}

void TDBConnPool::FillPool() {
  // Adds to the list without checking the maximum, so each InitPool call opens the minimum again;
  // a failed open raises and keeps those opened before it.
  for (int i = 0; i < minDBPoolSize_; ++i) NewConnection();
}

void TDBConnPool::ReleaseConnection(IDBConnection* connection) {
  // Only unbinds it: the connection stays open and listed for any thread to take.
  if (connection) connection->SetThreadID(-1);
}

void TDBConnPool::CloseAll() {
  if (refs_ != 0) ClearConnections();
}

TBaseDBConnPool* CreateOwnPool() {
  TDBConnPool* pool = TDBConnPool::GetDBConnPool();
  pool->InitPool();
  return pool;
}

}  // namespace korva
