/*
 * Builds a side-by-side comparison of an examinee's visits. One column is made per distinct bar
 * code among the engine's groups, and a single query then reads every result of those bars. The
 * result rows are folded per item code, and only the items concluded "4" or present at a later
 * visit are kept. Each kept value is compared with the item's previous non-empty value. The rows
 * come out with every combined item followed by its member items.
 */
#include "recheck/VisitComparison.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <map>
#include <set>

#include "common/DateTime.h"
#include "common/Format.h"
#include "common/Strings.h"
#include "persist/DBObject.h"
#include "plugin/SingleComm.h"
#include "recheck/FullCheckResult.h"
#include "records/CheckResultInput.h"
#include "records/CheckUpPerson.h"
#include "records/ConclusionDict.h"
#include "records/ExaminationLabel.h"

namespace korva {
namespace {

// Every result of the visits with the item's catalogue data and the limits stored
// with the result; the same step filter and order as the pages.
constexpr const char* kResultsSql =
    "select A.BarID, A.TestID, A.ItemCode, A.ResultValue, A.Units, A.ResultFlag, "
    "A.tijianjielun, B.ItemName, B.ItemType, B.ItemsString, B.DispOrder, "
    "B.LowerLimit, B.UpLimit, L.BarID as LimitBarID, L.LowerLimit as StoredLower, "
    "L.UpLimit as StoredUpper from TJCheckResults A inner join TJItem B on A.ItemCode = "
    "B.ItemCode left join TJCheckResultLimits L on L.BarID = A.BarID and L.ItemCode = "
    "A.ItemCode and L.TestID = A.TestID where A.BarID in (%s) and B.IsHaveExamProcess = 1 "
    "order by B.DispOrder, A.ItemCode";

std::string FlagText(int flag) {
  // Any flag other than 1, 2 or 3 gives an empty text.
  switch (flag) {
    case 1:
      return "正常";
    case 2:
      return "异常";
    case 3:
      return "可疑";
    default:
      return {};
  }
}

// The whole text as a number (surrounding blanks allowed); false for anything else.
bool ReadNumber(const std::string& text, double& number) {
  const std::string t = Trim(text);
  if (t.empty()) return false;
  const char* begin = t.data();
  // from_chars rejects a leading '+', so one is skipped; " 5.2 " reads as 5.2, while "5.2mg"
  // fails.
  if (*begin == '+') ++begin;
  const auto [end, ec] = std::from_chars(begin, t.data() + t.size(), number);
  // from_chars accepts "inf" and "nan"; isfinite turns both away.
  return ec == std::errc() && end == t.data() + t.size() && std::isfinite(number);
}

// Decimals written in a number's text ("5.20" -> 2).
int Decimals(const std::string& text) {
  const std::string t = Trim(text);
  const size_t dot = t.find('.');
  // Every character after the dot is counted, so "12" gives 0 and "5.20" gives 2.
  return dot == std::string::npos ? 0 : static_cast<int>(t.size() - dot - 1);
}

bool SameLimit(const std::string& a, const std::string& b) {
  double x = 0, y = 0;
  // Numeric limits compare by value, so "90" equals "90.0"; otherwise the trimmed texts are
  // compared, so two empty limits are the same.
  if (ReadNumber(a, x) && ReadNumber(b, y)) return x == y;
  return Trim(a) == Trim(b);
}

// 1 inside, 0 outside, -1 cannot tell.
int Inside(const TComparedValue& v) {
  if (!v.numeric) return -1;
  const bool hasLower = !Trim(v.lowerLimit).empty(), hasUpper = !Trim(v.upperLimit).empty();
  if (!hasLower && !hasUpper) return -1;
  double lower = 0, upper = 0;
  if (hasLower && !ReadNumber(v.lowerLimit, lower)) return -1;
  if (hasUpper && !ReadNumber(v.upperLimit, upper)) return -1;
  // The limits are inclusive: with limits 90 and 139, 139 is inside and 140 gives 0.
  if (hasLower && v.number < lower) return 0;
  if (hasUpper && v.number > upper) return 0;
  return 1;
}

// Member codes of a combined item: its ItemsString, each code followed by ";".
std::set<std::string> Members(const std::string& itemsString) {
  std::set<std::string> codes;
  for (const std::string& piece : SplitList(itemsString, ';'))
    if (!Trim(piece).empty()) codes.insert(Trim(piece));
  return codes;
}

struct TItemInfo {
  TComparedRow row;
  std::string itemsString;
  // The query orders rows by DispOrder and then ItemCode, but the map keeps items by code, so this
  // counter keeps the query's order for the later sort.
  int firstSeen = 0;  // order of the first row read
};

}  // namespace

std::string TComparedValue::LimitsText() const {
  const std::string lower = Trim(lowerLimit), upper = Trim(upperLimit);
  if (lower.empty() && upper.empty()) return {};
  if (lower.empty()) return "≤" + upper;
  if (upper.empty()) return "≥" + lower;
  // "-30-90" would read wrong: a negative limit takes the other dash
  const bool negative = lower[0] == '-' || upper[0] == '-';
  return lower + (negative ? "～" : "-") + upper;
}

std::string TComparedValue::ChangeText() const {
  switch (change) {
    case TChange::kNone:
      return {};
    case TChange::kNotNumeric:
      return {};
    case TChange::kUnitsDiffer:
      return std::string("单位不同，不计算变化") + (backInside ? "；回到参考范围内" : "");
    case TChange::kLimitsDiffer:
      return std::string("参考范围不同，不计算变化") + (backInside ? "；回到参考范围内" : "");
    case TChange::kComputed:
      break;
  }
  std::string text;
  if (direction == 0) {
    text = "→ 不变";
  } else {
    text = direction > 0 ? "↑ +" : "↓ -";
    // With delta -3.5 and 1 decimal this gives "↓ -3.5"; the decimals are capped at 4.
    text += FloatToFixed(std::fabs(delta), std::min(4, decimals));
  }
  if (backInside) text += " 回到参考范围内";
  return text;
}

void TVisitComparison::Build(const TFullCheckResult& engine) {
  visits_.clear();
  rows_.clear();
  if (engine.GroupCount() == 0) return;

  std::string barList;
  std::map<std::string, size_t> visitOfBar;
  for (int g = 0; g < engine.GroupCount(); ++g) {
    const TCheckUpPerson* person = engine.GroupByKey(engine.GroupKey(g)).Person();
    TComparedVisit visit;
    visit.barID = person->BarID;
    visit.testID = person->TestID;
    visit.label = ExaminationLabel(person->TestID);
    // A RegDate of 0 leaves the date empty.
    visit.date = person->RegDate != 0 ? FormatDate(person->RegDate) : std::string();
    // Two groups of one bar code (never written by this system) compare once.
    if (visitOfBar.count(visit.barID)) continue;
    // Each bar maps to its column in visits_, and therefore to its slot in every row's values.
    visitOfBar[visit.barID] = visits_.size();
    barList += (barList.empty() ? "" : ", ") + QuotedSql(visit.barID);
    visits_.push_back(std::move(visit));
  }

  TConclusionDict conclusions(*TSingleComm::Instance().Pool());
  conclusions.Load();
  std::map<std::string, TItemInfo> items;
  {
    TDBObject reader(*TSingleComm::Instance().Pool());
    reader.InitObject();
    reader.OpenSQL(Format(kResultsSql, barList));
    int seen = 0;
    for (TDataSet* ds = reader.GetDataSet(); !ds->Eof(); ds->Next()) {
      const std::string code = ds->FieldByName("ItemCode").AsString();
      const auto visitIt = visitOfBar.find(ds->FieldByName("BarID").AsString());
      // Skips any row whose bar has no visit column.
      if (visitIt == visitOfBar.end()) continue;
      TItemInfo& info = items[code];
      // An empty values vector marks the item's first row, because the resize below always gives
      // at least one slot.
      if (info.row.values.empty()) {
        info.row.itemCode = code;
        info.row.itemName = ds->FieldByName("ItemName").AsString();
        info.row.itemType = ds->FieldByName("ItemType").AsInteger();
        info.row.values.resize(visits_.size());
        info.itemsString = ds->FieldByName("ItemsString").AsString();
        info.firstSeen = seen++;
      }
      TComparedValue& v = info.row.values[visitIt->second];
      v.present = true;
      v.value = Trim(ds->FieldByName("ResultValue").AsString());
      v.unit = Trim(ds->FieldByName("Units").AsString());
      v.flag = FlagText(ds->FieldByName("ResultFlag").AsInteger());
      // The stored limits are used only when a TJCheckResultLimits row matched; otherwise the
      // catalogue's current limits are used.
      v.limitsStored = !ds->FieldByName("LimitBarID").IsNull();
      v.lowerLimit =
          Trim(ds->FieldByName(v.limitsStored ? "StoredLower" : "LowerLimit").AsString());
      v.upperLimit = Trim(ds->FieldByName(v.limitsStored ? "StoredUpper" : "UpLimit").AsString());
      v.conclusion = Trim(ds->FieldByName("tijianjielun").AsString());
      v.conclusionName = conclusions.Name(v.conclusion);
      // A code with no name in the dictionary shows as itself.
      if (v.conclusionName.empty()) v.conclusionName = v.conclusion;
      v.numeric = ReadNumber(v.value, v.number);
      v.inside = Inside(v);
      if (v.conclusion == "4") info.row.concludedReCheck = true;
    }
  }

  // The items worth comparing: concluded for re-check at some visit, or examined at
  // a re-check.
  std::vector<TItemInfo*> chosen;
  for (auto& [code, info] : items) {
    bool atReCheck = false;
    // Visit 0 is the first examination; any result present at a later visit counts, even when its
    // value is empty.
    for (size_t i = 1; i < info.row.values.size(); ++i) atReCheck |= info.row.values[i].present;
    if (info.row.concludedReCheck || atReCheck) chosen.push_back(&info);
  }
  std::sort(chosen.begin(), chosen.end(), [](const TItemInfo* a, const TItemInfo* b) {
    return a->firstSeen < b->firstSeen;  // the catalogue's display order
  });

  // How each value moved since the previous value of the item.
  for (TItemInfo* info : chosen) {
    std::vector<TComparedValue>& values = info->row.values;
    // previous is the last visit with a non-empty value, so a visit without a value is skipped
    // over and keeps kNone.
    int previous = -1;
    for (size_t i = 0; i < values.size(); ++i) {
      TComparedValue& v = values[i];
      if (!v.present || v.value.empty()) continue;
      if (previous >= 0) {
        const TComparedValue& p = values[static_cast<size_t>(previous)];
        v.previousVisit = previous;
        if (!v.numeric || !p.numeric) {
          v.change = TComparedValue::TChange::kNotNumeric;
        } else if (v.unit != p.unit) {
          v.change = TComparedValue::TChange::kUnitsDiffer;
        } else if (!SameLimit(v.lowerLimit, p.lowerLimit) ||
                   !SameLimit(v.upperLimit, p.upperLimit)) {
          v.change = TComparedValue::TChange::kLimitsDiffer;
        } else {
          v.change = TComparedValue::TChange::kComputed;
          // With "5.2" and "5.25" the decimals are 2, so the step is 0.005; any smaller gap counts
          // as unchanged.
          v.decimals = std::max(Decimals(v.value), Decimals(p.value));
          v.delta = v.number - p.number;
          const double step = std::pow(10.0, -v.decimals) / 2;
          // With 1 decimal the step is 0.05, so a delta of 0.04 gives direction 0 and is shown as
          // "→ 不变".
          v.direction = std::fabs(v.delta) < step ? 0 : v.delta > 0 ? 1 : -1;
        }
        // Each value is judged by its own visit's limits, so this holds whatever
        // the units and limits of the two.
        v.backInside = p.inside == 0 && v.inside == 1;
      }
      previous = static_cast<int>(i);
    }
  }

  // Combined items first, each followed by its members, then the items of no
  // combined item: the order of the pages.
  std::set<const TItemInfo*> placed;
  for (TItemInfo* group : chosen) {
    // Combined items keep their chosen order; the members listed under each one follow it, also in
    // chosen order.
    if (group->row.itemType != 1) continue;
    rows_.push_back(group->row);
    placed.insert(group);
    const std::set<std::string> members = Members(group->itemsString);
    for (TItemInfo* member : chosen)
      if (member->row.itemType == 0 && !placed.count(member) &&
          members.count(member->row.itemCode)) {
        rows_.push_back(member->row);
        placed.insert(member);
      }
  }
  // All combined items were placed above, so what remains here is the single items that belong to
  // no combined item.
  for (TItemInfo* single : chosen)
    if (!placed.count(single)) rows_.push_back(single->row);
}

}  // namespace korva
