/*
 * Points the shared pool singleton at one embedded database, rebuilding it only when it already
 * serves a different file, and hands the pool to the plug-in context.
 */
#include "bench/BenchPool.h"

#include "catalogue/CheckResultManager.h"
#include "catalogue/ItemManager.h"
#include "catalogue/SampleType.h"
#include "db/DBConnPool.h"
#include "plugin/SingleComm.h"

namespace korva::bench {

void UsePoolOn(const std::string& path) {
  TDBConnPool* pool = TDBConnPool::GetDBConnPool();
  if (pool->GetMaxDBPoolSize() != 0 && pool->GetDBName() != path) {
    delete TCheckResultManager::AccessInstance(0);
    delete TSampleType::AccessInstance(0);
    delete TItemManager::AccessInstance(0);
    TDBConnPool::ReleaseInstance();
    pool = TDBConnPool::GetDBConnPool();
  }
  // A zero maximum size marks a pool not yet opened, whether fresh or just rebuilt.
  if (pool->GetMaxDBPoolSize() == 0) pool->InitPoolWith(path, "", "", "embedded", 0, 2);
  TSingleComm::Instance().SetPool(pool);
}

}  // namespace korva::bench
