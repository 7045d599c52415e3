#include "recheck/ReCheckSession.h"

#include "catalogue/BaseItem.h"
#include "catalogue/Item.h"
#include "catalogue/ItemSelection.h"
#include "common/Exceptions.h"
#include "common/Format.h"
#include "persist/DBObject.h"
#include "plugin/SingleComm.h"
#include "recheck/PersonSearch.h"
#include "recheck/QueryConditions.h"
#include "records/CheckUpPerson.h"

namespace korva {
namespace {

TBaseDBConnPool& SharedPool() { return *TSingleComm::Instance().Pool(); }

IWinMain& Host() {
  IWinMain* host = TSingleComm::Instance().WinMain();
  if (!host) throw Exception("The workstation has not initialised the library");
  return *host;
}

}  // namespace

TReCheckSession::TReCheckSession() : engine_(std::make_unique<TFullCheckResult>()) {}

TReCheckSession::~TReCheckSession() {
  engine_.reset();  // the selection goes before the items it may hold
  pickerItems_.reset();
}

void TReCheckSession::Search(const std::string& condition, TDBObjectList& found) {
  TPersonSearch(kBaseFilter).Run(condition, found);
}

bool TReCheckSession::SavedCondition(const std::string& name, std::string& condition) {
  return TQueryConditions(TPersonSearch::kSource).Condition(name, condition);
}

void TReCheckSession::Load(const std::string& barID) {
  engine_->Load("BarID = " + QuotedSql(barID));
}

std::string TReCheckSession::RegistrationRefusal() {
  if (engine_->GroupCount() == 0) return "没有初检登记无法复检。";
  if (!engine_->FirstVisit().IsReCheck) return "该体检人员的初检结论不需要复检。";
  if (engine_->HasOpenReCheck()) return "已经进行过复检登记。";
  return {};
}

bool TReCheckSession::ContractExists(const std::string& code) {
  TDBObject reader(SharedPool());
  reader.InitObject();
  reader.OpenSQL(FormatSQL("select ID from TJContract where Code = '%s'", code));
  return !reader.GetDataSet()->IsEmpty();
}

TItem& TReCheckSession::Propose() { return engine_->ProposeReCheckItems(); }

TBaseItem* TReCheckSession::PickerItem(const std::string& code) {
  if (!pickerItems_) {
    pickerItems_ = std::make_unique<TDBObjectList>();
    TBaseItem reader(SharedPool());
    reader.LoadList("1=1", *pickerItems_, -1);
  }
  for (TBaseDBObject* object : *pickerItems_) {
    auto* item = static_cast<TBaseItem*>(object);
    if (item->ItemCode == code) return item;
  }
  return nullptr;
}

TReCheckSession::TPick TReCheckSession::Tick(const std::string& code) {
  TBaseItem* item = PickerItem(code);
  if (!item) return TPick::kUnknown;
  TItem& selection = engine_->ProposedItems();
  if (item->ItemType == 2) {
    SetAddItemFlag(*item, 2);
    return AddToSelection(selection, *item) == 0 ? TPick::kAdded : TPick::kAlreadyChosen;
  }
  if (AddToSelection(selection, *item) != 0) return TPick::kAlreadyChosen;
  SetAddItemFlag(*item, 2);
  return TPick::kAdded;
}

TReCheckSession::TPick TReCheckSession::Untick(const std::string& code) {
  TItem& selection = engine_->ProposedItems();
  TBaseItem* found = nullptr;
  if (!FindInTree(selection, code, found) || !found) return TPick::kNotChosen;
  if (found->IsAddItem == 0) return TPick::kProposedKept;
  return RemoveMemberByCode(selection, *found) == 0 ? TPick::kRemoved : TPick::kNotChosen;
}

std::string TReCheckSession::Register(const std::string& contractCode, INotices& notices) {
  return engine_->RegisterReCheck(contractCode, notices);
}

std::string TReCheckSession::PrintRefusal() const {
  return engine_->GroupCount() == 0 ? "请先查询要打印的体检人员。" : std::string();
}

void TReCheckSession::Print() {
  const std::string barID = engine_->LastVisit().BarID;
  IPrintService* print = Host().GetPrintService();
  if (!print) throw Exception("The workstation offers no print service");
  print->SetParam("BarID", barID);
  Host().GetPrintService()->PrintReport(kFormTemplate);
}

}  // namespace korva
