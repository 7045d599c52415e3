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
  if (t.empty() || t.size() > 6) return false;
  for (char c : t)
    if (c < '0' || c > '9') return false;
  days = std::stoi(t);
  return days > 0;
}

}  // namespace

TReCheckDeadline TReCheckDeadline::For(const TCheckUpPerson& firstVisit) {
  TReCheckDeadline d;
  d.fromConclusion_ = firstVisit.MainDate != 0;
  d.from_ = std::floor(d.fromConclusion_ ? firstVisit.MainDate : firstVisit.RegDate);

  // The smallest days of the examinee's hazards; of two alike, the hazard named first.
  const std::vector<std::string> hazards = Hazards(firstVisit.HazardName);
  bool fromHazard = false;
  if (!hazards.empty()) {
    std::string list;
    for (const std::string& h : hazards) list += (list.empty() ? "" : ", ") + QuotedSql(h);
    std::map<std::string, int> days;
    TDBObject reader(*TSingleComm::Instance().Pool());
    reader.InitObject();
    reader.OpenSQL(
        Format("select HazardName, Days from TJReCheckDeadline where HazardName in (%s)", list));
    for (TDataSet* ds = reader.GetDataSet(); !ds->Eof(); ds->Next())
      days[Trim(ds->FieldByName("HazardName").AsString())] = ds->FieldByName("Days").AsInteger();
    for (const std::string& h : hazards) {
      const auto it = days.find(h);
      if (it == days.end() || it->second <= 0) continue;
      if (!fromHazard || it->second < d.days_) {
        d.days_ = it->second;
        d.basis_ = "职业危害“" + h + "”";
        fromHazard = true;
      }
    }
  }
  if (!fromHazard) {
    std::string value;
    if (IWinMain* host = TSingleComm::Instance().WinMain())
      value = TSingleComm::GetParamValue(host->GetSysParams(), kDaysParam);
    int days = 0;
    if (Trim(value).empty()) {
      d.basis_ = "默认";
    } else if (ReadDays(value, days)) {
      d.days_ = days;
      d.basis_ = std::string("系统参数 ") + kDaysParam;
    } else {
      d.basis_ = std::string("默认（系统参数 ") + kDaysParam + " 的值“" + Trim(value) + "”无效）";
    }
  }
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
