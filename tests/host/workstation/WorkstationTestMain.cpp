// The workstation's tests run under the workstation's own application object, so an
// error that leaves an event handler meets the same default display as in the program.
// Settings and the log go to a folder of the run's own.
#include <gtest/gtest.h>

#include <cstdlib>

#include "host/workstation/WorkstationApplication.h"
#include "support/TempDir.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  korva::test::TempDir state;
  setenv("XDG_STATE_HOME", state.Path().c_str(), 1);
  setenv("XDG_CONFIG_HOME", state.File("config").c_str(), 1);
  int qtArgc = 1;
  korva::host::TWorkstationApplication app(qtArgc, argv);
  return RUN_ALL_TESTS();
}
