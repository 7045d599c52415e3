// The base window of every class the library offers. It is made with the host
// interface, takes its owner from the host (GetChildOwner), and tells the host of
// each stage of its life exactly once per event: created (end of the base
// constructor), shown (once per showing, then permissions are applied), activated, deactivated,
// closing (the host decides the close action) and destroyed.
//
// The host hears of a showing once, and of an activation only while the window is
// shown, also inside an MDI area that activates a sub-window before showing it.
// After a close with the free action only the destruction follows.
//
// The window shows itself once control returns to the event loop, unless the host
// showed or hid it (or its MDI sub-window) first. At its first showing it is
// centred: a sub-window within its MDI area, a window of its own over the host's
// main window. Closing with the hide action hides the sub-window (or the window).
//
// Descendants that free objects of their own override FormDestroy, free them and
// call TMDIChild::FormDestroy last; they call FormDestroy() from their destructor.
// The base destructor runs it when no descendant did, so the host hears of the
// destruction once either way.
#pragma once

#include <QWidget>
#include <string>
#include <string_view>

#include "plugin/HostInterfaces.h"
#include "plugin/RegisterClasses.h"

class QAction;
class QMdiSubWindow;

namespace korva {

class TMDIChild : public QWidget {
  Q_OBJECT

 public:
  static constexpr const char* kClassName = "TMDIChild";

  explicit TMDIChild(IWinMain* winMain);
  ~TMDIChild() override;

  IWinMain* WinMain() const { return winMain_.Get(); }
  QObject* PermissionActions() const { return permissionActions_; }

  // The current user's right, with the user fetched through this window's host.
  bool HasRight(std::string_view functionCode) const;
  // Enables, shows, disables or hides every permission action the window owns,
  // depth first.
  void ApplyPermissions();

  virtual void ReservedProc() {}
  virtual int ReservedFunc() { return 0; }

 protected:
  virtual void FormShow();
  virtual void FormActivate();
  virtual void FormDeactivate();
  virtual void FormClose(TCloseAction& action);
  virtual void FormDestroy();

  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void changeEvent(QEvent* event) override;
  bool event(QEvent* event) override;

 private:
  void ApplyPermissionsTo(QObject* owner);
  void WatchSubWindow();
  void ShowOnCreation();
  void PlaceAtCentre();
  void SetActive(bool active);

  TIntfPtr<IWinMain> winMain_;
  QObject* permissionActions_ = nullptr;
  QMdiSubWindow* watched_ = nullptr;
  bool active_ = false;
  // Shown and not hidden since. A tabbed MDI area hides and shows a sub-window's
  // contents, or shows them twice, while maximising it: not a second showing.
  bool shown_ = false;
  // Activated while hidden (an MDI area activates a sub-window on its way to the
  // screen, a tabbed one also when switching tabs): told to the host once shown.
  bool pendingActivate_ = false;
  // Closed with the free action: the window is on its way out, and the host hears
  // nothing more of it but its destruction (not the deactivation its going causes).
  bool freed_ = false;
  bool destroyed_ = false;
  bool placed_ = false;
};

// The class reference of a TMDIChild descendant W (which defines kClassName).
template <class W>
TMDIChildClass ClassRef() {
  static const TMDIChildClassInfo info{W::kClassName,
                                       [](IWinMain* winMain) -> QWidget* { return new W(winMain); }};
  return &info;
}

}  // namespace korva
