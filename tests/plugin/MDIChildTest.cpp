#include "plugin/MDIChild.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QMdiArea>
#include <algorithm>
#include <QMdiSubWindow>
#include <QPointer>

#include "plugin/PermissionAction.h"
#include "support/QtApp.h"
#include "support/TestHost.h"

namespace korva {
namespace {

using test::TestHost;

// A descendant with objects of its own, freeing them in its destroy handler and
// calling the base handler last, as the re-check window does.
class TfrmOwnDestroy : public TMDIChild {
 public:
  explicit TfrmOwnDestroy(IWinMain* w, std::vector<std::string>* log) : TMDIChild(w), log_(log) {}
  ~TfrmOwnDestroy() override { FormDestroy(); }

 protected:
  void FormDestroy() override {
    log_->push_back("own objects freed");
    TMDIChild::FormDestroy();
  }

 private:
  std::vector<std::string>* log_;
};

class MDIChildTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::App();
    host_ = new TestHost;
    host_->AddRef();
  }
  void TearDown() override { host_->Release(); }
  TestHost* host_ = nullptr;
};

TEST_F(MDIChildTest, BaseFormSettingsAndOwner) {
  QWidget owner;
  host_->owner = &owner;
  auto* w = new TMDIChild(host_);
  EXPECT_EQ(w->parent(), &owner);
  EXPECT_EQ(w->windowTitle(), "MDIChild");
  EXPECT_EQ(w->size(), QSize(411, 310));
  EXPECT_EQ(w->font().family(), "宋体");
  EXPECT_EQ(w->font().pixelSize(), 12);
  EXPECT_EQ(w->WinMain(), host_);
  EXPECT_EQ(host_->events, (std::vector<std::string>{"create"}));
  EXPECT_EQ(w->ReservedFunc(), 0);
  delete w;
  EXPECT_EQ(host_->Count("destroy"), 1);
}

TEST_F(MDIChildTest, NotificationsInAnMdiArea) {
  QMdiArea area;
  area.resize(800, 600);
  area.show();
  host_->closeAction = TCloseAction::caFree;
  auto* a = new TMDIChild(host_);
  auto* b = new TMDIChild(host_);
  QMdiSubWindow* subA = area.addSubWindow(a);
  QMdiSubWindow* subB = area.addSubWindow(b);
  subA->show();
  subB->show();
  EXPECT_EQ(host_->Count("create"), 2);
  EXPECT_EQ(host_->Count("show"), 2);
  area.setActiveSubWindow(subA);
  area.setActiveSubWindow(subB);
  area.setActiveSubWindow(subA);
  EXPECT_GE(host_->Count("activate"), 3);
  EXPECT_GE(host_->Count("deactivate"), 2);
  // activations and deactivations alternate per window, never twice in a row
  QPointer<TMDIChild> guard(a);
  subA->close();
  EXPECT_EQ(host_->Count("close"), 1);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(guard.isNull());
  EXPECT_EQ(host_->Count("destroy"), 1);
  delete subB;
  EXPECT_EQ(host_->Count("destroy"), 2);
}

// However the area shows its sub-windows, the host hears: created, shown (once),
// activated, closing, destroyed. An area activates a sub-window on its way to the
// screen, a tabbed one shows its contents twice while maximising it, and a freed
// window's going deactivates it: none of that reaches the host out of order.
TEST_F(MDIChildTest, ShownThenActivatedOnceInEitherViewMode) {
  for (QMdiArea::ViewMode mode : {QMdiArea::TabbedView, QMdiArea::SubWindowView}) {
    QMdiArea area;
    area.setViewMode(mode);
    area.resize(800, 600);
    area.show();
    host_->events.clear();
    auto* w = new TMDIChild(host_);
    QMdiSubWindow* sub = area.addSubWindow(w);
    sub->show();
    area.setActiveSubWindow(sub);
    QCoreApplication::processEvents();
    EXPECT_EQ(host_->events, (std::vector<std::string>{"create", "show", "activate"})) << mode;
    // A second window and back: the first is deactivated and activated again (a
    // tabbed area may hide and show it again on the way).
    host_->events.clear();
    auto* other = new TMDIChild(host_);
    QMdiSubWindow* otherSub = area.addSubWindow(other);
    otherSub->show();
    area.setActiveSubWindow(otherSub);
    area.setActiveSubWindow(sub);
    QCoreApplication::processEvents();
    delete otherSub;
    host_->events.erase(std::remove_if(host_->events.begin(), host_->events.end(),
                                       [](const std::string& e) { return e == "create" || e == "destroy"; }),
                        host_->events.end());
    // What remains: the other window's activate and deactivate, and this one's
    // deactivate and activate.
    EXPECT_EQ(std::count(host_->events.begin(), host_->events.end(), "activate"), 2) << mode;
    EXPECT_EQ(std::count(host_->events.begin(), host_->events.end(), "deactivate"), 2) << mode;
    host_->events = {"create", "show", "activate"};
    // Freed on closing: its going deactivates it, but the host hears only the end.
    sub->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(host_->events, (std::vector<std::string>{"create", "show", "activate", "close",
                                                       "destroy"}))
        << mode;
  }
}

