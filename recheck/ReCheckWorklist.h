// The re-check worklist: every first visit concluded for re-check, with where its
// re-check stands, so that nobody concluded "examine again" is forgotten.
//
// A re-check is
//   completed      when the latest re-check visit is concluded (IsCheckFlag = 1);
//   not to be done when a reason is recorded in TJReCheckWaiver (and it is not
//                  completed);
//   overdue        when the deadline (TReCheckDeadline) has passed: the day after
//                  it, not on it;
//   registered     when an open re-check visit exists;
//   notified       when a notice is recorded in TJReCheckNotice;
//   not notified   otherwise.
// The first that applies is the state. The list is read by one statement over
// indexes; the deadlines are computed from rules read once.
//
// Everything here is plain values; the window, the command line and the benchmark
// call the same functions.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/DateTime.h"

namespace korva {

enum class TWorkState { kNotNotified, kNotified, kRegistered, kCompleted, kOverdue, kNotToBeDone };

// One first visit concluded for re-check.
struct TWorkRow {
  std::string barID, name, sex, employer, hazards;
  TDateTime regDate = 0, conclusionDate = 0;
  TDateTime deadline = 0;  // 0 when it cannot be computed (no date on the visit)
  int notices = 0;         // notices recorded
  std::string reCheckBarID;  // the latest re-check visit; empty when none
  int reCheckTestID = 0;
  bool reCheckConcluded = false;
  std::string reason, note;  // of "not to be done"; reason empty when none is recorded
  TWorkState state = TWorkState::kNotNotified;
};

struct TWorkFilter {
  std::string employer;           // NameOfUnits exactly; empty: every employer
  TDateTime from = 0, to = 0;     // the first visit's RegDate, both days included; 0: open
  std::optional<TWorkState> state;
  std::string hazard;             // one hazard name of HazardName; empty: any
};

// The counts of one employer over the rows of a filter. notified and registered
// count everyone who got that far (a notice recorded; a re-check visit, open or
// concluded), the others the state itself.
struct TEmployerStats {
  std::string employer;
  int concluded = 0, notified = 0, registered = 0, completed = 0, overdue = 0, notToBeDone = 0;
  // completed out of those still to be examined again (concluded less "not to be
  // done"); 0 when there are none.
  double CompletionRate() const;
};

class TReCheckWorklist {
 public:
  // The dictionary group of the reasons a re-check will not happen (a site fills it;
  // the demo centre has 迁居外地, 本人拒绝, 已离开用人单位).
  static constexpr const char* kReasonGroup = "21";

  // The rows matching `filter`, ordered by employer and bar code, with their state as
  // of `today` (only its date counts). Database failures raise.
  static std::vector<TWorkRow> List(const TWorkFilter& filter, TDateTime today);
  // The state of a row as of `today`, from its other fields.
  static TWorkState StateOf(const TWorkRow& row, TDateTime today);
  // One line per employer of the rows (in employer order), the total last under the
  // name "合计" when there are rows of more than one employer.
  static std::vector<TEmployerStats> Stats(const std::vector<TWorkRow>& rows);

  // "未通知", "已通知", "已登记", "已完成", "逾期", "不再复检".
  static const char* StateName(TWorkState state);
  // "not-notified", "notified", "registered", "completed", "overdue", "not-to-be-done".
  static const char* StateKey(TWorkState state);
  // Either spelling; false for anything else.
  static bool ParseState(const std::string& text, TWorkState& state);

  // The reasons kept in the dictionary (DictName of group 21, in DictID order).
  static std::vector<std::string> Reasons();
  // Records that the re-check of first visit `barID` will not happen: `reason` (one
  // of Reasons() or one's own words, not empty) and a note; a record already there
  // is replaced. Raises Exception "没有此初检记录：..." when `barID` is not a first
  // visit concluded for re-check, "请填写不再复检的原因。" for an empty reason.
  static void RecordNotToBeDone(const std::string& barID, const std::string& reason,
                                const std::string& note, const std::string& recordedBy);
  // Takes the record away again; false when there was none.
  static bool ClearNotToBeDone(const std::string& barID);

  // The rows as CSV (a heading line, then one line per row; fields quoted where they
  // must be), and as a JSON array of objects.
  static std::string Csv(const std::vector<TWorkRow>& rows);
  static std::string Json(const std::vector<TWorkRow>& rows);
  static std::string StatsCsv(const std::vector<TEmployerStats>& stats);
  // "85.7%"
  static std::string Percent(double rate);
};

}  // namespace korva
