// The registration dialog on a demo proposal, and the item picker opened on it.
#include <memory>

#include "catalogue/Item.h"
#include "host/screenshots/Shots.h"
#include "persist/DBObjectList.h"
#include "recheck/ReCheckSession.h"
#include "records/CheckUpPerson.h"
#include "ui/picker/FrmSelItem.h"
#include "ui/register/FrmReCheckItem.h"

namespace korva::shots {
namespace {

// The first examinee waiting for a re-check whose proposal has two items or more,
// one of them flagged by the hazards; the session lives as long as `window`.
TItem& DemoProposal(QWidget* window) {
  auto* session = new TReCheckSession;
  QObject::connect(window, &QObject::destroyed, [session] { delete session; });
  TDBObjectList found;
  session->Search("", found);
  TItem* fallback = nullptr;
  for (TBaseDBObject* object : found) {
    session->Load(static_cast<TCheckUpPerson*>(object)->BarID);
    if (!session->RegistrationRefusal().empty()) continue;
    TItem& proposal = session->Propose();
    if (proposal.MemberCount() < 2) continue;
    for (const TProposalReason& reason : proposal.Reasons)
      for (const THazardOrigin& hazard : reason.Hazards)
        if (hazard.Flag != 0) return proposal;
    if (!fallback) fallback = &proposal;
  }
  if (fallback) return *fallback;
  return session->Propose();
}

KORVA_SHOT("register-dialog", [](TShotContext&) -> QWidget* {
  auto* dialog = new TfrmReCheckItem(nullptr);
  dialog->SetSelection(&DemoProposal(dialog));
  dialog->show();
  return dialog;
});

KORVA_SHOT("item-picker", [](TShotContext&) -> QWidget* {
  auto* picker = new TfrmSelItem(nullptr);
  TItem& proposal = DemoProposal(picker);
  picker->InitPicker(&proposal);
  picker->show();
  return picker;
});

}  // namespace
}  // namespace korva::shots
