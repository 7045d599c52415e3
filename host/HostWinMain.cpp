/*
 * Implements the main-window callbacks over the host services, caching numbering rules and
 * recording window notifications.
 */
#include "host/HostWinMain.h"

namespace korva::host {

// Members are built in declaration order, so THostUser::Load runs first and an unknown user raises
// before any service opens an operator.
THostWinMain::THostWinMain(TBaseDBConnPool& pool, const std::string& userName, TClock clock)
    : pool_(pool),
      clock_(std::move(clock)),
      user_(THostUser::Load(pool, userName)),
      queries_(std::make_unique<THostCustomQuery>(pool)),
      params_(std::make_unique<THostSysParams>(pool)),
      print_(std::make_unique<THostPrintService>(pool)) {}

ISysParams* THostWinMain::GetSysParams() {
  params_->Reload();
  return params_.get();
}

INumberingRule* THostWinMain::GetNumberingRule(int ruleNo) {
  auto found = rules_.find(ruleNo);
  if (found == rules_.end())
    found = rules_.emplace(ruleNo, THostNumberingRule::Load(pool_, ruleNo, clock_)).first;
  return found->second.get();
}

void THostWinMain::Record(TWindowEventKind kind, QWidget* window) {
  events_.push_back({kind, window});
  // The listener receives the event already stored in events_.
  if (listener_) listener_(events_.back());
}

void THostWinMain::MDIChildClose(QWidget* window, TCloseAction& action) {
  Record(TWindowEventKind::Close, window);
  // The action is overwritten with closeAction_, which is caFree unless SetCloseAction changed it.
  action = closeAction_;
}

}  // namespace korva::host
