// The one date by which an examinee concluded for re-check must be examined again:
// the first visit's conclusion date (MainDate, else its registration date RegDate)
// plus a number of days. The days are the smallest configured in
// TJReCheckDeadline for any of the examinee's hazards (HazardName, names each
// followed by ";"); when none of them has days there, the workstation's system
// parameter "ReCheckDays"; when that is absent, 30. Computed here once, so the
// window, the command line and the printed notices give the same date.
#pragma once

#include <map>
#include <string>

#include "common/DateTime.h"

namespace korva {

class TCheckUpPerson;

class TReCheckDeadline {
 public:
  static constexpr int kDefaultDays = 30;
  static constexpr const char* kDaysParam = "ReCheckDays";

  // The deadline of the examinee whose first visit is `firstVisit`. Reads the
  // hazards' days (database failures raise) and the host's system parameters (a
  // library without a host takes the default). A parameter that is not a whole
  // number of days above 0 is not used: the default applies and Basis() says why.
  static TReCheckDeadline For(const TCheckUpPerson& firstVisit);

  // What a deadline is computed from besides the visit: the hazards' days and the
  // system parameter. Read once for a list of many examinees (the worklist), so
  // their deadlines cost no statement each.
  struct TRules {
    std::map<std::string, int> hazardDays;  // by hazard name, days above 0 only
    std::string daysParam;                  // the system parameter's text
    // Every hazard's days and the parameter; database failures raise.
    static TRules Read();
  };
  // The same deadline as For(firstVisit), from the visit's dates and hazards.
  static TReCheckDeadline For(TDateTime mainDate, TDateTime regDate,
                              const std::string& hazardName, const TRules& rules);

  // False when the first visit has neither a conclusion nor a registration date.
  bool Known() const { return date_ != 0; }
  TDateTime Date() const { return date_; }
  TDateTime From() const { return from_; }
  int Days() const { return days_; }
  // Where the days come from: "职业危害“噪声”", "系统参数 ReCheckDays", "默认".
  const std::string& Basis() const { return basis_; }
  // "2025-04-12", or empty when not known.
  std::string DateText() const;
  // "自初检结论日期 2025-03-13 起 30 天" (or 登记日期); empty when not known.
  std::string Span() const;
  // "2025-04-12（自初检结论日期 2025-03-13 起 30 天，按职业危害“噪声”）", or the reason
  // no date can be given.
  std::string Description() const;

 private:
  TDateTime from_ = 0;
  bool fromConclusion_ = false;  // MainDate; otherwise RegDate
  int days_ = kDefaultDays;
  std::string basis_;
  TDateTime date_ = 0;
};

}  // namespace korva
