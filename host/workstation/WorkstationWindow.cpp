/*
 * Builds the MDI main window that hosts a plug-in's windows, on top of a THostWinMain that the
 * plug-in receives as its host. The constructor connects the host's window listener, print preview
 * hook and query edit hook to this window, and the destructor disconnects them before the window
 * goes away. The host reports each window event to WindowEvent, which keeps the open-window list,
 * the active window and the status label up to date, then queues one rebuild of the window menu.
 * The class menu is refilled after every LoadPlugin attempt, and each of its actions calls
 * OpenWindow.
 */
#include "host/workstation/WorkstationWindow.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QFileInfo>
#include <QLabel>
#include <QMenuBar>
#include <QMdiSubWindow>
#include <QSettings>
#include <QStatusBar>
#include <algorithm>
#include <exception>

#include "host/workstation/HostMessages.h"
#include "host/workstation/PrintPreview.h"
#include "host/workstation/QueryEditor.h"
#include "host/workstation/WorkstationDatabase.h"

namespace korva::host {
namespace {

// Settings key for the view mode, stored as "tabbed" or "windowed" by SetViewMode and read back in
// the constructor.
constexpr const char* kViewModeKey = "mdi/viewMode";

// Menu texts of the classes this workstation knows; others show their class name.
QString MenuText(const QString& className) {
  // The match ignores case, so "tfrmrecheck" gets the same menu text as "TfrmReCheck".
  if (className.compare(QStringLiteral("TfrmReCheck"), Qt::CaseInsensitive) == 0)
    return QStringLiteral("复检");
  return className;
}

// Gives a window's title, or its class name when the title is empty, for the window menu and the
// status label.
QString Title(QWidget* window) {
  const QString title = window->windowTitle();
  return title.isEmpty() ? QString::fromUtf8(window->metaObject()->className()) : title;
}

}  // namespace

TWorkstationWindow::TWorkstationWindow(TBaseDBConnPool& pool, const std::string& userName,
                                       QWidget* parent)
    : QMainWindow(parent), host_(new THostWinMain(pool, userName)) {
  setObjectName(QStringLiteral("frmWorkstation"));
  setWindowTitle(QStringLiteral("职业健康体检工作站"));
  resize(1280, 860);
  mdi_ = new QMdiArea(this);
  mdi_->setObjectName(QStringLiteral("mdiArea"));
  mdi_->setTabsClosable(true);
  mdi_->setTabsMovable(true);
  setCentralWidget(mdi_);
  host_->SetChildOwner(mdi_);
  host_->SetCloseAction(TCloseAction::caFree);
  host_->SetWindowListener([this](const TWindowEvent& e) { WindowEvent(e); });
  host_->PrintService().SetPreviewHook(
      [this](const std::vector<TPrintedForm>& forms) { TPrintPreview::Show(this, forms); });
  host_->CustomQuery().SetEditHook([this](const std::string& userName, const std::string& source) {
    // The editor is modal: exec blocks until the user closes it, and the editor is destroyed when
    // the hook returns.
    TQueryEditor editor(host_->CustomQuery(), userName, source, this);
    editor.exec();
  });
  // Must run before SetViewMode, which sets the check state of the two mode actions created here.
  BuildMenus();
  BuildStatusBar(pool);
  const QString mode = QSettings().value(kViewModeKey, QStringLiteral("tabbed")).toString();
  // Only the stored value "windowed" gives free windows; a missing or unknown value gives tabs.
  // SetViewMode then writes the normalised value back.
  SetViewMode(mode == QStringLiteral("windowed") ? QMdiArea::SubWindowView : QMdiArea::TabbedView);
}

TWorkstationWindow::~TWorkstationWindow() {
  // The plug-in keeps the host for the rest of the process: it must not call back
  // into this window once it is gone. The windows go first, while the host still
  // hears of their destruction.
  host_->SetWindowListener({});
  host_->PrintService().SetPreviewHook({});
  host_->CustomQuery().SetEditHook({});
  for (QMdiSubWindow* sub : mdi_->subWindowList()) delete sub;
  host_->SetChildOwner(nullptr);
}

void TWorkstationWindow::BuildMenus() {
  QMenu* file = menuBar()->addMenu(QStringLiteral("文件(&F)"));
  file->setObjectName(QStringLiteral("menuFile"));
  QAction* quit = file->addAction(QStringLiteral("退出(&X)"), this, &QWidget::close);
  quit->setObjectName(QStringLiteral("actQuit"));
  quit->setShortcut(QKeySequence::Quit);

  classMenu_ = menuBar()->addMenu(QStringLiteral("功能(&U)"));
  classMenu_->setObjectName(QStringLiteral("menuClasses"));
  // No plug-in is loaded yet, so the menu shows only its disabled placeholder entry until
  // LoadPlugin refills it.
  FillClassMenu();

  windowMenu_ = menuBar()->addMenu(QStringLiteral("窗口(&W)"));
  windowMenu_->setObjectName(QStringLiteral("menuWindow"));
  // The menu is also rebuilt each time it opens, so its enabled states and check marks match the
  // moment it is shown.
  connect(windowMenu_, &QMenu::aboutToShow, this, &TWorkstationWindow::RebuildWindowMenu);

  QMenu* help = menuBar()->addMenu(QStringLiteral("帮助(&H)"));
  help->setObjectName(QStringLiteral("menuHelp"));
  QAction* about = help->addAction(QStringLiteral("关于(&A)"), this, &TWorkstationWindow::ShowAbout);
  about->setObjectName(QStringLiteral("actAbout"));

  // A QActionGroup is exclusive by default, so at most one of the two view-mode actions is
  // checked.
  auto* modes = new QActionGroup(this);
  tabbedAction_ = new QAction(QStringLiteral("选项卡方式"), modes);
  tabbedAction_->setObjectName(QStringLiteral("actTabbed"));
  tabbedAction_->setCheckable(true);
  windowedAction_ = new QAction(QStringLiteral("多窗口方式"), modes);
  windowedAction_->setObjectName(QStringLiteral("actWindowed"));
  windowedAction_->setCheckable(true);
  connect(tabbedAction_, &QAction::triggered, this,
          [this] { SetViewMode(QMdiArea::TabbedView); });
  connect(windowedAction_, &QAction::triggered, this,
          [this] { SetViewMode(QMdiArea::SubWindowView); });
  // This group parents the per-window actions, which lets RebuildWindowMenu delete them all at
  // once; being exclusive, it leaves only one window checked.
  openGroup_ = new QActionGroup(this);
  // With no windows open, cascade, tile and close-all start disabled.
  RebuildWindowMenu();
}

void TWorkstationWindow::BuildStatusBar(TBaseDBConnPool& pool) {
  // Permanent widgets sit on the right of the status bar in the order they are added: user, then
  // database, then engine.
  auto label = [this](const char* name, const QString& text) {
    auto* l = new QLabel(text, this);
    l->setObjectName(QString::fromLatin1(name));
    l->setContentsMargins(10, 0, 10, 0);
    statusBar()->addPermanentWidget(l);
    return l;
  };
  activeLabel_ = new QLabel(this);
  activeLabel_->setObjectName(QStringLiteral("lblActiveWindow"));
  // A stretch of 1 lets the active-window label take all the space left of the permanent labels.
  statusBar()->addWidget(activeLabel_, 1);
  userLabel_ = label("lblUser", QStringLiteral("用户：%1").arg(
                                    QString::fromStdString(host_->GetCurrentUser()->UserName())));
  databaseLabel_ = label("lblDatabase",
                         QStringLiteral("数据库：%1").arg(TWorkstationDatabase::DatabaseName(pool)));
  engineLabel_ = label("lblEngine",
                       QStringLiteral("引擎：%1").arg(TWorkstationDatabase::EngineName(pool)));
  // The label shows the name from TWorkstationDatabase, while the tooltip shows the pool's own
  // database name.
  databaseLabel_->setToolTip(QString::fromStdString(pool.GetDBName()));
}

bool TWorkstationWindow::LoadPlugin(const QString& path, bool handOverPool) {
  if (!plugin_.Load(path)) {
    THostMessages::Error(this, plugin_.ErrorText());
    FillClassMenu();
    return false;
  }
  try {
    // The host's pool is passed only when handOverPool is set; otherwise the plug-in receives
    // null.
    plugin_.InitDLL(qApp, host_.Get(), handOverPool ? &host_->Pool() : nullptr);
  } catch (const std::exception& e) {
    THostMessages::Error(this, QStringLiteral("插件初始化失败:\n%1").arg(QString::fromUtf8(e.what())));
  }
  // If initialisation throws, the error is shown, but the method still refills the menu and
  // returns true.
  FillClassMenu();
  return true;
}

void TWorkstationWindow::FillClassMenu() {
  // clear() deletes the actions this menu owns, so no action from the previous plug-in state
  // remains.
  classMenu_->clear();
  QStringList names;
  if (plugin_.IsLoaded()) {
    try {
      names = plugin_.ClassNames();
    } catch (const std::exception& e) {
      // If listing the classes fails, names stays empty, and the menu shows the "no windows"
      // placeholder because the plug-in is loaded.
      THostMessages::Error(this, QString::fromUtf8(e.what()));
    }
  }
  for (const QString& name : names) {
    QAction* action = classMenu_->addAction(MenuText(name));
    action->setObjectName(name);
    action->setToolTip(name);
    // The name is captured by value, so each action opens its own class even after the loop
    // variable changes.
    connect(action, &QAction::triggered, this, [this, name] { OpenWindow(name); });
  }
  if (names.isEmpty()) {
    QAction* none = classMenu_->addAction(
        plugin_.IsLoaded() ? QStringLiteral("（插件没有提供窗口）") : QStringLiteral("（插件未加载）"));
    none->setObjectName(QStringLiteral("actNoClasses"));
    none->setEnabled(false);
  }
}

QWidget* TWorkstationWindow::OpenWindow(const QString& className) {
  if (!plugin_.IsLoaded()) {
    THostMessages::Error(this, QStringLiteral("插件未加载，无法打开窗口 %1。").arg(className));
    return nullptr;
  }
  QWidget* window = nullptr;
  try {
    window = plugin_.CreateMDIChild(className, host_.Get());
  } catch (const std::exception& e) {
    THostMessages::Error(
        this, QStringLiteral("打开窗口 %1 失败:\n%2").arg(className, QString::fromUtf8(e.what())));
    return nullptr;
  } catch (...) {
    THostMessages::Error(this, QStringLiteral("打开窗口 %1 失败。").arg(className));
    return nullptr;
  }
  if (!window) {
    THostMessages::Error(this, QStringLiteral("插件没有提供窗口类 %1。").arg(className));
    return nullptr;
  }
  // The widget's size is read before the sub-window takes it over. Each dimension uses the larger
  // of the hint and that size: a 400×300 hint and a 640×200 widget give a 640×300 sub-window.
  const QSize size = window->size();
  QMdiSubWindow* sub = mdi_->addSubWindow(window);
  sub->resize(sub->sizeHint().expandedTo(size));
  sub->show();
  mdi_->setActiveSubWindow(sub);
  return window;
}

void TWorkstationWindow::SetViewMode(QMdiArea::ViewMode mode) {
  mdi_->setViewMode(mode);
  // Setting the check marks here also covers calls from the constructor, where no action was
  // triggered.
  tabbedAction_->setChecked(mode == QMdiArea::TabbedView);
  windowedAction_->setChecked(mode == QMdiArea::SubWindowView);
  // Every call saves the mode, so the next start opens in the mode last chosen.
  QSettings().setValue(kViewModeKey, mode == QMdiArea::TabbedView ? QStringLiteral("tabbed")
                                                                   : QStringLiteral("windowed"));
}

void TWorkstationWindow::RebuildWindowMenu() {
  windowMenu_->clear();
  // The per-window actions belong to openGroup_, not to the menu, so clear() leaves them alive and
  // they are deleted here.
  for (QAction* a : openGroup_->actions()) delete a;
  QAction* cascade = windowMenu_->addAction(QStringLiteral("层叠(&C)"), mdi_,
                                            &QMdiArea::cascadeSubWindows);
  cascade->setObjectName(QStringLiteral("actCascade"));
  QAction* tile = windowMenu_->addAction(QStringLiteral("平铺(&T)"), mdi_, &QMdiArea::tileSubWindows);
  tile->setObjectName(QStringLiteral("actTile"));
  QAction* closeAll = windowMenu_->addAction(QStringLiteral("全部关闭(&L)"), mdi_,
                                             &QMdiArea::closeAllSubWindows);
  closeAll->setObjectName(QStringLiteral("actCloseAll"));
  const bool windowed = mdi_->viewMode() == QMdiArea::SubWindowView;
  // Cascade and tile only apply to free windows, so they are enabled in windowed mode with at
  // least one window open; close-all works in both modes.
  cascade->setEnabled(windowed && !open_.empty());
  tile->setEnabled(windowed && !open_.empty());
  closeAll->setEnabled(!open_.empty());
  windowMenu_->addSeparator();
  // The two mode actions belong to their group and survive clear(), so the same objects are added
  // again on each rebuild.
  windowMenu_->addAction(tabbedAction_);
  windowMenu_->addAction(windowedAction_);
  if (open_.empty()) return;
  windowMenu_->addSeparator();
  int number = 0;
  for (QWidget* window : open_) {
    ++number;
    // Windows are numbered from 1 in creation order, with the number as the mnemonic: the third
    // window, titled X, reads "&3 X".
    auto* action = new QAction(QStringLiteral("&%1 %2").arg(number).arg(Title(window)), openGroup_);
    action->setObjectName(QStringLiteral("actOpenWindow"));
    action->setCheckable(true);
    action->setChecked(window == active_);
    connect(action, &QAction::triggered, this, [this, window] { ActivateWindow(window); });
    windowMenu_->addAction(action);
  }
}

void TWorkstationWindow::WindowEvent(const TWindowEvent& event) {
  QWidget* window = event.window;
  switch (event.kind) {
    case TWindowEventKind::Create:
      // open_ is filled only from host notifications, so it lists exactly the windows the host
      // reports.
      open_.push_back(window);
      break;
    case TWindowEventKind::Destroy:
      // Removes every entry for this address, which keeps open_ free of pointers to destroyed
      // windows.
      open_.erase(std::remove(open_.begin(), open_.end(), window), open_.end());
      if (active_ == window) active_ = nullptr;
      break;
    case TWindowEventKind::Activate:
      active_ = window;
      break;
    case TWindowEventKind::Deactivate:
      // Clears the active window only when it is the one losing focus, so a late Deactivate cannot
      // wipe a newer Activate.
      if (active_ == window) active_ = nullptr;
      break;
    case TWindowEventKind::Show:
    case TWindowEventKind::Close:
      break;
  }
  // A window being destroyed is half gone: only its address is used above.
  activeLabel_->setText(active_ ? QStringLiteral("当前窗口：%1").arg(Title(active_)) : QString());
  // Later, not now: the notification may come from one of the menu's own actions
  // (choosing a window activates it), which must outlive its signal.
  if (!rebuildQueued_) {
    // The flag merges several events into one rebuild: Create, Show and Activate arriving together
    // cause a single RebuildWindowMenu.
    rebuildQueued_ = true;
    QMetaObject::invokeMethod(this, [this] {
      rebuildQueued_ = false;
      RebuildWindowMenu();
    }, Qt::QueuedConnection);
  }
}

void TWorkstationWindow::ActivateWindow(QWidget* window) {
  // Only a widget whose parent is a QMdiSubWindow can be activated; any other widget is ignored.
  auto* sub = qobject_cast<QMdiSubWindow*>(window->parentWidget());
  if (!sub) return;
  // In windowed mode a sub-window can be hidden, so it is shown before being made active.
  if (sub->isHidden()) sub->show();
  mdi_->setActiveSubWindow(sub);
}

void TWorkstationWindow::ShowAbout() {
  QString text = QStringLiteral("职业健康体检工作站 korva-workstation\n\n插件：%1")
                     .arg(plugin_.IsLoaded() ? plugin_.FileName() : QStringLiteral("未加载"));
  if (plugin_.IsLoaded())
    text += QStringLiteral("\n窗口类：%1").arg(plugin_.ClassNames().join(QStringLiteral("、")));
  THostMessages::Information(this, text);
}

void TWorkstationWindow::closeEvent(QCloseEvent* event) {
  // Each sub-window is asked to close; any that remain visible afterwards refused.
  mdi_->closeAllSubWindows();
  // A window that refused to close keeps the workstation open.
  for (QMdiSubWindow* sub : mdi_->subWindowList()) {
    if (sub->isVisible()) {
      event->ignore();
      return;
    }
  }
  event->accept();
}

}  // namespace korva::host
