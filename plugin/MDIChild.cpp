#include "plugin/MDIChild.h"

#include <QAction>
#include <QCloseEvent>
#include <QFont>
#include <QHideEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QShowEvent>
#include <utility>

#include "plugin/PermissionAction.h"
#include "plugin/SingleComm.h"

namespace korva {
namespace {
QWidget* OwnerOf(IWinMain* winMain) { return winMain ? winMain->GetChildOwner() : nullptr; }
}  // namespace

TMDIChild::TMDIChild(IWinMain* winMain) : QWidget(OwnerOf(winMain), Qt::Window), winMain_(winMain) {
  setObjectName(kClassName);
  setWindowTitle(QStringLiteral("MDIChild"));
  resize(411, 310);
  QFont f(QStringLiteral("宋体"));
  f.setPixelSize(12);
  setFont(f);
  permissionActions_ = new QObject(this);
  permissionActions_->setObjectName(QStringLiteral("PermissionActions"));
  if (winMain_) winMain_->MDIChildCreate(this);
  // Visible on creation, but only once the descendant is built and the host has had
  // the chance to put the window into its MDI area (or to show or hide it itself).
  QMetaObject::invokeMethod(this, &TMDIChild::ShowOnCreation, Qt::QueuedConnection);
}

void TMDIChild::ShowOnCreation() {
  QWidget* frame = watched_ ? static_cast<QWidget*>(watched_) : this;
  if (!frame->testAttribute(Qt::WA_WState_ExplicitShowHide)) frame->show();
}

// Centred on first showing: a sub-window within its MDI area, a window of its own
// over the host's main window.
void TMDIChild::PlaceAtCentre() {
  if (watched_) {
    if (QMdiArea* area = watched_->mdiArea()) {
      QRect r = watched_->geometry();
      r.moveCenter(area->viewport()->rect().center());
      watched_->move(r.topLeft());
    }
  } else if (isWindow() && parentWidget()) {
    QRect r = frameGeometry();
    r.moveCenter(parentWidget()->window()->frameGeometry().center());
    move(r.topLeft());
  }
}

TMDIChild::~TMDIChild() {
  if (!destroyed_) TMDIChild::FormDestroy();
}

bool TMDIChild::HasRight(std::string_view functionCode) const {
  IUser* user = winMain_ ? winMain_->GetCurrentUser() : nullptr;
  return TSingleComm::HasRight(user, functionCode);
}

void TMDIChild::ApplyPermissions() { ApplyPermissionsTo(this); }

void TMDIChild::ApplyPermissionsTo(QObject* owner) {
  for (QObject* child : owner->children()) {
    ApplyPermissionsTo(child);
    if (auto* action = qobject_cast<TPermissionAction*>(child)) {
      if (HasRight(action->FunctionCode().toStdString())) {
        action->setVisible(true);
        action->setEnabled(true);
      } else {
        action->setEnabled(false);
        if (action->InvisibleIfNoRight()) action->setVisible(false);
      }
    }
  }
}

void TMDIChild::FormShow() {
  if (winMain_) winMain_->MDIChildShow(this);
  ApplyPermissions();
}

void TMDIChild::FormActivate() {
  if (winMain_) winMain_->MDIChildActivate(this);
}

void TMDIChild::FormDeactivate() {
  if (winMain_) winMain_->MDIChildDeactivate(this);
}

void TMDIChild::FormClose(TCloseAction& action) {
  if (winMain_)
    winMain_->MDIChildClose(this, action);
  else
    action = TCloseAction::caFree;
}

void TMDIChild::FormDestroy() {
  if (destroyed_) return;
  destroyed_ = true;
  if (winMain_) winMain_->MDIChildDestroy(this);
}

void TMDIChild::showEvent(QShowEvent* event) {
  if (!placed_) {
    placed_ = true;
    PlaceAtCentre();
  }
  QWidget::showEvent(event);
  if (event->spontaneous() || shown_) return;
  shown_ = true;
  FormShow();
  if (std::exchange(pendingActivate_, false)) SetActive(true);
}

void TMDIChild::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  if (event->spontaneous()) return;
  if (!watched_) {
    if (isHidden()) shown_ = false;
    return;
  }
  // A sub-window hides its contents and shows them again within one call when it is
  // minimised, maximised or restored (a tabbed area also while switching tabs): the
  // showing has ended only if the frame is still out of sight once control returns
  // to the event loop.
  QMetaObject::invokeMethod(
      this,
      [this] {
        if (!watched_ || !watched_->isVisible()) shown_ = false;
      },
      Qt::QueuedConnection);
}

void TMDIChild::closeEvent(QCloseEvent* event) {
  TCloseAction action = TCloseAction::caHide;
  FormClose(action);
  QWidget* frame = watched_ ? static_cast<QWidget*>(watched_) : this;
  switch (action) {
    case TCloseAction::caNone:
      event->ignore();
      break;
    case TCloseAction::caHide:
      // An MDI sub-window deletes itself when its close is accepted, and accepting
      // here would hide only this widget inside its frame: hide the frame instead.
      if (watched_ || testAttribute(Qt::WA_DeleteOnClose)) {
        event->ignore();
        frame->hide();
      } else {
        event->accept();
      }
      break;
    case TCloseAction::caFree:
      freed_ = true;
      event->accept();
      frame->deleteLater();
      break;
    case TCloseAction::caMinimize:
      event->ignore();
      frame->showMinimized();
      break;
  }
}

// Inside an MDI area activation belongs to the sub-window; outside one, to the
// top-level window.
void TMDIChild::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::ActivationChange && !watched_) SetActive(isActiveWindow());
}

bool TMDIChild::event(QEvent* event) {
  if (event->type() == QEvent::ParentChange) WatchSubWindow();
  return QWidget::event(event);
}

void TMDIChild::WatchSubWindow() {
  auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget());
  if (sub == watched_) return;
  if (watched_) disconnect(watched_, nullptr, this, nullptr);
  watched_ = sub;
  if (sub)
    connect(sub, &QMdiSubWindow::windowStateChanged, this,
            [this](Qt::WindowStates, Qt::WindowStates now) { SetActive(now & Qt::WindowActive); });
}

void TMDIChild::SetActive(bool active) {
  if (freed_) return;
  if (active && !shown_) {  // hidden: active once shown
    pendingActivate_ = true;
    return;
  }
  if (!active) pendingActivate_ = false;
  if (active == active_) return;
  active_ = active;
  if (active)
    FormActivate();
  else
    FormDeactivate();
}

}  // namespace korva
