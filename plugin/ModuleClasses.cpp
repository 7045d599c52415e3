#include "plugin/DLLExports.h"
#include "ui/main/FrmReCheck.h"

namespace korva {

// The windows this library offers: the re-check window.
void RegisterModuleClasses() { exports::RegisterMDIChild("TfrmReCheck", ClassRef<TfrmReCheck>()); }

}  // namespace korva
