// The built module in a host of its own: loaded with dlopen, driven through its four
// exports only, its re-check window opened in a QMdiArea and used for one whole
// registration (search with a saved condition, register, print).
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QDialog>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <filesystem>

#include "plugin/KorvaPlugin.h"
#include "support/ModalDriver.h"
#include "support/UiFixture.h"

namespace korva {
namespace {

// The module's message boxes are its own (QMessageBox): answer each with its
// default button and keep its text.
class BoxAnswerer {
 public:
  BoxAnswerer() {
    timer_.setInterval(5);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
        texts.push_back(box->text().toStdString());
        box->done(QMessageBox::Ok);
      }
    });
    timer_.start();
  }
  std::vector<std::string> texts;

 private:
  QTimer timer_;
};

class ModuleEndToEndTest : public test::UiTest {};

TEST_F(ModuleEndToEndTest, RegistersAndPrintsThroughTheFourExports) {
  void* handle = dlopen(KORVA_MODULE, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(handle, nullptr) << dlerror();
  auto initDLL = reinterpret_cast<InitDLLFn>(dlsym(handle, "InitDLL"));
  auto getClassNames = reinterpret_cast<GetClassNamesFn>(dlsym(handle, "GetClassNames"));
  auto createMDIChild = reinterpret_cast<CreateMDIChildFn>(dlsym(handle, "CreateMDIChild"));
  auto getMDIChildClass = reinterpret_cast<GetMDIChildClassFn>(dlsym(handle, "GetMDIChildClass"));
  ASSERT_TRUE(initDLL && getClassNames && createMDIChild && getMDIChildClass);

  EXPECT_STREQ(getClassNames(), "TfrmReCheck\r\n");
  ASSERT_NE(getMDIChildClass("TfrmReCheck"), nullptr);

  QMdiArea area;
  area.resize(1200, 800);
  area.show();
  host_->SetChildOwner(&area);
  // Forms go to "<template>_<BarID>.pdf" in the working folder: make it the test's own.
  const auto workingFolder = std::filesystem::current_path();
  std::filesystem::current_path(dir_.Path());
  int application = 0;
  initDLL(&application, host_.Get(), pool_);

  QWidget* window = createMDIChild("TfrmReCheck", host_.Get());
  ASSERT_NE(window, nullptr);
  QMdiSubWindow* sub = area.addSubWindow(window);
  sub->show();
  QApplication::processEvents();
  EXPECT_EQ(window->windowTitle(), "复检");

  BoxAnswerer answers;
  const std::string bar = Query(
      "select BarID from TJPersonRecs p where IsReCheck = 1 and FirstBarID = '' and HazardName like '%噪声%' "
      "and not exists (select 1 from TJPersonRecs r where r.FirstBarID = p.BarID) order by RegDate desc limit 1");
  ASSERT_FALSE(bar.empty());
  test::WhenModalNamed("korva::TfrmQueryPersonRec", [&](QWidget* search) {
    for (QAbstractButton* b : search->findChildren<QAbstractButton*>())
      if (b->text() == QStringLiteral("噪声作业")) QTest::mouseClick(b, Qt::LeftButton);
    auto* grid = search->findChild<QAbstractItemView*>("tsgrdPerson");
    ASSERT_NE(grid, nullptr);
    for (int row = 0; row < grid->model()->rowCount(); ++row)
      if (grid->model()->index(row, 0).data().toString().toStdString() == bar)
        grid->setCurrentIndex(grid->model()->index(row, 0));
    static_cast<QDialog*>(search)->accept();
  });
  QTest::mouseClick(window->findChild<QAbstractButton*>("btnQuery"), Qt::LeftButton);
  auto* pages = window->findChild<QTabWidget*>("PageControl1");
  ASSERT_NE(pages, nullptr);
  ASSERT_EQ(pages->count(), 1) << (answers.texts.empty() ? "" : answers.texts.back());

  test::WhenModalNamed("korva::TfrmReCheckItem", [](QWidget* d) { static_cast<QDialog*>(d)->accept(); });
  QTest::mouseClick(window->findChild<QAbstractButton*>("btnReCheck"), Qt::LeftButton);
  const std::string newBar = Query("select BarID from TJPersonRecs where FirstBarID = '" + bar + "'");
  ASSERT_FALSE(newBar.empty()) << (answers.texts.empty() ? "" : answers.texts.back());
  EXPECT_EQ(Query("select TestID from TJPersonRecs where BarID = '" + newBar + "'"), "1");
  EXPECT_GT(Count("TJCheckResults", "BarID = '" + newBar + "' and TestID = 1"), 0);
  EXPECT_EQ(Count("TJPhoto", "BarID = '" + newBar + "'"), 1);
  EXPECT_EQ(pages->count(), 2);

  QTest::mouseClick(window->findChild<QAbstractButton*>("btnPrint"), Qt::LeftButton);
  EXPECT_NE(host_->PrintService().LastPrintedFile().find(newBar), std::string::npos);
  EXPECT_TRUE(std::filesystem::exists(host_->PrintService().LastPrintedFile()));

  delete sub;
  QApplication::processEvents();
  std::filesystem::current_path(workingFolder);
  // The module stays loaded: its widgets' meta-objects live in it until the process ends.
}

}  // namespace
}  // namespace korva
