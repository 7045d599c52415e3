// The export layer's state and the operations behind the four exported functions.
//
// Module state: the class registry (created by Initialize at load, destroyed by
// Finalize at unload), the host interface of the latest InitDLL, and the saved
// application object. The application object is opaque to the library: InitDLL
// installs the host's in place of the library's own and unload puts the own back.
#pragma once

#include <string_view>

#include "plugin/HostInterfaces.h"
#include "plugin/RegisterClasses.h"

namespace korva::exports {

// Load: creates the empty registry and clears the saved application object.
void Initialize();
// Unload: reinstalls the saved application object, destroys the registry and
// releases the host interface.
void Finalize();

// The registry; raises Exception when the library is not loaded.
TRegisterClasses& Registry();
void RegisterMDIChild(std::string_view name, TMDIChildClass cls);

void InitDLL(void* application, IWinMain* winMain, TBaseDBConnPool* pool);
// Text valid until the next call or unload.
const char* GetClassNames();
// Null when no class matches; errors of the window's construction pass through.
QWidget* CreateMDIChild(const char* className, IWinMain* winMain);
TMDIChildClass GetMDIChildClass(const char* className);

// The application object currently installed in the library, and the library's own.
void* Application();
void* OwnApplication();
// The host interface kept by the latest InitDLL.
IWinMain* ModuleWinMain();

}  // namespace korva::exports
