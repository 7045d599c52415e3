/*
 * Drives a TWorkstationWindow in-process against the fixture's pool and checks what a user would
 * see. Loading a plug-in fills the classes menu, and triggering an entry opens an MDI child. The
 * host's recorded window events, the window menu's list and the status bar are then compared as
 * children open, change focus and close. Message boxes land in the fixture's `boxes_`, so failures
 * are asserted as texts rather than dialogs. SetUp builds and shows a fresh window for each test.
 * TearDown destroys it before the base fixture's own teardown runs.
 */
#include <QAction>
#include <QLabel>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QSettings>
#include <QTest>

#include "host/workstation/WorkstationWindow.h"
#include "host/workstation/WorkstationFixture.h"

namespace korva::host::test {
namespace {

// Maps each event kind to the short name the tests compare against; "?" is reached only for a
// value outside the enumeration.
const char* Name(TWindowEventKind kind) {
  switch (kind) {
    case TWindowEventKind::Create:
      return "create";
    case TWindowEventKind::Destroy:
      return "destroy";
    case TWindowEventKind::Show:
      return "show";
    case TWindowEventKind::Close:
      return "close";
    case TWindowEventKind::Activate:
      return "activate";
    case TWindowEventKind::Deactivate:
      return "deactivate";
  }
  return "?";
}

class WorkstationWindowTest : public WorkstationTest {
 protected:
  void SetUp() override {
    WorkstationTest::SetUp();
    window_ = std::make_unique<TWorkstationWindow>(*pool_, "admin");
    window_->show();
    // Waiting until the window is exposed lets its show and activation processing finish before
    // any test starts counting events.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
  }
  void TearDown() override {
    window_.reset();
    WorkstationTest::TearDown();
  }

  // The notifications `window` caused, in order.
  std::vector<std::string> EventsOf(QWidget* window) const {
    // The host keeps one log for all windows, so this filters it by widget pointer and keeps the
    // log's order.
    std::vector<std::string> names;
    for (const TWindowEvent& e : window_->Host().WindowEvents())
      if (e.window == window) names.push_back(Name(e.kind));
    return names;
  }
  // The latest activate or deactivate of `window`.
  std::string LastActivation(QWidget* window) const {
    // Stays empty when the window never received an activate or deactivate.
    std::string last;
    for (const std::string& e : EventsOf(window))
      if (e == "activate" || e == "deactivate") last = e;
    return last;
  }
  QMenu* Menu(const char* name) const { return window_->findChild<QMenu*>(name); }
  // Entries in the classes menu carry the plug-in's class name as their object name; this returns
  // null when the loaded plug-in offers no such class.
  QAction* ClassAction(const char* className) const {
    for (QAction* a : Menu("menuClasses")->actions())
      if (a->objectName() == className) return a;
    return nullptr;
  }
  // The window menu's list of open windows: text, and whether it is ticked.
  std::vector<std::pair<std::string, bool>> WindowList() const {
    QMenu* menu = Menu("menuWindow");
    // Emitting aboutToShow makes the menu rebuild its list as it would just before opening, so the
    // entries read below match the current set of children.
    emit menu->aboutToShow();
    std::vector<std::pair<std::string, bool>> list;
    for (QAction* a : menu->actions())
      if (a->objectName() == "actOpenWindow") list.emplace_back(a->text().toStdString(), a->isChecked());
    return list;
  }
  QString Status(const char* label) const { return window_->findChild<QLabel*>(label)->text(); }
  static void Settle() {
    // processEvents does not deliver DeferredDelete events, so they are sent first; this lets a
    // closed child be freed and its destroy event be logged before the checks.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::processEvents();
  }

