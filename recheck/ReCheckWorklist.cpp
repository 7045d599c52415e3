/*
 * Reads every first visit concluded for re-check in one SQL statement, fills a TWorkRow per result
 * row, and computes each row's deadline and state in code. The hazard and state filters are
 * applied after reading, while the employer and date filters become SQL conditions. Stats folds
 * the rows into per-employer counts, and Csv, Json and StatsCsv turn rows and counts into text.
 * Waiver records in TJReCheckWaiver are written and removed here, and the waiver reasons are read
 * from the TJDict dictionary.
 */
#include "recheck/ReCheckWorklist.h"

#include <cmath>
#include <cstdio>
#include <map>

#include "common/Exceptions.h"
#include "common/Format.h"
#include "common/Strings.h"
#include "persist/DBObject.h"
#include "plugin/SingleComm.h"
#include "recheck/ReCheckDeadline.h"

namespace korva {
namespace {

// Dereferences the TSingleComm singleton's pool, which must exist.
TBaseDBConnPool& SharedPool() { return *TSingleComm::Instance().Pool(); }

// The latest re-check visit is found through IX_TJPersonRecs_FirstBarID, the
// notices through IX_TJReCheckNotice_FirstBarID, the waiver by its key; the first
// visits themselves through IX_TJPersonRecs_ReCheckUnit.
constexpr const char* kListSQL =
    "select p.BarID, p.Name, p.Sex, p.NameOfUnits, p.HazardName, p.RegDate, p.MainDate, "
    "(select count(*) from TJReCheckNotice n where n.FirstBarID = p.BarID) as Notices, "
    "r.BarID as ReBarID, r.TestID as ReTestID, r.IsCheckFlag as ReConcluded, "
    "w.Reason, w.Note "
    "from TJPersonRecs p "
    "left join TJPersonRecs r on r.FirstBarID = p.BarID and r.TestID = "
    "(select max(x.TestID) from TJPersonRecs x where x.FirstBarID = p.BarID) "
    "left join TJReCheckWaiver w on w.FirstBarID = p.BarID "
    "where p.IsReCheck = 1 and p.FirstBarID = '' %s"
    "order by p.NameOfUnits, p.BarID";

// Splits the semicolon-separated list and compares each trimmed piece exactly. For example, "噪声;
// 粉尘" matches "粉尘" but not "粉".
bool HasHazard(const std::string& list, const std::string& hazard) {
  for (const std::string& piece : SplitList(list, ';'))
    if (Trim(piece) == hazard) return true;
  return false;
}

// A null or blank field gives 0, the "no date" value. Any other value is floored, dropping the
// time of day.
TDateTime DateOf(TDataSet* ds, const char* name) {
  const TField& f = ds->FieldByName(name);
  if (f.IsNull() || Trim(f.AsString()).empty()) return 0;
  return std::floor(f.AsDateTime());
}

// Text is quoted only when it contains a comma, a quote, CR or LF, and inner quotes are doubled:
// a"b becomes "a""b".
std::string CsvField(const std::string& text) {
  if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
  std::string out = "\"";
  for (char c : text) out += c == '"' ? std::string("\"\"") : std::string(1, c);
  return out + "\"";
}

std::string JsonText(const std::string& s) {
  std::string out = "\"";
  for (unsigned char c : s) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\u%04x", c);
      out += buf;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

// A 0 date is written as empty text rather than formatted.
std::string DateText(TDateTime d) { return d == 0 ? std::string() : FormatDate(d); }

}  // namespace

// For example, 10 concluded with 3 not to be done and 6 completed gives 6 / 7 = 0.857, which
// Percent shows as "85.7%".
double TEmployerStats::CompletionRate() const {
  const int due = concluded - notToBeDone;
  return due > 0 ? static_cast<double>(completed) / due : 0.0;
}

// Each test runs in this order, so a concluded re-check beats a waiver, and a waiver beats the
// deadline. Overdue comes before registered, so an open visit past its deadline shows as overdue.
// With a deadline of day 45000, a today of 45000.7 floors to 45000 and is not overdue; 45001.2 is.
TWorkState TReCheckWorklist::StateOf(const TWorkRow& row, TDateTime today) {
  if (!row.reCheckBarID.empty() && row.reCheckConcluded) return TWorkState::kCompleted;
  if (!row.reason.empty()) return TWorkState::kNotToBeDone;
  if (row.deadline != 0 && std::floor(today) > row.deadline) return TWorkState::kOverdue;
  if (!row.reCheckBarID.empty()) return TWorkState::kRegistered;
  if (row.notices > 0) return TWorkState::kNotified;
  return TWorkState::kNotNotified;
}

std::vector<TWorkRow> TReCheckWorklist::List(const TWorkFilter& filter, TDateTime today) {
  std::string where;
  if (!filter.employer.empty()) where += "and p.NameOfUnits = " + QuotedSql(filter.employer) + " ";
  // No flooring is applied to from, so the boundary is whatever FormatDate(from) writes.
  if (filter.from != 0) where += "and p.RegDate >= '" + FormatDate(filter.from) + "' ";
  // RegDate may carry a time: everything before the next day's midnight.
  if (filter.to != 0) where += "and p.RegDate < '" + FormatDate(std::floor(filter.to) + 1) + "' ";

  // The rules are read once here and used for every row's deadline.
  const TReCheckDeadline::TRules rules = TReCheckDeadline::TRules::Read();
  std::vector<TWorkRow> rows;
  TDBObject reader(SharedPool());
  reader.InitObject();
  reader.OpenSQL(Format(kListSQL, where));
  for (TDataSet* ds = reader.GetDataSet(); !ds->Eof(); ds->Next()) {
    TWorkRow row;
    row.hazards = ds->FieldByName("HazardName").AsString();
    // The hazard filter runs before the other fields are read, so skipped rows cost no further
    // field reads.
    if (!filter.hazard.empty() && !HasHazard(row.hazards, filter.hazard)) continue;
    row.barID = ds->FieldByName("BarID").AsString();
    row.name = ds->FieldByName("Name").AsString();
    row.sex = ds->FieldByName("Sex").AsString();
    row.employer = ds->FieldByName("NameOfUnits").AsString();
    row.regDate = DateOf(ds, "RegDate");
    row.conclusionDate = DateOf(ds, "MainDate");
    row.notices = ds->FieldByName("Notices").AsInteger();
    // A null ReBarID means the left join found no re-check visit, so the row keeps an empty
    // reCheckBarID.
    if (!ds->FieldByName("ReBarID").IsNull()) {
      row.reCheckBarID = ds->FieldByName("ReBarID").AsString();
      row.reCheckTestID = ds->FieldByName("ReTestID").AsInteger();
      row.reCheckConcluded = ds->FieldByName("ReConcluded").AsInteger() != 0;
    }
    if (!ds->FieldByName("Reason").IsNull()) {
      row.reason = ds->FieldByName("Reason").AsString();
      row.note = ds->FieldByName("Note").AsString();
    }
    const TReCheckDeadline d =
        TReCheckDeadline::For(row.conclusionDate, row.regDate, row.hazards, rules);
    // An unknown deadline is stored as 0, which StateOf never treats as overdue.
    row.deadline = d.Known() ? d.Date() : 0;
    row.state = StateOf(row, today);
    // The state filter is applied here rather than in SQL because the state depends on today and
    // on the computed deadline.
    if (filter.state && *filter.state != row.state) continue;
    rows.push_back(std::move(row));
  }
  return rows;
}

// Each row is counted twice, once under its employer and once in the total. The std::map keeps the
// employers in byte order of their names.
std::vector<TEmployerStats> TReCheckWorklist::Stats(const std::vector<TWorkRow>& rows) {
  std::map<std::string, TEmployerStats> by;
  TEmployerStats total;
  total.employer = "合计";
  for (const TWorkRow& r : rows) {
    for (TEmployerStats* s : {&by[r.employer], &total}) {
      ++s->concluded;
      if (r.notices > 0) ++s->notified;
      if (!r.reCheckBarID.empty()) ++s->registered;
      if (r.state == TWorkState::kCompleted) ++s->completed;
      if (r.state == TWorkState::kOverdue) ++s->overdue;
      if (r.state == TWorkState::kNotToBeDone) ++s->notToBeDone;
    }
  }
  std::vector<TEmployerStats> out;
  for (auto& [name, s] : by) {
    s.employer = name;
    out.push_back(s);
  }
  // With one employer the total would only repeat its line, so it is added only for two or more.
  if (out.size() > 1) out.push_back(total);
  return out;
}

const char* TReCheckWorklist::StateName(TWorkState state) {
  switch (state) {
    case TWorkState::kNotNotified:
      return "未通知";
    case TWorkState::kNotified:
      return "已通知";
    case TWorkState::kRegistered:
      return "已登记";
    case TWorkState::kCompleted:
      return "已完成";
    case TWorkState::kOverdue:
      return "逾期";
    case TWorkState::kNotToBeDone:
      return "不再复检";
  }
  return "";
}

const char* TReCheckWorklist::StateKey(TWorkState state) {
  switch (state) {
    case TWorkState::kNotNotified:
      return "not-notified";
    case TWorkState::kNotified:
      return "notified";
    case TWorkState::kRegistered:
      return "registered";
    case TWorkState::kCompleted:
      return "completed";
    case TWorkState::kOverdue:
      return "overdue";
    case TWorkState::kNotToBeDone:
      return "not-to-be-done";
  }
  return "";
}

// Accepts either the English key or the Chinese name and tries the states in declaration order.
bool TReCheckWorklist::ParseState(const std::string& text, TWorkState& state) {
  for (TWorkState s : {TWorkState::kNotNotified, TWorkState::kNotified, TWorkState::kRegistered,
                       TWorkState::kCompleted, TWorkState::kOverdue, TWorkState::kNotToBeDone}) {
    if (text == StateKey(s) || text == StateName(s)) {
      state = s;
      return true;
    }
  }
  return false;
}

std::vector<std::string> TReCheckWorklist::Reasons() {
  std::vector<std::string> out;
  TDBObject reader(SharedPool());
  reader.InitObject();
  reader.OpenSQL(FormatSQL(
      "select DictName from TJDict where ParentDictID = '%s' order by DictID", kReasonGroup));
  for (TDataSet* ds = reader.GetDataSet(); !ds->Eof(); ds->Next())
    out.push_back(ds->FieldByName("DictName").AsString());
  return out;
}

// The reason is trimmed both for the empty check and when stored; the note is stored as given.
void TReCheckWorklist::RecordNotToBeDone(const std::string& barID, const std::string& reason,
                                         const std::string& note,
                                         const std::string& recordedBy) {
  if (Trim(reason).empty()) throw Exception("请填写不再复检的原因。");
  TDBObject writer(SharedPool());
  writer.InitObject();
  // Refuses any bar code that is not a first visit concluded for re-check before anything is
  // written.
  writer.OpenSQL(FormatSQL(
      "select BarID from TJPersonRecs where BarID = '%s' and IsReCheck = 1 and FirstBarID = ''",
      barID));
  if (writer.GetDataSet()->IsEmpty()) throw Exception("没有此初检记录：" + barID);
  // Replaced in one transaction, so a record is never lost half way.
  IDBOperator& op = writer.Operator();
  // Delete then insert keeps at most one waiver per first visit. Any failure rolls back both
  // statements and rethrows.
  op.BeginTrans();
  try {
    op.ExecSQL(FormatSQL("Delete From TJReCheckWaiver where FirstBarID = '%s'", barID));
    op.ExecSQL(FormatSQL(
        "Insert Into TJReCheckWaiver (FirstBarID, Reason, Note, RecordedAt, RecordedBy) "
        "Values ('%s', '%s', '%s', '%s', '%s')",
        barID, Trim(reason), note, FormatDateTime(Now()), recordedBy));
    op.CommitTrans();
  } catch (...) {
    op.RollbackTrans();
    throw;
  }
}

// The lookup comes first only so that a missing record can return false.
bool TReCheckWorklist::ClearNotToBeDone(const std::string& barID) {
  TDBObject writer(SharedPool());
  writer.InitObject();
  writer.OpenSQL(FormatSQL("select FirstBarID from TJReCheckWaiver where FirstBarID = '%s'", barID));
  if (writer.GetDataSet()->IsEmpty()) return false;
  writer.Operator().ExecSQL(
      FormatSQL("Delete From TJReCheckWaiver where FirstBarID = '%s'", barID));
  return true;
}

std::string TReCheckWorklist::Csv(const std::vector<TWorkRow>& rows) {
  std::string out = "条码号,姓名,性别,用人单位,职业危害,登记日期,结论日期,复检期限,状态,通知书,复检条码号,不再复检原因,备注\r\n";
  for (const TWorkRow& r : rows) {
    const std::vector<std::string> fields = {
        r.barID, r.name, r.sex, r.employer, r.hazards, DateText(r.regDate),
        DateText(r.conclusionDate), DateText(r.deadline), StateName(r.state),
        std::to_string(r.notices), r.reCheckBarID, r.reason, r.note};
    // Every field but the first is preceded by a comma, and every line ends in CRLF.
    for (size_t i = 0; i < fields.size(); ++i) out += (i ? "," : "") + CsvField(fields[i]);
    out += "\r\n";
  }
  return out;
}

std::string TReCheckWorklist::Json(const std::vector<TWorkRow>& rows) {
  std::string out = "[";
  for (size_t i = 0; i < rows.size(); ++i) {
    const TWorkRow& r = rows[i];
    out += (i ? "," : "");
    // Notices is written as a JSON number; every other value, including empty dates, is written as
    // a string.
    out += "{\"BarID\":" + JsonText(r.barID) + ",\"Name\":" + JsonText(r.name) +
           ",\"Sex\":" + JsonText(r.sex) + ",\"NameOfUnits\":" + JsonText(r.employer) +
           ",\"HazardName\":" + JsonText(r.hazards) + ",\"RegDate\":" + JsonText(DateText(r.regDate)) +
           ",\"MainDate\":" + JsonText(DateText(r.conclusionDate)) +
           ",\"Deadline\":" + JsonText(DateText(r.deadline)) +
           ",\"State\":" + JsonText(StateKey(r.state)) +
           ",\"StateName\":" + JsonText(StateName(r.state)) +
           ",\"Notices\":" + std::to_string(r.notices) +
           ",\"ReCheckBarID\":" + JsonText(r.reCheckBarID) +
           ",\"Reason\":" + JsonText(r.reason) + ",\"Note\":" + JsonText(r.note) + "}";
  }
  return out + "]";
}

std::string TReCheckWorklist::Percent(double rate) { return FloatToFixed(rate * 100, 1) + "%"; }

std::string TReCheckWorklist::StatsCsv(const std::vector<TEmployerStats>& stats) {
  std::string out = "用人单位,需复检,已通知,已登记,已完成,逾期,不再复检,完成率\r\n";
  for (const TEmployerStats& s : stats)
    out += CsvField(s.employer) + "," + std::to_string(s.concluded) + "," +
           std::to_string(s.notified) + "," + std::to_string(s.registered) + "," +
           std::to_string(s.completed) + "," + std::to_string(s.overdue) + "," +
           std::to_string(s.notToBeDone) + "," + Percent(s.CompletionRate()) + "\r\n";
  return out;
}

}  // namespace korva
