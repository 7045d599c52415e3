/*
 * Gathers what a re-check notice prints from a loaded TFullCheckResult, prints it through the
 * host's print service and logs each printed copy in TJReCheckNotice. Build must run first: it
 * refuses per Refusal, then fills the examinee fields, the deadline, the finding lines of the last
 * visit group and the proposed re-check items. Fields, Print and Record only read those members.
 * MarkDelivered updates a logged row, and EmployerExaminees sorts an employer's visits into due
 * and refused with the same Refusal.
 */
#include "recheck/ReCheckNotice.h"

#include <cmath>
#include <map>

#include "catalogue/BaseItem.h"
#include "catalogue/Item.h"
#include "common/Exceptions.h"
#include "common/Format.h"
#include "common/Strings.h"
#include "persist/DBObject.h"
#include "plugin/SingleComm.h"
#include "recheck/FullCheckResult.h"
#include "records/CheckResultInput.h"
#include "records/CheckResults.h"
#include "records/CheckUpPerson.h"

namespace korva {
namespace {

TBaseDBConnPool& SharedPool() { return *TSingleComm::Instance().Pool(); }

IWinMain& Host() {
  IWinMain* host = TSingleComm::Instance().WinMain();
  if (!host) throw Exception("The workstation has not initialised the library");
  return *host;
}

// Two limits form a range, joined by "～" instead of "-" when either starts with a minus, e.g. "-5"
// and "5" give "-5～5"; one limit gives a "≤" or "≥" bound.
std::string LimitsText(const std::string& lower, const std::string& upper) {
  if (lower.empty() && upper.empty()) return {};
  if (lower.empty()) return "≤" + upper;
  if (upper.empty()) return "≥" + lower;
  return lower + (lower[0] == '-' || upper[0] == '-' ? "～" : "-") + upper;
}

// "收缩压 145 mmHg（异常，参考范围 90-140）"; limits as stored with the result.
std::string Finding(const TCheckResults& r,
                    const std::map<std::string, std::pair<std::string, std::string>>& stored) {
  // The item name falls back to its code; units are appended only after a value.
  std::string text = Trim(r.ItemName.empty() ? r.ItemCode : r.ItemName);
  const std::string value = Trim(r.ResultValue);
  if (!value.empty()) text += " " + value + (Trim(r.Units).empty() ? "" : " " + Trim(r.Units));
  std::string lower = Trim(r.LowerLimit), upper = Trim(r.UpLimit);
  // An entry stored for the item code replaces the result's own limits, even when the stored
  // limits are empty.
  if (const auto it = stored.find(r.ItemCode); it != stored.end())
    lower = Trim(it->second.first), upper = Trim(it->second.second);
  std::string note = r.ResultFlagText();
  // The range is shown only beside a value, joined to any flag text with a full-width comma.
  if (!value.empty() && !LimitsText(lower, upper).empty())
    note += (note.empty() ? "" : "，") + std::string("参考范围 ") + LimitsText(lower, upper);
  return note.empty() ? text : text + "（" + note + "）";
}

}  // namespace

const char* TReCheckNotice::CopyName(TCopy copy) {
  return copy == TCopy::kWorker ? "劳动者" : "用人单位";
}

const char* TReCheckNotice::Template(TCopy copy) {
  return copy == TCopy::kWorker ? kWorkerTemplate : kEmployerTemplate;
}

std::string TReCheckNotice::Refusal(TFullCheckResult& engine) {
  // Checked in this order, so only the first reason applies; an empty string means a notice may be
  // printed.
  if (engine.GroupCount() == 0) return "没有初检登记，不能打印复查通知书。";
  if (engine.HasOpenReCheck()) return "已经进行过复检登记，不需要复查通知书。";
  if (engine.ReCheckCodes().empty()) return "没有需要复查的项目，不需要复查通知书。";
  return {};
}

void TReCheckNotice::Build(TFullCheckResult& engine) {
  const std::string refusal = Refusal(engine);
  if (!refusal.empty()) throw Exception(refusal);
  const TCheckUpPerson& first = engine.FirstVisit();
  const TCheckUpPerson& last = engine.LastVisit();
  firstBarID_ = first.BarID;
  barID_ = last.BarID;
  name_ = first.Name;
  employer_ = first.NameOfUnits;
  hazardName_ = first.HazardName;
  // The exam date is the latest visit's conclusion date, else its registration date, else empty.
  const TDateTime examined = last.MainDate != 0 ? last.MainDate : last.RegDate;
  examDate_ = examined != 0 ? FormatDate(examined) : std::string();
  // CardYears above 0 is used first; otherwise the WorkAge text is taken as stored.
  exposureYears_ =
      first.CardYears > 0 ? std::to_string(first.CardYears) + "年" : Trim(first.WorkAge);
  institution_.clear();
  // Without a host the institution stays empty instead of raising.
  if (IWinMain* host = TSingleComm::Instance().WinMain())
    institution_ = Trim(TSingleComm::GetParamValue(host->GetSysParams(), kInstitutionParam));
  // The deadline reads the database itself, so it can raise after the fields above are already
  // set.
  deadline_ = TReCheckDeadline::For(first);

  // The limits stored with the latest visit's results.
  std::map<std::string, std::pair<std::string, std::string>> stored;
  {
    TDBObject reader(SharedPool());
    reader.InitObject();
    reader.OpenSQL(FormatSQL(
        "select ItemCode, LowerLimit, UpLimit from TJCheckResultLimits where BarID = '%s'",
        last.BarID));
    for (TDataSet* ds = reader.GetDataSet(); !ds->Eof(); ds->Next())
      stored[ds->FieldByName("ItemCode").AsString()] = {ds->FieldByName("LowerLimit").AsString(),
                                                        ds->FieldByName("UpLimit").AsString()};
  }

  // The latest visit's results concluded "4": a combined item on one line with its
  // members that are abnormal or concluded "4" themselves.
  findings_.clear();
  std::vector<std::string> lines;
  // Results are read as runs: a type 1 entry followed by type 0 entries, a run ending at a null
  // entry or a different type.
  const TCheckResultInput& group = engine.GroupByKey(engine.GroupKey(engine.GroupCount() - 1));
  const int count = group.ResultList().Count();
  for (int i = 0; i < count; ++i) {
    const TCheckResults* r = group.Result(i);
    if (!r || r->ItemType != 1) continue;
    std::string members;
    int j = i + 1;
    for (; j < count && group.Result(j) && group.Result(j)->ItemType == 0; ++j) {
      const TCheckResults* m = group.Result(j);
      // A combined item concluded "4" gathers members concluded "4" or flagged 2 or 3 onto its own
      // line; under any other combined item, each member concluded "4" gets a line of its own.
      if (r->tijianjielun == "4" &&
          (m->tijianjielun == "4" || m->ResultFlag == 2 || m->ResultFlag == 3))
        members += (members.empty() ? "" : "；") + Finding(*m, stored);
      else if (r->tijianjielun != "4" && m->tijianjielun == "4")
        lines.push_back(Finding(*m, stored));
    }
    if (r->tijianjielun == "4") {
      const std::string name = Trim(r->ItemName.empty() ? r->ItemCode : r->ItemName);
      lines.push_back(members.empty() ? name : name + "：" + members);
    }
    // Skips the members just read; the loop's ++i then lands on the entry that ended the run.
    i = j - 1;
  }
  // Single items of no combined item (after the separator, or all of them when the
  // visit has no combined item).
  bool pastSeparator = false;
  // Single items are taken in this pass only after the first null entry, or anywhere when the
  // group has no combined item.
  bool anyCombined = false;
  for (int i = 0; i < count; ++i)
    anyCombined = anyCombined || (group.Result(i) && group.Result(i)->ItemType == 1);
  for (int i = 0; i < count; ++i) {
    const TCheckResults* r = group.Result(i);
    if (!r) {
      pastSeparator = true;
      continue;
    }
    if ((pastSeparator || !anyCombined) && r->ItemType == 0 && r->tijianjielun == "4")
      lines.push_back(Finding(*r, stored));
  }
  // Past the limit, the first kMaxFindingLines-1 lines are kept plus a count line; e.g. with a
  // limit of 10 and 14 lines, 9 are kept and the last counts 5 more.
  if (static_cast<int>(lines.size()) > kMaxFindingLines) {
    const size_t rest = lines.size() - (kMaxFindingLines - 1);
    lines.resize(kMaxFindingLines - 1);
    lines.push_back("……另有 " + std::to_string(rest) + " 项");
  }
  findings_ = lines;

  items_.clear();
  // Follows the proposal's member order, with the name falling back to the code.
  for (const TBaseItem* m : engine.ProposeReCheckItems().Members())
    items_.push_back(Trim(m->ItemName.empty() ? m->ItemCode : m->ItemName));
}

std::string TReCheckNotice::Recipient(TCopy copy) const {
  return copy == TCopy::kWorker ? name_ : employer_;
}

std::vector<std::pair<std::string, std::string>> TReCheckNotice::Fields() const {
  std::string findings, items, hazards;
  // The ';'-separated HazardName becomes a list joined by "、" with blank pieces dropped; findings
  // go one per line.
  for (const std::string& piece : SplitList(hazardName_, ';'))
    if (!Trim(piece).empty()) hazards += (hazards.empty() ? "" : "、") + Trim(piece);
  for (const std::string& line : findings_) findings += (findings.empty() ? "" : "\n") + line;
  for (const std::string& item : items_) items += (items.empty() ? "" : "、") + item;
  // An unknown deadline prints placeholder text, while DeadlineDays still shows the days that
  // would apply.
  return {{"Institution", institution_},
          {"ExamDate", examDate_},
          {"ExposureYears", exposureYears_},
          {"Hazards", hazards},
          {"Findings", findings},
          {"ReCheckItems", items},
          {"Deadline", deadline_.Known() ? deadline_.DateText() : "（未定）"},
          {"DeadlineDays", std::to_string(deadline_.Days())},
          {"DeadlineSpan", deadline_.Span()},
          {"NoticeFirstBarID", firstBarID_}};
}

void TReCheckNotice::Print(IPrintService& print, TCopy copy) const {
  // BarID is the latest visit's; the first visit's bar code goes out as NoticeFirstBarID.
  print.SetParam("BarID", barID_);
  for (const auto& [name, value] : Fields()) print.SetParam(name, value);
  print.SetParam("Recipient", Recipient(copy));
  print.PrintReport(Template(copy));
}

int TReCheckNotice::Record(TCopy copy, const std::string& printedBy) const {
  TDBObject writer(SharedPool());
  writer.InitObject();
  // An unknown deadline is stored as SQL NULL, a known one as the quoted date text.
  const std::string deadline = deadline_.Known() ? "'" + deadline_.DateText() + "'" : "NULL";
  writer.Operator().ExecSQL(FormatSQL(
      "Insert Into TJReCheckNotice (FirstBarID, Copy, Recipient, Deadline, PrintedAt, PrintedBy, "
      "DeliveredHow) Values ('%s', '%s', '%s', %s, '%s', '%s', '')",
      firstBarID_, CopyName(copy), Recipient(copy), deadline, FormatDateTime(Now()), printedBy));
  int id = -1;
  // id starts at -1 and is returned as GetIdentity leaves it.
  writer.Operator().GetIdentity(writer.GetIdentitySQL(), id);
  return id;
}

void TReCheckNotice::PrintAndRecord(TCopy copy) const {
  IWinMain& host = Host();
  IPrintService* print = host.GetPrintService();
  if (!print) throw Exception("The workstation offers no print service");
  // Printing comes first, so a print that raises logs nothing; without a logged-in user PrintedBy
  // is empty.
  Print(*print, copy);
  IUser* user = host.GetCurrentUser();
  Record(copy, user ? user->UserName() : std::string());
}

bool TReCheckNotice::MarkDelivered(int id, TDateTime deliveredAt, const std::string& how) {
  TDBObject writer(SharedPool());
  writer.InitObject();
  // The row is looked up first, so an unknown ID returns false without running the update.
  writer.OpenSQL(FormatSQL("select ID from TJReCheckNotice where ID = %d", id));
  if (writer.GetDataSet()->IsEmpty()) return false;
  writer.Operator().ExecSQL(
      FormatSQL("Update TJReCheckNotice Set DeliveredAt = '%s', DeliveredHow = '%s' where ID = %d",
                FormatDateTime(deliveredAt), how, id));
  return true;
}

void TReCheckNotice::EmployerExaminees(const std::string& employer, std::vector<std::string>& due,
                                       std::vector<std::pair<std::string, std::string>>& refused) {
  due.clear();
  refused.clear();
  // Lists rows of the base view with IsReCheck 1, an empty FirstBarID and this employer's name, in
  // bar-code order.
  std::vector<std::string> bars;
  {
    TDBObject reader(SharedPool());
    reader.InitObject();
    reader.OpenSQL(
        FormatSQL("select BarID from TJPersonBaseView where IsReCheck = 1 and FirstBarID = '' and "
                  "NameOfUnits = '%s' order by BarID",
                  employer));
    for (TDataSet* ds = reader.GetDataSet(); !ds->Eof(); ds->Next())
      bars.push_back(ds->FieldByName("BarID").AsString());
  }
  // One engine is reloaded for each bar code, so Refusal sees only the examinee just loaded; a
  // load that raises stops the loop with due and refused partly filled.
  TFullCheckResult engine;
  for (const std::string& bar : bars) {
    engine.Load("BarID = " + QuotedSql(bar));
    const std::string refusal = Refusal(engine);
    if (refusal.empty())
      due.push_back(bar);
    else
      refused.emplace_back(bar, refusal);
  }
}

}  // namespace korva
