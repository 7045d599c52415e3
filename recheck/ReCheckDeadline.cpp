/*
 * Computes a re-check date as the first visit's conclusion or registration day plus a number of
 * days, together with the wording that explains it. TRules holds hazard days and the system
 * parameter's text. For(firstVisit) reads only that examinee's hazards and the parameter, then
 * calls the four-argument For, which chooses the days and records their basis. The text accessors
 * format a result only when a start date exists.
 */
#include "recheck/ReCheckDeadline.h"

#include <cmath>
#include <map>

#include "common/Format.h"
#include "common/Strings.h"
#include "persist/DBObject.h"
#include "plugin/SingleComm.h"
#include "records/CheckUpPerson.h"

namespace korva {
namespace {

// The hazard names of HazardName, in order, each once.
std::vector<std::string> Hazards(const std::string& hazardName) {
  std::vector<std::string> names;
  // Pieces are trimmed and blank ones skipped, so a trailing ';' adds nothing; e.g. "Noise;
  // Dust;Noise;" gives Noise, Dust.
  for (const std::string& piece : SplitList(hazardName, ';')) {
    const std::string name = Trim(piece);
    if (name.empty()) continue;
    bool seen = false;
    for (const std::string& n : names) seen = seen || n == name;
    if (!seen) names.push_back(name);
  }
  return names;
}

// A whole number of days above 0; false otherwise.
bool ReadDays(const std::string& text, int& days) {
  const std::string t = Trim(text);
  // At most six digits keeps stoi within int range; signs, inner spaces and decimals fail, "030"
  // reads as 30, and "0" passes the digit test but returns false.
  if (t.empty() || t.size() > 6) return false;
  for (char c : t)
    if (c < '0' || c > '9') return false;
  days = std::stoi(t);
  return days > 0;
}

}  // namespace

namespace {

std::string DaysParam() {
  IWinMain* host = TSingleComm::Instance().WinMain();
  // Without a host the parameter text is empty, which later selects the default days.
  return host ? TSingleComm::GetParamValue(host->GetSysParams(), TReCheckDeadline::kDaysParam)
              : std::string();
}

void ReadHazardDays(const std::string& where, std::map<std::string, int>& days) {
  TDBObject reader(*TSingleComm::Instance().Pool());
  reader.InitObject();
  reader.OpenSQL("select HazardName, Days from TJReCheckDeadline" + where);
  for (TDataSet* ds = reader.GetDataSet(); !ds->Eof(); ds->Next()) {
    const int d = ds->FieldByName("Days").AsInteger();
    // Rows with days of 0 or less are dropped and names are trimmed to match Hazards; a name on
    // several rows keeps the last one read.
    if (d > 0) days[Trim(ds->FieldByName("HazardName").AsString())] = d;
  }
}

}  // namespace

TReCheckDeadline::TRules TReCheckDeadline::TRules::Read() {
  TRules rules;
  ReadHazardDays("", rules.hazardDays);
  rules.daysParam = DaysParam();
  return rules;
}

TReCheckDeadline TReCheckDeadline::For(const TCheckUpPerson& firstVisit) {
  // Only the examinee's own hazards are read.
  TRules rules;
  const std::vector<std::string> hazards = Hazards(firstVisit.HazardName);
  if (!hazards.empty()) {
    std::string list;
    // Names are passed through QuotedSql and joined with ", " into the in-list.
    for (const std::string& h : hazards) list += (list.empty() ? "" : ", ") + QuotedSql(h);
    ReadHazardDays(Format(" where HazardName in (%s)", list), rules.hazardDays);
  }
  rules.daysParam = DaysParam();
  return For(firstVisit.MainDate, firstVisit.RegDate, firstVisit.HazardName, rules);
}

TReCheckDeadline TReCheckDeadline::For(TDateTime mainDate, TDateTime regDate,
                                       const std::string& hazardName, const TRules& rules) {
  TReCheckDeadline d;
  // A MainDate of 0 counts as no conclusion date; the start is floored so the deadline falls on a
  // whole day.
  d.fromConclusion_ = mainDate != 0;
  d.from_ = std::floor(d.fromConclusion_ ? mainDate : regDate);

  // The smallest days of the examinee's hazards; of two alike, the hazard named first.
  bool fromHazard = false;
  for (const std::string& h : Hazards(hazardName)) {
    const auto it = rules.hazardDays.find(h);
    if (it == rules.hazardDays.end() || it->second <= 0) continue;
    // Strict less-than keeps the hazard named first on ties; e.g. Noise 60 and Dust 30 give 30
    // from Dust, while Noise 30 and Dust 30 give Noise.
    if (!fromHazard || it->second < d.days_) {
      d.days_ = it->second;
      d.basis_ = "职业危害“" + h + "”";
      fromHazard = true;
    }
  }
  if (!fromHazard) {
    const std::string& value = rules.daysParam;
    int days = 0;
    if (Trim(value).empty()) {
      // In this branch and the invalid one days_ keeps kDefaultDays; only the basis text differs.
      d.basis_ = "默认";
    } else if (ReadDays(value, days)) {
      d.days_ = days;
      d.basis_ = std::string("系统参数 ") + kDaysParam;
    } else {
      d.basis_ = std::string("默认（系统参数 ") + kDaysParam + " 的值“" + Trim(value) + "”无效）";
    }
  }
  // Without any start date date_ stays 0 and Known() is false; e.g. a start of 45000 plus 30 days
  // gives 45030.
  if (d.from_ > 0) d.date_ = d.from_ + d.days_;
  return d;
}

std::string TReCheckDeadline::DateText() const {
  return Known() ? FormatDate(date_) : std::string();
}

std::string TReCheckDeadline::Description() const {
  if (!Known()) return "无法计算（初检没有结论日期和登记日期）";
  return DateText() + "（" + Span() + "，按" + basis_ + "）";
}

std::string TReCheckDeadline::Span() const {
  if (!Known()) return {};
  return std::string("自初检") + (fromConclusion_ ? "结论" : "登记") + "日期 " + FormatDate(from_) +
         " 起 " + std::to_string(days_) + " 天";
}

}  // namespace korva
