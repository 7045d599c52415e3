// The first examination beside its re-checks, item by item: what a doctor reads
// before concluding a re-check. For a loaded engine it lists one row per item that
// was concluded "4" (examine again) at any visit or that was examined at a re-check,
// with each visit's value, unit, judgement, the reference limits stored with that
// visit's result and the conclusion; between two visits of the same unit and limits
// it works out how a numeric value moved and whether it came back inside its limits.
// Where the unit or the limits differ it says so instead of computing a change.
//
// Build() reads the results of every visit of the engine's groups (items with an
// examination step, as the pages list them, members of every combined item kept:
// the comparison is not limited to the appraisal items) and the limits stored in
// TJCheckResultLimits; a result without stored limits shows the catalogue's current
// limits, marked as such. The rows are plain values: nothing refers back to the
// engine once built.
#pragma once

#include <string>
#include <vector>

namespace korva {

class TFullCheckResult;

// One item at one visit.
struct TComparedValue {
  bool present = false;  // the visit has a result row for the item
  std::string value;     // ResultValue as entered (empty: not examined yet)
  std::string unit;
  std::string flag;        // "正常", "异常", "可疑" or empty
  std::string lowerLimit;  // as stored with the result, else the catalogue's
  std::string upperLimit;
  bool limitsStored = false;   // false: the catalogue's current limits are shown
  std::string conclusion;      // the code (tijianjielun)
  std::string conclusionName;  // its name in the dictionary (group "06"), else the code
  bool numeric = false;        // value reads as a number
  double number = 0;
  // Inside the limits: 1 inside, 0 outside, -1 cannot tell (no number or no limit).
  int inside = -1;

  // How the value moved since the previous visit that has a value for the item.
  enum class TChange {
    kNone,          // the first value, or nothing to compare with
    kNotNumeric,    // one of the two values is not a number
    kUnitsDiffer,   // units differ: no change computed
    kLimitsDiffer,  // limits differ: no change computed
    kComputed,
  };
  TChange change = TChange::kNone;
  int previousVisit = -1;  // index of the visit compared with
  double delta = 0;        // this value minus the previous one (kComputed)
  int decimals = 0;        // decimals the change is shown with: those of the values
  int direction = 0;       // +1 up, -1 down, 0 unchanged (kComputed)
  // Outside its visit's limits before, inside this visit's now (any kind of change
  // but kNone).
  bool backInside = false;

  // "↑ +12", "↓ −3.5 回到参考范围内", "单位不同", "参考范围不同", "" ...
  std::string ChangeText() const;
  // "90-139" ("" when neither limit is known); "≤139" or "≥90" for one limit.
  std::string LimitsText() const;
};

struct TComparedRow {
  std::string itemCode;
  std::string itemName;
  int itemType = 0;                    // 0 single item, 1 combined item
  bool concludedReCheck = false;       // concluded "4" at some visit
  std::vector<TComparedValue> values;  // one per visit, in the order of Visits()
};

struct TComparedVisit {
  std::string barID;
  int testID = 0;
  std::string label;  // 初检, 复检, 2次复检, ...
  std::string date;   // RegDate, yyyy-mm-dd
};

class TVisitComparison {
 public:
  // Reads the comparison of the engine's loaded examinee (no visit: an empty result).
  // Database failures raise.
  void Build(const TFullCheckResult& engine);

  const std::vector<TComparedVisit>& Visits() const { return visits_; }
  const std::vector<TComparedRow>& Rows() const { return rows_; }

 private:
  std::vector<TComparedVisit> visits_;
  std::vector<TComparedRow> rows_;
};

}  // namespace korva
