// Loads Korva_ReCheck.so the way the workstation does and lists the window
// classes it offers.
#include <dlfcn.h>

#include <QApplication>
#include <QWidget>
#include <cstdio>
#include <string>

#include "plugin/KorvaPlugin.h"

namespace {

// A host whose service getters all return null and whose MDI child callbacks do nothing, so the
// module can be initialised with no workstation behind it; the probe only asks for class names.
class ProbeHost : public korva::TWinMainBase {
 public:
  QWidget* GetChildOwner() override { return nullptr; }
  korva::IUser* GetCurrentUser() override { return nullptr; }
  korva::ICustomQuery* GetCustomQuery() override { return nullptr; }
  korva::IPrintService* GetPrintService() override { return nullptr; }
  korva::ISysParams* GetSysParams() override { return nullptr; }
  korva::INumberingRule* GetNumberingRule(int) override { return nullptr; }
  void MDIChildCreate(QWidget*) override {}
  void MDIChildDestroy(QWidget*) override {}
  void MDIChildShow(QWidget*) override {}
  void MDIChildClose(QWidget*, korva::TCloseAction&) override {}
  void MDIChildActivate(QWidget*) override {}
  void MDIChildDeactivate(QWidget*) override {}
};

// Takes the folder of argv0 up to its last slash, or "." when there is none: "bin/probe" gives
// "bin/Korva_ReCheck.so", "probe" gives "./Korva_ReCheck.so".
std::string ModuleBeside(const char* argv0) {
  std::string self(argv0);
  auto slash = self.rfind('/');
  return (slash == std::string::npos ? std::string(".") : self.substr(0, slash)) +
         "/Korva_ReCheck.so";
}

}  // namespace

int main(int argc, char** argv) {
  // Keeps a platform already chosen, else "offscreen" so QApplication starts without a display; it
  // must be set before QApplication is built.
  qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen"
                                                                  : qgetenv("QT_QPA_PLATFORM"));
  QApplication app(argc, argv);
  const std::string path = argc > 1 ? argv[1] : ModuleBeside(argv[0]);
  // RTLD_NOW resolves every symbol at load, so a missing dependency fails here with dlerror's text
  // rather than at a later call.
  void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!module) {
    std::fprintf(stderr, "cannot load %s: %s\n", path.c_str(), dlerror());
    return 1;
  }
  auto initDLL = reinterpret_cast<InitDLLFn>(dlsym(module, "InitDLL"));
  auto getClassNames = reinterpret_cast<GetClassNamesFn>(dlsym(module, "GetClassNames"));
  if (!initDLL || !getClassNames) {
    std::fprintf(stderr, "%s does not export the plug-in entry points\n", path.c_str());
    return 1;
  }
  auto* host = new ProbeHost;
  // This reference is held across initDLL and given back by the Release at the end.
  host->AddRef();
  initDLL(&app, host, nullptr);
  std::string names = getClassNames();
  std::printf("loaded %s\n", path.c_str());
  std::printf("window classes offered:%s\n", names.empty() ? " none yet" : "");
  size_t start = 0;
  // Names are split on "\r\n": "A\r\nB" prints A, then B, whose find gives npos, so substr takes
  // the rest and start jumps to the end; a trailing "\r\n" ends the loop without an empty line.
  while (start < names.size()) {
    size_t end = names.find("\r\n", start);
    std::printf("  %s\n", names.substr(start, end - start).c_str());
    start = end == std::string::npos ? names.size() : end + 2;
  }
  host->Release();
  return 0;
}
