#include "plugin/DLLExports.h"

namespace korva {

// The windows this library offers. The re-check window registers here once it
// exists; until then the registry starts empty.
void RegisterModuleClasses() {}

}  // namespace korva
