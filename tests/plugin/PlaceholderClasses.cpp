// A window class for the load test until the library offers a real one.
#include "plugin/DLLExports.h"
#include "plugin/MDIChild.h"

namespace korva {
namespace {
class TfrmPlaceholder : public TMDIChild {
 public:
  static constexpr const char* kClassName = "TfrmPlaceholder";
  using TMDIChild::TMDIChild;
};
}  // namespace

void RegisterModuleClasses() {
  exports::RegisterMDIChild("TfrmPlaceholder", ClassRef<TfrmPlaceholder>());
}

}  // namespace korva
