// A fixture for tests of the re-check window: the UiTest demo database and host, the
// window made and shown, and forms printed into the test's own folder (the print
// service writes "<template>_<BarID>.pdf" in the working folder).
#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QTabWidget>
#include <QTest>
#include <filesystem>

#include "support/UiFixture.h"
#include "ui/main/FrmReCheck.h"

namespace korva::test {

class ReCheckWindowTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    workingFolder_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_.Path());
    window_ = new TfrmReCheck(host_.Get());
    window_->show();
    QApplication::processEvents();
  }
  void TearDown() override {
    delete window_;
    std::filesystem::current_path(workingFolder_);
    UiTest::TearDown();
  }

  // The control `name` inside `root`; a test failure when there is none.
  template <class W = QWidget>
  static W* Find(QObject* root, const char* name) {
    W* w = root->findChild<W*>(QString::fromUtf8(name));
    EXPECT_NE(w, nullptr) << name;
    return w;
  }
  template <class W = QWidget>
  W* Child(const char* name) {
    return Find<W>(window_, name);
  }
  void Click(const char* button) { QTest::mouseClick(Child<QAbstractButton>(button), Qt::LeftButton); }
  QTabWidget* Tabs() { return Child<QTabWidget>("PageControl1"); }

  TfrmReCheck* window_ = nullptr;
  std::filesystem::path workingFolder_;
};

}  // namespace korva::test
