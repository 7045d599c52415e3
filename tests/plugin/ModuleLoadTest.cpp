// Loads the built module with dlopen and drives it through its four exports only.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <QWidget>

#include "plugin/KorvaPlugin.h"
#include "support/QtApp.h"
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

  EXPECT_STREQ(m.getClassNames(), "TfrmPlaceholder\r\n");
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

}  // namespace
}  // namespace korva