  std::unique_ptr<TWorkstationWindow> window_;
};

TEST_F(WorkstationWindowTest, StatusBarShowsUserDatabaseAndEngine) {
  EXPECT_EQ(Status("lblUser"), "用户：admin");
  EXPECT_EQ(Status("lblDatabase"), "数据库：demo.db");
  EXPECT_EQ(Status("lblEngine"), "引擎：SQLite（嵌入式）");
  // Children opened for plug-ins are to be parented under the MDI area.
  EXPECT_EQ(window_->Host().GetChildOwner(), window_->MdiArea());
}

TEST_F(WorkstationWindowTest, OpensWindowsFromTheMenuAndFollowsTheirLives) {
  ASSERT_TRUE(window_->LoadPlugin(KORVA_PROBE_MODULE, true));
  QAction* open = ClassAction("TfrmPlaceholder");
  ASSERT_NE(open, nullptr);
  ASSERT_NE(ClassAction("TfrmPoolProbe"), nullptr);

  open->trigger();
  ASSERT_EQ(window_->OpenWindows().size(), 1u);
  QWidget* first = window_->OpenWindows()[0];
  Settle();
  // Three steps up from the child: its QMdiSubWindow frame, then the area's viewport, then the
  // area itself.
  EXPECT_EQ(first->parentWidget()->parentWidget()->parentWidget(), window_->MdiArea());
  EXPECT_EQ(EventsOf(first), (std::vector<std::string>{"create", "show", "activate"}));
  // Entries are numbered with an accelerator in opening order, and the active child is ticked.
  EXPECT_EQ(WindowList(), (std::vector<std::pair<std::string, bool>>{{"&1 MDIChild", true}}));
  EXPECT_EQ(Status("lblActiveWindow"), "当前窗口：MDIChild");

  // A second window takes the focus; the menu brings the first one back.
  open->trigger();
  Settle();
  ASSERT_EQ(window_->OpenWindows().size(), 2u);
  QWidget* second = window_->OpenWindows()[1];
  EXPECT_EQ(LastActivation(first), "deactivate");
  EXPECT_EQ(EventsOf(second), (std::vector<std::string>{"create", "show", "activate"}));
  EXPECT_EQ(WindowList(), (std::vector<std::pair<std::string, bool>>{{"&1 MDIChild", false},
                                                                     {"&2 MDIChild", true}}));
  // Triggering the first list entry must bring that child back to the front.
  for (QAction* a : Menu("menuWindow")->actions()) {
    if (a->text() == "&1 MDIChild") {
      a->trigger();
      break;
    }
  }
  Settle();
  EXPECT_EQ(LastActivation(second), "deactivate");
  EXPECT_EQ(LastActivation(first), "activate");
  EXPECT_EQ(WindowList(), (std::vector<std::pair<std::string, bool>>{{"&1 MDIChild", true},
                                                                     {"&2 MDIChild", false}}));

  // Closing frees the window: close, then destroy, and the menu forgets it.
  auto* frame = qobject_cast<QMdiSubWindow*>(first->parentWidget());
  ASSERT_NE(frame, nullptr);
  frame->close();
  Settle();
  const std::vector<std::string> events = EventsOf(first);
  ASSERT_GE(events.size(), 2u);
  // Closing logs close and then destroy as the last two events, and each of create, close and
  // destroy occurs exactly once.
  EXPECT_EQ(std::vector<std::string>(events.end() - 2, events.end()),
            (std::vector<std::string>{"close", "destroy"}));
  for (const char* once : {"create", "close", "destroy"})
    EXPECT_EQ(std::count(events.begin(), events.end(), once), 1) << once;
  ASSERT_EQ(window_->OpenWindows().size(), 1u);
  EXPECT_EQ(window_->OpenWindows()[0], second);
  EXPECT_EQ(WindowList(), (std::vector<std::pair<std::string, bool>>{{"&1 MDIChild", true}}));
  // The whole sequence must pass without any message box.
  EXPECT_TRUE(boxes_.empty()) << LastBox();
}

// The library's own window, through the menu the plug-in's class names fill.
TEST_F(WorkstationWindowTest, OpensTheReCheckWindowFromTheMenuAndClosesIt) {
  ASSERT_TRUE(window_->LoadPlugin(KORVA_RECHECK_MODULE, true));
  QAction* open = ClassAction("TfrmReCheck");
  ASSERT_NE(open, nullptr);
  // This module's menu text is its window title, not the class name.
  EXPECT_EQ(open->text(), "复检");
  open->trigger();
  ASSERT_EQ(window_->OpenWindows().size(), 1u);
  QWidget* recheck = window_->OpenWindows()[0];
  Settle();
  EXPECT_EQ(recheck->windowTitle(), "复检");
  EXPECT_EQ(EventsOf(recheck), (std::vector<std::string>{"create", "show", "activate"}));
  EXPECT_EQ(WindowList(), (std::vector<std::pair<std::string, bool>>{{"&1 复检", true}}));
  EXPECT_EQ(Status("lblActiveWindow"), "当前窗口：复检");

  auto* frame = qobject_cast<QMdiSubWindow*>(recheck->parentWidget());
  ASSERT_NE(frame, nullptr);
  frame->close();
  Settle();
  // The full life of the child, with no other event in between.
  EXPECT_EQ(EventsOf(recheck), (std::vector<std::string>{"create", "show", "activate", "close",
                                                         "destroy"}));
  EXPECT_TRUE(window_->OpenWindows().empty());
  EXPECT_TRUE(WindowList().empty());
  // With no child left active, the status label is cleared to an empty string.
  EXPECT_EQ(Status("lblActiveWindow"), "");
  EXPECT_TRUE(boxes_.empty()) << LastBox();
}

TEST_F(WorkstationWindowTest, ClosingTheWorkstationClosesItsWindows) {
  ASSERT_TRUE(window_->LoadPlugin(KORVA_PROBE_MODULE, true));
  QWidget* child = window_->OpenWindow("TfrmPlaceholder");
  ASSERT_NE(child, nullptr);
  Settle();
  // close() returning true means the workstation accepted closing while a child was open, and that
  // child is then destroyed.
  EXPECT_TRUE(window_->close());
  Settle();
  EXPECT_TRUE(window_->OpenWindows().empty());
  EXPECT_EQ(EventsOf(child).back(), "destroy");
}

TEST_F(WorkstationWindowTest, PluginAndClassFailuresAreMessagesAndTheWindowCarriesOn) {
  // A file with the plug-in's name but with text content, so the load itself fails rather than the
  // file lookup.
  const std::string notAPlugin = dir_.Write("Korva_ReCheck.so", "not a library");
  struct Case {
    std::string path;
    std::string message;
  };
  const Case cases[] = {
      {dir_.File("missing.so"), "找不到插件文件"},
      {notAPlugin, "无法加载插件"},
  };
  // Each case uses a new window, so every load starts with no plug-in, and clears the boxes so
  // exactly one message is counted per failed load.
  for (const Case& c : cases) {
    boxes_.clear();
    TWorkstationWindow other(*pool_, "admin");
    EXPECT_FALSE(other.LoadPlugin(QString::fromStdString(c.path), true));
    ASSERT_EQ(boxes_.size(), 1u) << c.path;
    EXPECT_EQ(boxes_[0].kind, TMessageKind::Error);
    EXPECT_NE(boxes_[0].text.find(c.message), std::string::npos) << boxes_[0].text;
    EXPECT_NE(boxes_[0].text.find(c.path), std::string::npos) << boxes_[0].text;
    // With no classes loaded, the menu holds a disabled placeholder action.
    QAction* none = other.findChild<QAction*>("actNoClasses");
    ASSERT_NE(none, nullptr);
    EXPECT_FALSE(none->isEnabled());
    // Opening a class after a failed load returns null and shows a further message.
    EXPECT_EQ(other.OpenWindow("TfrmPlaceholder"), nullptr);
    EXPECT_NE(LastBox().find("插件未加载"), std::string::npos) << LastBox();
  }

  boxes_.clear();
  ASSERT_TRUE(window_->LoadPlugin(KORVA_PROBE_MODULE, true));
  // A loaded plug-in that lacks the class gives null and this exact fixed text.
  EXPECT_EQ(window_->OpenWindow("TfrmNothing"), nullptr);
  EXPECT_EQ(LastBox(), "插件没有提供窗口类 TfrmNothing。");
  // The probe window counts the rows of a table the demo database lacks: the
  // plug-in's error reaches the host as a message, and no window is left behind.
  EXPECT_EQ(window_->OpenWindow("TfrmPoolProbe"), nullptr);
  EXPECT_NE(LastBox().find("打开窗口 TfrmPoolProbe 失败"), std::string::npos) << LastBox();
  Settle();
  EXPECT_TRUE(window_->OpenWindows().empty());
  // After both failures the window still opens a class the plug-in offers.
  EXPECT_NE(window_->OpenWindow("TfrmPlaceholder"), nullptr);
}

TEST_F(WorkstationWindowTest, ViewModeIsTheUsersChoiceAndRemembered) {
  // Choosing a view mode applies it to the MDI area at once and stores it, so a window built
  // afterwards starts in the same mode with the matching action checked.
  window_->findChild<QAction*>("actWindowed")->trigger();
  EXPECT_EQ(window_->MdiArea()->viewMode(), QMdiArea::SubWindowView);
  {
    TWorkstationWindow again(*pool_, "admin");
    EXPECT_EQ(again.MdiArea()->viewMode(), QMdiArea::SubWindowView);
    EXPECT_TRUE(again.findChild<QAction*>("actWindowed")->isChecked());
  }
  window_->findChild<QAction*>("actTabbed")->trigger();
  TWorkstationWindow again(*pool_, "admin");
  EXPECT_EQ(again.MdiArea()->viewMode(), QMdiArea::TabbedView);
  // The choice is stored as text under mdi/viewMode in the application's default settings.
  EXPECT_EQ(QSettings().value("mdi/viewMode").toString(), "tabbed");
}

}  // namespace
}  // namespace korva::host::test
