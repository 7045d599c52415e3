/*
 * Runs the re-check window's workflow on one owned TFullCheckResult engine: search, load by bar
 * code, refusal checks, item proposal and picking, registration and printing. Every step after
 * Load reads the engine's currently loaded examinee, so Load must come first. The item picker is
 * built lazily on the engine's proposal and must be destroyed before the engine. Database work
 * goes through the plug-in context's shared pool, and printing through the host's print service.
 */
#include "recheck/ReCheckSession.h"

#include "catalogue/BaseItem.h"
#include "catalogue/Item.h"
#include "common/Exceptions.h"
#include "common/Format.h"
#include "common/Log.h"
#include "persist/DBObject.h"
#include "plugin/SingleComm.h"
#include "recheck/PersonSearch.h"
#include "recheck/QueryConditions.h"
#include "records/CheckUpPerson.h"
#include "records/JpegImage.h"
#include "records/Photo.h"

namespace korva {
namespace {

// Dereferences the pool held by the TSingleComm singleton, so the plug-in context must hold a pool
// before this is called.
TBaseDBConnPool& SharedPool() { return *TSingleComm::Instance().Pool(); }

// Raises instead of returning null, so callers can use the host directly.
IWinMain& Host() {
  IWinMain* host = TSingleComm::Instance().WinMain();
  if (!host) throw Exception("The workstation has not initialised the library");
  return *host;
}

}  // namespace

TReCheckSession::TReCheckSession() : engine_(std::make_unique<TFullCheckResult>()) {}

// The picker is destroyed first: freeing the engine first would leave the picker on a destroyed
// proposal.
TReCheckSession::~TReCheckSession() {
  picker_.reset();  // it borrows the engine's proposal
  engine_.reset();
}

void TReCheckSession::Search(const std::string& condition, TDBObjectList& found) {
  TPersonSearch(kBaseFilter).Run(condition, found);
}

bool TReCheckSession::SavedCondition(const std::string& name, std::string& condition) {
  return TQueryConditions(TPersonSearch::kSource).Condition(name, condition);
}

// The bar code is passed twice: quoted by QuotedSql into the SQL condition, and as given.
void TReCheckSession::Load(const std::string& barID) {
  engine_->Load("BarID = " + QuotedSql(barID), barID);
}

// The checks run in this order and the first that fails is returned. The later checks read
// FirstVisit(), which needs at least one loaded group.
std::string TReCheckSession::RegistrationRefusal() {
  if (engine_->GroupCount() == 0) return "没有初检登记无法复检。";
  if (!engine_->FirstVisit().IsReCheck) return "该体检人员的初检结论不需要复检。";
  if (engine_->HasOpenReCheck()) return "已经进行过复检登记。";
  return {};
}

// Any row in the result set means the contract exists; the ID read is not used.
bool TReCheckSession::ContractExists(const std::string& code) {
  TDBObject reader(SharedPool());
  reader.InitObject();
  reader.OpenSQL(FormatSQL("select ID from TJContract where Code = '%s'", code));
  return !reader.GetDataSet()->IsEmpty();
}

TItem& TReCheckSession::Propose() { return engine_->ProposeReCheckItems(); }

// Created on the first Tick or Untick and reused by every later call.
TItemPicker& TReCheckSession::Picker() {
  if (!picker_) picker_ = std::make_unique<TItemPicker>(engine_->ProposedItems());
  return *picker_;
}

TReCheckSession::TPick TReCheckSession::Tick(const std::string& code) { return Picker().Tick(code); }

TReCheckSession::TPick TReCheckSession::Untick(const std::string& code) {
  return Picker().Untick(code);
}

// Any exception is logged and then rethrown unchanged by the bare throw.
std::string TReCheckSession::Register(const std::string& contractCode, INotices& notices) {
  try {
    return engine_->RegisterReCheck(contractCode, notices);
  } catch (...) {
    // Every workstation registers through here: one line for support per failure.
    const std::string firstBarID = engine_->GroupCount() > 0 ? engine_->FirstVisit().BarID : "";
    TLog::Error(std::string(kRegisterFailed) + " 初检条码 " + firstBarID + "，合同 '" + contractCode +
                "': " + CurrentErrorMessage());
    throw;
  }
}

std::string TReCheckSession::PrintRefusal() const {
  return engine_->GroupCount() == 0 ? "请先查询要打印的体检人员。" : std::string();
}

namespace {

std::string PhotoNotice(const std::string& reason) { return "照片无法显示：" + reason; }

}  // namespace

// The image is cleared first, so every false return leaves it empty. A missing examinee or photo
// gives false without a notice; only a decode exception is reported.
bool TReCheckSession::Photo(int boxWidth, int boxHeight, TJpegImage& image, INotices& notices) {
  image.Clear();
  if (engine_->GroupCount() == 0) return false;
  TPhoto* photo = engine_->FirstVisit().GetPhoto();
  if (!photo || photo->IsEmpty()) return false;
  try {
    return photo->DecodeFor(boxWidth, boxHeight, image);
  } catch (const std::exception& e) {
    notices.Warning(PhotoNotice(e.what()));
    return false;
  }
}

// Probes the last visit's photo, not the first visit's one that Photo shows; a decode failure only
// warns and printing goes ahead.
void TReCheckSession::Print(INotices& notices) {
  TPhoto* photo = engine_->LastVisit().GetPhoto();
  if (photo && !photo->IsEmpty()) {
    // Tried at a small size: whether it decodes is all that matters here.
    TJpegImage probe;
    try {
      photo->DecodeFor(64, 64, probe);
    } catch (const std::exception& e) {
      notices.Warning("登记表将不带照片打印。" + PhotoNotice(e.what()));
    }
  }
  Print();
}

// The print service is given the last visit's bar code as its BarID parameter before the form
// template is printed.
void TReCheckSession::Print() {
  const std::string barID = engine_->LastVisit().BarID;
  IPrintService* print = Host().GetPrintService();
  if (!print) throw Exception("The workstation offers no print service");
  print->SetParam("BarID", barID);
  Host().GetPrintService()->PrintReport(kFormTemplate);
}

}  // namespace korva
