// The workstation's main-window interface over the host services: the logged-in
// user, saved query conditions, system parameters and numbering rules, all kept in
// the database, and a print service that renders forms to PDF files. A terminal
// workstation has no windows of its own: the owner is whatever the program sets
// (null by default), window notifications are recorded, and a closing window is
// freed unless the program decides otherwise. A graphical workstation sets its MDI
// area as the owner and listens to the notifications to keep its menus current.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "host/HostCustomQuery.h"
#include "host/HostNumbering.h"
#include "host/HostSysParams.h"
#include "host/HostUser.h"
#include "host/PrintService.h"
#include "plugin/HostInterfaces.h"

namespace korva::host {

enum class TWindowEventKind { Create, Destroy, Show, Close, Activate, Deactivate };

struct TWindowEvent {
  TWindowEventKind kind;
  QWidget* window;
};

class THostWinMain : public TWinMainBase {
 public:
  // Called after each window notification has been recorded.
  using TWindowListener = std::function<void(const TWindowEvent&)>;

  // Logs `userName` in (EHostError when unknown). The services keep operators on
  // the calling thread. Counted: hold it in a TIntfPtr.
  THostWinMain(TBaseDBConnPool& pool, const std::string& userName, TClock clock = Now);

  QWidget* GetChildOwner() override { return owner_; }
  IUser* GetCurrentUser() override { return user_.get(); }
  ICustomQuery* GetCustomQuery() override { return queries_.get(); }
  // Forms go to PDF files (see PrintService() for the output file), or to the
  // preview a graphical workstation sets as the print service's preview hook.
  IPrintService* GetPrintService() override { return print_.get(); }
  // Read again on every request, so a changed parameter applies at once.
  ISysParams* GetSysParams() override;
  // Each rule is read once and kept; an unknown number gives an invalid rule.
  INumberingRule* GetNumberingRule(int ruleNo) override;
  void MDIChildCreate(QWidget* window) override { Record(TWindowEventKind::Create, window); }
  void MDIChildDestroy(QWidget* window) override { Record(TWindowEventKind::Destroy, window); }
  void MDIChildShow(QWidget* window) override { Record(TWindowEventKind::Show, window); }
  void MDIChildClose(QWidget* window, TCloseAction& action) override;
  void MDIChildActivate(QWidget* window) override { Record(TWindowEventKind::Activate, window); }
  void MDIChildDeactivate(QWidget* window) override {
    Record(TWindowEventKind::Deactivate, window);
  }

  void SetChildOwner(QWidget* owner) { owner_ = owner; }
  void SetCloseAction(TCloseAction action) { closeAction_ = action; }
  void SetWindowListener(TWindowListener listener) { listener_ = std::move(listener); }
  const std::vector<TWindowEvent>& WindowEvents() const { return events_; }
  // The pool the services work on.
  TBaseDBConnPool& Pool() const { return pool_; }
  // The services, for a program's own commands (adding conditions, setting values).
  THostCustomQuery& CustomQuery() { return *queries_; }
  THostSysParams& SysParams() { return *params_; }
  THostPrintService& PrintService() { return *print_; }

 private:
  ~THostWinMain() override = default;
  void Record(TWindowEventKind kind, QWidget* window);

  TBaseDBConnPool& pool_;
  TClock clock_;
  std::unique_ptr<THostUser> user_;
  std::unique_ptr<THostCustomQuery> queries_;
  std::unique_ptr<THostSysParams> params_;
  std::unique_ptr<THostPrintService> print_;
  std::map<int, std::unique_ptr<THostNumberingRule>> rules_;
  QWidget* owner_ = nullptr;
  TCloseAction closeAction_ = TCloseAction::caFree;
  std::vector<TWindowEvent> events_;
  TWindowListener listener_;
};

}  // namespace korva::host
