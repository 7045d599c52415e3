// The optional provider library DB.so in the library's folder. Its entry
// `CreateDBOperator` (C linkage, no arguments) returns a new, unconnected operator
// with no reference taken yet; the caller takes the first one. Loaded when the
// library loads (a module already loaded by someone else is used and left loaded);
// at unload the library gives back the reference it took, so the provider goes
// only when the library loaded it.
#pragma once

#include <string>

#include "db/DBInterfaces.h"

namespace korva {

extern "C" {
using CreateDBOperatorFn = IDBOperator* (*)();
}

class TDBProvider {
 public:
  // Loads `path`, or DB.so beside the library when empty. No module: no provider.
  static void Load(const std::string& path = {});
  static void Unload();
  static bool Present();
  static bool LoadedByUs();
  // A new operator from the provider; raises EDBException when there is none.
  static TIntfPtr<IDBOperator> CreateDBOperator();
};

}  // namespace korva
