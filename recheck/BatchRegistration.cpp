/*
 * Runs batch re-check registration: Examinees picks bar codes, Run passes each one to RegisterOne
 * and reports progress, and PrintForms prints the registered entries' forms as one batch. Inside
 * RegisterOne every failure becomes the entry's outcome and reason, so one examinee never stops
 * the batch.
 */
#include "recheck/BatchRegistration.h"

#include "catalogue/BaseItem.h"
#include "catalogue/Item.h"
#include "common/Exceptions.h"
#include "common/Format.h"
#include "common/Notices.h"
#include "persist/DBObject.h"
#include "plugin/HostInterfaces.h"
#include "plugin/SingleComm.h"
#include "recheck/ReCheckSession.h"
#include "recheck/ReCheckWorklist.h"
#include "records/CheckUpPerson.h"

namespace korva {
namespace {

constexpr const char* kRegisteredAlready = "已经进行过复检登记。";

std::string ItemNames(const TItem& item) {
  std::string out;
  // The first name gets no separator, so members A and B give "A、B".
  for (const TBaseItem* m : item.Members()) out += (out.empty() ? "" : "、") + m->ItemName;
  return out;
}

// Why the examinee's re-check is done with or will not happen; empty otherwise.
std::string Settled(const std::string& barID) {
  TDBObject reader(*TSingleComm::Instance().Pool());
  reader.InitObject();
  // A waiver is checked first, so it wins over completion, and its reason is prefixed with the
  // "不再复检" text that RegisterOne matches on.
  reader.OpenSQL(FormatSQL("select Reason from TJReCheckWaiver where FirstBarID = '%s'", barID));
  if (!reader.GetDataSet()->IsEmpty())
    return "不再复检：" + reader.GetDataSet()->FieldByName("Reason").AsString();
  // Only the latest visit under this first bar code counts: ordering by TestID descending puts it
  // first, and a non-zero IsCheckFlag there means done.
  reader.OpenSQL(FormatSQL(
      "select IsCheckFlag from TJPersonRecs where FirstBarID = '%s' order by TestID desc", barID));
  TDataSet* ds = reader.GetDataSet();
  if (!ds->IsEmpty() && ds->FieldByName("IsCheckFlag").AsInteger() != 0) return "复检已完成。";
  return {};
}

}  // namespace

std::vector<std::string> TBatchRegistration::Examinees(const std::string& employer) {
  std::vector<std::string> bars;
  TDBObject reader(*TSingleComm::Instance().Pool());
  reader.InitObject();
  reader.OpenSQL(FormatSQL(
      "select BarID from TJPersonRecs where IsReCheck = 1 and FirstBarID = '' and "
      "NameOfUnits = '%s' order by BarID",
      employer));
  for (TDataSet* ds = reader.GetDataSet(); !ds->Eof(); ds->Next())
    bars.push_back(ds->FieldByName("BarID").AsString());
  return bars;
}

TBatchRegistration::TBatchRegistration(std::string contractCode, bool dryRun)
    : contractCode_(std::move(contractCode)), dryRun_(dryRun) {
  // The contract is checked once, before any examinee, so a missing contract raises at
  // construction; an empty code skips the check.
  if (!contractCode_.empty() && !TReCheckSession().ContractExists(contractCode_))
    throw Exception("没有此合同: " + contractCode_);
}

TBatchEntry TBatchRegistration::RegisterOne(const std::string& barID) {
  TBatchEntry entry;
  entry.barID = barID;
  TReCheckSession session;  // a fresh engine: nothing carries over from the last examinee
  try {
    session.Load(barID);
    entry.name = session.Engine().FirstVisit().Name;
    // A later visit's bar code is refused: only a first visit's own bar code may start a
    // registration.
    if (session.Engine().FirstVisit().BarID != barID)
      throw Exception("不是初检条码号：" + barID);
    std::string refusal = Settled(barID);
    if (refusal.empty()) refusal = session.RegistrationRefusal();
    // Three refusals count as settled and give kSkipped: already registered, a waiver (matched by
    // prefix) or completed; any other refusal gives kFailed.
    if (!refusal.empty()) {
      // Those concluded otherwise or never loaded fail; the others are done with.
      entry.outcome = refusal == kRegisteredAlready || refusal.rfind("不再复检", 0) == 0 ||
                              refusal == "复检已完成。"
                          ? TBatchEntry::TOutcome::kSkipped
                          : TBatchEntry::TOutcome::kFailed;
      entry.reason = refusal;
      return entry;
    }
    const TItem& proposal = session.Propose();
    entry.items = ItemNames(proposal);
    if (proposal.Members().empty()) {
      entry.reason = "没有需要复检的项目。";
      return entry;
    }
    if (dryRun_) {
      entry.outcome = TBatchEntry::TOutcome::kWouldRegister;
      return entry;
    }
    // Notices are gathered outside the registration call so the warnings reach the entry whether
    // Register returns or throws.
    TCollectedNotices notices;
    try {
      entry.newBarID = session.Register(contractCode_, notices);
    } catch (const std::exception& e) {
      entry.warnings = notices.warnings;
      if (std::string(e.what()) == kRegisteredAlready) {  // another workstation was quicker
        entry.outcome = TBatchEntry::TOutcome::kSkipped;
        entry.reason = kRegisteredAlready;
      } else {
        entry.reason = std::string(TReCheckSession::kRegisterFailed) + e.what();
      }
      return entry;
    }
    entry.warnings = notices.warnings;
    entry.outcome = TBatchEntry::TOutcome::kRegistered;
  } catch (const std::exception& e) {
    entry.outcome = TBatchEntry::TOutcome::kFailed;
    entry.reason = e.what();
  }
  return entry;
}

std::vector<TBatchEntry> TBatchRegistration::Run(const std::vector<std::string>& barIDs,
                                                 const TProgress& progress) {
  std::vector<TBatchEntry> entries;
  const int total = static_cast<int>(barIDs.size());
  for (const std::string& bar : barIDs) {
    entries.push_back(RegisterOne(bar));
    // done counts the entries so far, so for three bar codes progress sees 1/3, 2/3 and 3/3;
    // returning false at 2/3 leaves two entries.
    if (progress && !progress(static_cast<int>(entries.size()), total, entries.back())) break;
  }
  return entries;
}

int TBatchRegistration::PrintForms(IPrintService& print, const std::vector<TBatchEntry>& entries) {
  bool due = false;
  // This first pass keeps a print batch from being opened when no entry was registered.
  for (const TBatchEntry& e : entries) due |= e.outcome == TBatchEntry::TOutcome::kRegistered;
  if (!due) return 0;
  print.BeginBatch();
  try {
    for (const TBatchEntry& e : entries) {
      if (e.outcome != TBatchEntry::TOutcome::kRegistered) continue;
      print.SetParam("BarID", e.newBarID);
      print.PrintReport(TReCheckSession::kFormTemplate);
    }
    return print.EndBatch();
  } catch (...) {
    // A document with a form missing would pass for the whole run: none is made.
    print.CancelBatch();
    throw;
  }
}

const char* TBatchRegistration::OutcomeName(TBatchEntry::TOutcome outcome) {
  switch (outcome) {
    case TBatchEntry::TOutcome::kRegistered:
      return "已登记";
    case TBatchEntry::TOutcome::kWouldRegister:
      return "将登记";
    case TBatchEntry::TOutcome::kSkipped:
      return "跳过";
    case TBatchEntry::TOutcome::kFailed:
      return "失败";
  }
  return "";
}

}  // namespace korva
