// One QApplication for the widget tests of a program (offscreen platform).
#pragma once

#include <QApplication>
#include <cstdlib>

namespace korva::test {

inline QApplication& App() {
  static int argc = 1;
  static char name[] = "korva-tests";
  static char* argv[] = {name, nullptr};
  static QApplication* app = [] {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    return new QApplication(argc, argv);
  }();
  return *app;
}

}  // namespace korva::test
