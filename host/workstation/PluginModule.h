// The plug-in as the workstation sees it: a shared library reached through its four
// exports only (plugin/KorvaPlugin.h). The library stays loaded for the rest of the
// process once loaded: the plug-in's context keeps the host interface it was given,
// and windows it made may outlive a failed reload.
#pragma once

#include <QLibrary>
#include <QString>
#include <QStringList>

#include "plugin/KorvaPlugin.h"

namespace korva::host {

class TPluginModule {
 public:
  TPluginModule() = default;
  TPluginModule(const TPluginModule&) = delete;
  TPluginModule& operator=(const TPluginModule&) = delete;

  // Loads the library at `path` and finds the four exports. False, with ErrorText()
  // saying why, when the file cannot be loaded or lacks an export.
  bool Load(const QString& path);
  bool IsLoaded() const { return createMDIChild_ != nullptr; }
  const QString& ErrorText() const { return error_; }
  const QString& FileName() const { return path_; }

  // The exports; only after a successful Load. Errors the library raises pass on.
  void InitDLL(void* application, IWinMain* winMain, TBaseDBConnPool* pool);
  // GetClassNames split at its "\r\n" separators.
  QStringList ClassNames();
  // The new window, or null when the library offers no class of that name.
  QWidget* CreateMDIChild(const QString& className, IWinMain* winMain);

 private:
  QLibrary library_;
  QString path_;
  QString error_;
  InitDLLFn initDLL_ = nullptr;
  GetClassNamesFn getClassNames_ = nullptr;
  CreateMDIChildFn createMDIChild_ = nullptr;
  GetMDIChildClassFn getMDIChildClass_ = nullptr;
};

}  // namespace korva::host
