#include "db/DBProvider.h"

#include <dlfcn.h>

#include "common/Exceptions.h"
#include "db/ModulePath.h"

namespace korva {
namespace {

struct ProviderState {
  std::string path;
  void* handle = nullptr;
  bool loadedByUs = false;
  void* initDLL = nullptr;
  void* dbConnectionPool = nullptr;
  CreateDBOperatorFn createDBOperator = nullptr;
};

ProviderState& State() {
  static ProviderState state;
  return state;
}

}  // namespace

void TDBProvider::Load(const std::string& path) {
  Unload();
  ProviderState& s = State();
  s.path = path.empty() ? LibraryFolder() + "DB.so" : path;
  s.handle = dlopen(s.path.c_str(), RTLD_NOW | RTLD_NOLOAD);
  s.loadedByUs = false;
  if (!s.handle) {
    s.handle = dlopen(s.path.c_str(), RTLD_NOW | RTLD_LOCAL);
    s.loadedByUs = s.handle != nullptr;
  }
  if (!s.handle) return;
  s.initDLL = dlsym(s.handle, "InitDLL");
  s.dbConnectionPool = dlsym(s.handle, "DBConnectionPool");
  s.createDBOperator = reinterpret_cast<CreateDBOperatorFn>(dlsym(s.handle, "CreateDBOperator"));
}

void TDBProvider::Unload() {
  ProviderState& s = State();
  // The handle is ours either way: a library that someone else loaded got one more
  // reference from RTLD_NOLOAD, and their own reference keeps it loaded.
  if (s.handle) dlclose(s.handle);  // errors while unloading are ignored
  s = ProviderState{};
}

bool TDBProvider::Present() { return State().createDBOperator != nullptr; }
bool TDBProvider::LoadedByUs() { return State().loadedByUs; }

TIntfPtr<IDBOperator> TDBProvider::CreateDBOperator() {
  if (!State().createDBOperator)
    throw EDBException("没有数据库操作提供者 DB.so，无法创建数据库操作对象");
  IDBOperator* op = State().createDBOperator();
  if (!op) throw EDBException("DB.so 未能创建数据库操作对象");
  return TIntfPtr<IDBOperator>(op);
}

}  // namespace korva
