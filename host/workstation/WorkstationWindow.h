// The workstation's main window: the plug-in's windows live as sub-windows of its
// MDI area, shown as tabs or as free windows (the user's choice, remembered). The
// menu "功能" lists the window classes the plug-in offers; "窗口" arranges the open
// windows and lists them; the status bar shows the user, the database, the engine
// and the active window.
//
// The window owns the host services (THostWinMain logged in as the given user) and
// hands them to the plug-in as its IWinMain, with the MDI area as the owner of every
// window the plug-in creates. The six window notifications keep the window menu and
// the status bar current; a closing window is freed.
//
// A plug-in that fails to load, or a class it does not offer, is reported in a
// message box; the window stays usable.
#pragma once

#include <QMainWindow>
#include <QMdiArea>
#include <string>
#include <vector>

#include "host/HostWinMain.h"
#include "host/workstation/PluginModule.h"

class QLabel;
class QMenu;
class QActionGroup;

namespace korva::host {

class TWorkstationWindow : public QMainWindow {
  Q_OBJECT

 public:
  // Logs `userName` in on `pool` (EHostError when unknown). `pool` outlives the window.
  TWorkstationWindow(TBaseDBConnPool& pool, const std::string& userName,
                     QWidget* parent = nullptr);
  ~TWorkstationWindow() override;

  // Loads the plug-in and initialises it with the application object, the host and,
  // when `handOverPool`, the host's pool. False after a message box when it fails.
  bool LoadPlugin(const QString& path, bool handOverPool);
  // Opens a window of the class; null after a message box when the plug-in is not
  // loaded, does not offer the class, or fails to create it.
  QWidget* OpenWindow(const QString& className);

  QMdiArea* MdiArea() const { return mdi_; }
  THostWinMain& Host() const { return *host_; }
  TPluginModule& Plugin() { return plugin_; }
  // The plug-in's windows that are open, in the order they were created.
  const std::vector<QWidget*>& OpenWindows() const { return open_; }

  // Tabs or free windows; saved in the settings.
  void SetViewMode(QMdiArea::ViewMode mode);

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void BuildMenus();
  void BuildStatusBar(TBaseDBConnPool& pool);
  void FillClassMenu();
  void RebuildWindowMenu();
  void WindowEvent(const TWindowEvent& event);
  void ActivateWindow(QWidget* window);
  void ShowAbout();

  TIntfPtr<THostWinMain> host_;
  TPluginModule plugin_;
  QMdiArea* mdi_ = nullptr;
  QMenu* classMenu_ = nullptr;
  QMenu* windowMenu_ = nullptr;
  QAction* tabbedAction_ = nullptr;
  QAction* windowedAction_ = nullptr;
  QActionGroup* openGroup_ = nullptr;
  QLabel* userLabel_ = nullptr;
  QLabel* databaseLabel_ = nullptr;
  QLabel* engineLabel_ = nullptr;
  QLabel* activeLabel_ = nullptr;
  std::vector<QWidget*> open_;
  QWidget* active_ = nullptr;
  bool rebuildQueued_ = false;
};

}  // namespace korva::host
