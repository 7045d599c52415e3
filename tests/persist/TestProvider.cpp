// A provider library for tests: CreateDBOperator hands out real operators on the
// embedded database named by the environment variable KORVA_PROVIDER_DB.
#include <cstdlib>

#include "db/DBConnPool.h"
#include "db/DBOperator.h"

extern "C" __attribute__((visibility("default"))) korva::IDBOperator* CreateDBOperator() {
  static bool initialised = [] {
    const char* path = std::getenv("KORVA_PROVIDER_DB");
    korva::TDBConnPool::GetDBConnPool()->InitPoolWith(path ? path : "", "", "", "embedded", 0, 4);
    return true;
  }();
  (void)initialised;
  return new korva::TDBOperator;
}

// The provider's own pool (this library's copy of the singleton) goes when the
// library is unloaded, with the connections it keeps; nothing else would free them.
__attribute__((destructor)) static void ReleaseProviderPool() {
  korva::TDBConnPool::ReleaseInstance();
}
