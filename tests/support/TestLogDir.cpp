// Linked into every test program: its log (common/Log.h) and that of the programs it
// starts go to the build tree's test-logs folder, unless KORVA_LOG_DIR says otherwise.
#include <cstdlib>

namespace {

[[maybe_unused]] const bool kLogDirSet = [] { return setenv("KORVA_LOG_DIR", KORVA_TEST_LOG_DIR, 0) == 0; }();

}  // namespace
