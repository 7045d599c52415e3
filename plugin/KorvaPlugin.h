// The four functions the plug-in exports (C linkage), for a host that loads
// Korva_ReCheck.so with dlopen and looks them up with dlsym.
//
// InitDLL(application, winMain, pool): once after loading, before any window.
//   `application` is the host's application object (opaque), `pool` may be null.
// GetClassNames(): every offered class name followed by "\r\n"; the text belongs to
//   the library and stays valid until the next call.
// CreateMDIChild(name, winMain): a new window (a TMDIChild, to be put into a
//   QMdiSubWindow) owned by the host from then on, or null for an unknown name.
// GetMDIChildClass(name): the class reference (factory), or null.
#pragma once

#include "plugin/HostInterfaces.h"
#include "plugin/RegisterClasses.h"

extern "C" {
using InitDLLFn = void (*)(void* application, korva::IWinMain* winMain, korva::TBaseDBConnPool* pool);
using GetClassNamesFn = const char* (*)();
using CreateMDIChildFn = QWidget* (*)(const char* className, korva::IWinMain* winMain);
using GetMDIChildClassFn = korva::TMDIChildClass (*)(const char* className);
}