TEST_F(MDIChildTest, CloseActionDecidedByHost) {
  for (TCloseAction action : {TCloseAction::caNone, TCloseAction::caHide}) {
    host_->closeAction = action;
    auto* w = new TMDIChild(host_);
    w->show();
    EXPECT_EQ(w->close(), action == TCloseAction::caHide);
    EXPECT_EQ(w->isVisible(), action == TCloseAction::caNone);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    delete w;
  }
  EXPECT_EQ(host_->Count("close"), 2);
  EXPECT_EQ(host_->Count("destroy"), 2);
}

// In an MDI area the sub-window deletes itself when its close is accepted, so the
// host's hide must hide it rather than let it go.
TEST_F(MDIChildTest, CloseActionDecidedByHostInAnMdiArea) {
  struct Case {
    TCloseAction action;
    bool frameVisible, alive;
  } cases[] = {
      {TCloseAction::caNone, true, true},
      {TCloseAction::caHide, false, true},
      {TCloseAction::caFree, false, false},
  };
  QMdiArea area;
  area.resize(800, 600);
  area.show();
  for (const auto& c : cases) {
    host_->events.clear();
    host_->closeAction = c.action;
    auto* w = new TMDIChild(host_);
    QPointer<QMdiSubWindow> sub(area.addSubWindow(w));
    QPointer<TMDIChild> guard(w);
    sub->show();
    sub->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(!guard.isNull(), c.alive) << static_cast<int>(c.action);
    EXPECT_EQ(!sub.isNull(), c.alive) << static_cast<int>(c.action);
    if (sub) {
      EXPECT_EQ(sub->isVisible(), c.frameVisible) << static_cast<int>(c.action);
    }
    delete sub;
    for (const char* event : {"create", "show", "close", "destroy"})
      EXPECT_EQ(host_->Count(event), 1) << event << " " << static_cast<int>(c.action);
  }
}

TEST_F(MDIChildTest, VisibleOnCreationAtTheCentreOfTheMainWindow) {
  QWidget mainWindow;
  mainWindow.setGeometry(100, 80, 1000, 700);
  mainWindow.show();
  host_->owner = &mainWindow;
  auto* w = new TMDIChild(host_);
  EXPECT_FALSE(w->isVisible());  // not before the host has had its turn
  QCoreApplication::sendPostedEvents();
  EXPECT_TRUE(w->isVisible());
  EXPECT_EQ(w->frameGeometry().center(), mainWindow.frameGeometry().center());
  EXPECT_EQ(host_->Count("show"), 1);
  delete w;
}

TEST_F(MDIChildTest, VisibleOnCreationCentredInItsMdiArea) {
  QMdiArea area;
  area.resize(900, 700);
  area.show();
  auto* w = new TMDIChild(host_);
  QMdiSubWindow* sub = area.addSubWindow(w);
  QCoreApplication::sendPostedEvents();
  EXPECT_TRUE(sub->isVisible());
  EXPECT_EQ(sub->geometry().center(), area.viewport()->rect().center());
  EXPECT_EQ(host_->Count("show"), 1);
  delete sub;
}

TEST_F(MDIChildTest, HiddenByTheHostBeforeItsTurnStaysHidden) {
  QMdiArea area;
  area.show();
  auto* inArea = new TMDIChild(host_);
  QMdiSubWindow* sub = area.addSubWindow(inArea);
  sub->hide();
  auto* alone = new TMDIChild(host_);
  alone->hide();
  QCoreApplication::sendPostedEvents();
  EXPECT_FALSE(sub->isVisible());
  EXPECT_FALSE(alone->isVisible());
  EXPECT_EQ(host_->Count("show"), 0);
  delete sub;
  delete alone;
}

TEST_F(MDIChildTest, WithoutHostCloseFreesAndNothingIsCalled) {
  auto* w = new TMDIChild(nullptr);
  QPointer<TMDIChild> guard(w);
  w->show();
  w->close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(guard.isNull());
}

