/*
 * Load records the path, checks that the file exists, loads the library and resolves the four
 * exports. The function pointers are stored only when all four resolve, so IsLoaded() reflects the
 * last successful Load. The forwarding methods call those pointers directly and rely on a
 * successful Load first.
 */
#include "host/workstation/PluginModule.h"

#include <QFileInfo>

namespace korva::host {

bool TPluginModule::Load(const QString& path) {
  path_ = path;
  // Clearing this first means ErrorText() describes only this call.
  error_.clear();
  if (!QFileInfo(path).isFile()) {
    error_ = QStringLiteral("找不到插件文件 %1").arg(path);
    return false;
  }
  library_.setFileName(path);
  // The library's classes stay its own: RTLD_LOCAL, as a host loads a plug-in.
  library_.setLoadHints(QLibrary::ResolveAllSymbolsHint);
  if (!library_.load()) {
    error_ = QStringLiteral("无法加载插件 %1:\n%2").arg(path, library_.errorString());
    return false;
  }
  auto initDLL = reinterpret_cast<InitDLLFn>(library_.resolve("InitDLL"));
  auto getClassNames = reinterpret_cast<GetClassNamesFn>(library_.resolve("GetClassNames"));
  auto createMDIChild = reinterpret_cast<CreateMDIChildFn>(library_.resolve("CreateMDIChild"));
  auto getMDIChildClass =
      reinterpret_cast<GetMDIChildClassFn>(library_.resolve("GetMDIChildClass"));
  if (!initDLL || !getClassNames || !createMDIChild || !getMDIChildClass) {
    error_ = QStringLiteral("%1 不是本系统的插件（缺少导出函数 InitDLL、GetClassNames、"
                            "CreateMDIChild 或 GetMDIChildClass）")
                 .arg(path);
    return false;  // left loaded: unloading a foreign library may run its unload code twice
  }
  // These are reached only when every resolve succeeded, so no partial set is stored.
  initDLL_ = initDLL;
  getClassNames_ = getClassNames;
  createMDIChild_ = createMDIChild;
  getMDIChildClass_ = getMDIChildClass;
  return true;
}

void TPluginModule::InitDLL(void* application, IWinMain* winMain, TBaseDBConnPool* pool) {
  initDLL_(application, winMain, pool);
}

QStringList TPluginModule::ClassNames() {
  // A null result from the library is treated as empty text and gives an empty list.
  const char* text = getClassNames_();
  // Empty parts are dropped, e.g. "A\r\nB\r\n" gives ["A", "B"].
  return QString::fromUtf8(text ? text : "").split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
}

QWidget* TPluginModule::CreateMDIChild(const QString& className, IWinMain* winMain) {
  // The UTF-8 bytes live in `name` until the call returns, so the pointer handed over is valid
  // only during the call.
  const QByteArray name = className.toUtf8();
  return createMDIChild_(name.constData(), winMain);
}

}  // namespace korva::host
