// The module's exported entry points and its load/unload hooks. Compiled into
// Korva_ReCheck.so only.
#include "db/DBConnPool.h"
#include "db/DBProvider.h"
#include "plugin/DLLExports.h"
#include "plugin/KorvaPlugin.h"

#define KORVA_EXPORT extern "C" __attribute__((visibility("default")))

namespace korva {
// The library's main entry code: registers the window classes it offers.
void RegisterModuleClasses();
}  // namespace korva

namespace {
struct ModuleLifetime {
  ModuleLifetime() {
    korva::TDBConnPool::PrepareConnectionList();  // must outlive this object
    korva::exports::Initialize();
    korva::TDBProvider::Load();
    korva::RegisterModuleClasses();
  }
  ~ModuleLifetime() {
    korva::exports::Finalize();
    korva::TDBConnPool::ClearConnections();
    korva::TDBProvider::Unload();
  }
} g_moduleLifetime;
}  // namespace

KORVA_EXPORT void InitDLL(void* application, korva::IWinMain* winMain,
                          korva::TBaseDBConnPool* pool) {
  korva::exports::InitDLL(application, winMain, pool);
}

KORVA_EXPORT const char* GetClassNames() { return korva::exports::GetClassNames(); }

KORVA_EXPORT QWidget* CreateMDIChild(const char* className, korva::IWinMain* winMain) {
  return korva::exports::CreateMDIChild(className, winMain);
}

KORVA_EXPORT korva::TMDIChildClass GetMDIChildClass(const char* className) {
  return korva::exports::GetMDIChildClass(className);
}
