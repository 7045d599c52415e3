/*
 * Holds the module's single state record in a function-local static, so it exists on first use
 * whatever order globals are built in. Initialize must run before Registry or RegisterMDIChild,
 * which throw without a registry; the lookup exports instead return null or an empty list. InitDLL
 * swaps in the host's application pointer and Finalize swaps the library's own back.
 */
#include "plugin/DLLExports.h"

#include <memory>
#include <string>

#include "common/Exceptions.h"
#include "plugin/SingleComm.h"

namespace korva::exports {
namespace {

char g_ownApplicationTag;  // the library's own application object stands for this

struct ModuleState {
  std::unique_ptr<TRegisterClasses> registry;
  TIntfPtr<IWinMain> winMain;
  void* application = &g_ownApplicationTag;
  void* savedApplication = nullptr;
  std::string classNames;
};

ModuleState& State() {
  static ModuleState state;
  return state;
}

}  // namespace

void Initialize() {
  State().registry = std::make_unique<TRegisterClasses>();
  State().savedApplication = nullptr;
}

void Finalize() {
  ModuleState& s = State();
  if (s.savedApplication) {
    s.application = s.savedApplication;
    s.savedApplication = nullptr;
  }
  s.registry.reset();
  s.winMain.Reset();
  s.classNames.clear();
}

TRegisterClasses& Registry() {
  if (!State().registry) throw Exception("The window class registry does not exist");
  return *State().registry;
}

void RegisterMDIChild(std::string_view name, TMDIChildClass cls) {
  Registry().RegisterMDIChild(name, cls);
}

void InitDLL(void* application, IWinMain* winMain, TBaseDBConnPool* pool) {
  ModuleState& s = State();
  s.winMain = winMain;
  TSingleComm& context = TSingleComm::Instance();
  context.SetWinMain(winMain);
  if (pool) context.SetPool(pool);
  // The first call saves the own object and installs the host's. Later calls keep that one unless
  // they pass null, which puts the saved own object back.
  if (!s.savedApplication) {
    s.savedApplication = s.application;
    s.application = application;
  } else if (!application) {
    s.application = s.savedApplication;
  }
}

const char* GetClassNames() {
  ModuleState& s = State();
  // The text is kept in the state so the returned pointer stays valid after the call returns.
  s.classNames = s.registry ? s.registry->GetNames() : std::string();
  return s.classNames.c_str();
}

QWidget* CreateMDIChild(const char* className, IWinMain* winMain) {
  TMDIChildClass cls = GetMDIChildClass(className);
  return cls ? cls->Create(winMain) : nullptr;
}

TMDIChildClass GetMDIChildClass(const char* className) {
  ModuleState& s = State();
  if (!s.registry) return nullptr;
  return s.registry->FindMDIChildClass(className ? className : "");
}

void* Application() { return State().application; }
void* OwnApplication() { return &g_ownApplicationTag; }
IWinMain* ModuleWinMain() { return State().winMain.Get(); }

}  // namespace korva::exports