// The host hears "shown" when the window becomes visible, not on each restore,
// maximise, minimise or switch between the MDI windows; hidden and shown again, it
// hears it again.
TEST_F(MDIChildTest, ShownOncePerShowingInAnMdiArea) {
  QMdiArea area;
  area.resize(800, 600);
  area.show();
  auto* a = new TMDIChild(host_);
  auto* b = new TMDIChild(host_);
  QMdiSubWindow* subA = area.addSubWindow(a);
  QMdiSubWindow* subB = area.addSubWindow(b);
  subA->show();
  subB->show();
  QCoreApplication::processEvents();
  ASSERT_EQ(host_->Count("show"), 2);
  subA->showMaximized();
  QCoreApplication::processEvents();
  subA->showNormal();
  subA->showMinimized();
  QCoreApplication::processEvents();
  subA->showNormal();
  area.setActiveSubWindow(subB);
  area.setActiveSubWindow(subA);
  subB->showMaximized();
  area.setActiveSubWindow(subA);
  QCoreApplication::processEvents();
  EXPECT_EQ(host_->Count("show"), 2);
  subA->hide();
  QCoreApplication::processEvents();
  subA->show();
  QCoreApplication::processEvents();
  EXPECT_EQ(host_->Count("show"), 3);
}

TEST_F(MDIChildTest, ShownOncePerShowingAsAWindowOfItsOwn) {
  auto* w = new TMDIChild(host_);
  w->show();
  QCoreApplication::processEvents();
  w->showMaximized();
  w->showNormal();
  QCoreApplication::processEvents();
  EXPECT_EQ(host_->Count("show"), 1);
  w->hide();
  w->show();
  EXPECT_EQ(host_->Count("show"), 2);
  delete w;
}

TEST_F(MDIChildTest, DescendantDestroyReachesHostOnceAfterOwnObjects) {
  std::vector<std::string> log;
  host_->events.clear();
  delete new TfrmOwnDestroy(host_, &log);
  EXPECT_EQ(log, (std::vector<std::string>{"own objects freed"}));
  EXPECT_EQ(host_->Count("destroy"), 1);
}

TEST_F(MDIChildTest, ShownAgainNotifiesAndReappliesRights) {
  auto* w = new TMDIChild(host_);
  auto* act = new TPermissionAction(w);
  act->SetFunctionCode("F9");
  act->SetInvisibleIfNoRight(true);
  w->show();
  EXPECT_FALSE(act->isVisible());
  w->hide();
  host_->user.codes = {"f9"};  // granted in the meantime
  w->show();
  EXPECT_EQ(host_->Count("show"), 2);
  EXPECT_TRUE(act->isVisible());
  EXPECT_TRUE(act->isEnabled());
  delete w;
}

TEST_F(MDIChildTest, PermissionWalk) {
  struct Case {
    std::optional<std::string> account;
    std::vector<std::string> codes;
    const char* functionCode;
    bool invisibleIfNoRight;
    bool visible, enabled;
  } cases[] = {
      {std::nullopt, {}, "", true, true, true},
      {"zorby", {}, "F1", true, true, true},
      {std::nullopt, {"F1"}, "f1", true, true, true},
      {std::nullopt, {"F2"}, "F1", false, true, false},
      {std::nullopt, {"F2"}, "F1", true, false, false},
  };
  for (const auto& c : cases) {
    host_->user.account = c.account;
    host_->user.codes = c.codes;
    TMDIChild w(host_);
    auto* panel = new QWidget(&w);
    auto* inner = new QWidget(panel);  // an action inside nested panels
    auto* direct = new TPermissionAction(&w);
    auto* nested = new TPermissionAction(inner);
    for (TPermissionAction* a : {direct, nested}) {
      a->SetFunctionCode(QString::fromStdString(c.functionCode));
      a->SetInvisibleIfNoRight(c.invisibleIfNoRight);
      // the walk must set both states itself; only an action without the right and
      // without InvisibleIfNoRight keeps the visibility it had
      const bool keepsVisibility = !c.enabled && !c.invisibleIfNoRight;
      a->setVisible(keepsVisibility ? c.visible : !c.visible);
      a->setEnabled(!c.enabled);
    }
    w.ApplyPermissions();
    for (TPermissionAction* a : {direct, nested}) {
      EXPECT_EQ(a->isVisible(), c.visible) << c.functionCode;
      EXPECT_EQ(a->isEnabled(), c.enabled) << c.functionCode;
    }
  }
}

}  // namespace
}  // namespace korva
