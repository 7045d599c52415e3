// The benchmarks share the process's pool singleton; each one points it at its own
// prepared database before it measures, whatever ran before it.
#pragma once

#include <string>

namespace korva::bench {

// Makes the pool (and the plug-in context's pool) serve the embedded database at
// `path`. When it served another one, the pool and the catalogue-wide singletons
// loaded from it are dropped first.
void UsePoolOn(const std::string& path);

}  // namespace korva::bench
