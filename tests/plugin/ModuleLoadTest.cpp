// Loads the built module with dlopen and drives it through its four exports only.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <QWidget>
#include <filesystem>

#include "plugin/KorvaPlugin.h"
#include "support/QtApp.h"
#include "support/SqliteFile.h"
#include "support/TempDir.h"
#include "support/TestHost.h"

namespace korva {
namespace {

struct Module {
  void* handle = nullptr;
  InitDLLFn initDLL = nullptr;
  GetClassNamesFn getClassNames = nullptr;
  CreateMDIChildFn createMDIChild = nullptr;
  GetMDIChildClassFn getMDIChildClass = nullptr;

  explicit Module(const char* path) {
    handle = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (!handle) return;
    initDLL = reinterpret_cast<InitDLLFn>(dlsym(handle, "InitDLL"));
    getClassNames = reinterpret_cast<GetClassNamesFn>(dlsym(handle, "GetClassNames"));
    createMDIChild = reinterpret_cast<CreateMDIChildFn>(dlsym(handle, "CreateMDIChild"));
    getMDIChildClass = reinterpret_cast<GetMDIChildClassFn>(dlsym(handle, "GetMDIChildClass"));
  }
  ~Module() {
    if (handle) dlclose(handle);
  }
};

TEST(ModuleLoad, DrivesTheFourExports) {
  test::App();
  Module m(KORVA_PROBE_MODULE);
  ASSERT_NE(m.handle, nullptr) << dlerror();
  ASSERT_TRUE(m.initDLL && m.getClassNames && m.createMDIChild && m.getMDIChildClass);

  EXPECT_STREQ(m.getClassNames(), "TfrmPlaceholder\r\nTfrmPoolProbe\r\n");
  auto* host = new test::TestHost;
  host->AddRef();
  int hostApplication = 0;
  m.initDLL(&hostApplication, host, nullptr);

  EXPECT_EQ(m.createMDIChild("TfrmNothing", host), nullptr);
  EXPECT_EQ(m.getMDIChildClass(""), nullptr);
  TMDIChildClass cls = m.getMDIChildClass(" tfrmplaceholder ");
  ASSERT_NE(cls, nullptr);
  EXPECT_STREQ(cls->ClassName, "TfrmPlaceholder");

  QWidget* w = m.createMDIChild("TFRMPLACEHOLDER", host);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->windowTitle(), "MDIChild");
  w->show();
  delete w;
  EXPECT_EQ(host->events, (std::vector<std::string>{"create", "show", "destroy"}));
  host->Release();  // the library's context keeps its own reference for the process
}

// The unload hook closes the connections of the module's own pool; the list holding
// them must still exist then. A copy of the module gets a configuration beside it.
TEST(ModuleLoad, UnloadsWithAnOpenConnection) {
  test::App();
  test::TempDir dir;
  const std::string db = dir.File("unload.db");
  test::MakeSqliteFile(db, "create table T(x int); insert into T values(1), (2);");
  dir.Write("cfg/cfg.config",
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<cfgxml><DBConnectionPool DBName=\"" + db +
                "\" Schema=\"embedded\" MinDBPoolSize=\"1\" MaxDBPoolSize=\"2\"/></cfgxml>");
  const std::string module = dir.File("Korva_ReCheck.so");
  std::filesystem::copy_file(KORVA_PROBE_MODULE, module);

  auto* host = new test::TestHost;
  host->AddRef();
  {
    Module m(module.c_str());
    ASSERT_NE(m.handle, nullptr) << dlerror();
    int hostApplication = 0;
    m.initDLL(&hostApplication, host, nullptr);  // no host pool: the module opens its own
    EXPECT_STREQ(m.getClassNames(), "TfrmPlaceholder\r\nTfrmPoolProbe\r\n");
    QWidget* w = nullptr;
    try {  // an error of the module must be read before the module goes
      w = m.createMDIChild("TfrmPoolProbe", host);
    } catch (const std::exception& e) {
      ADD_FAILURE() << e.what();
    }
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), "rows 2");
    delete w;
  }  // dlclose runs the unload hook
  EXPECT_EQ(test::QueryText(db, "select count(*) from T"), "2");
  host->Release();
}

}  // namespace
}  // namespace korva
