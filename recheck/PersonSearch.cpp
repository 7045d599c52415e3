/*
 * Builds the search's where clause from the base filter and the caller's condition, loads matching
 * visits of the base view into the caller's list, and turns any failure into one Exception
 * carrying the original message.
 */
#include "recheck/PersonSearch.h"

#include "common/Exceptions.h"
#include "common/Format.h"
#include "common/Strings.h"
#include "db/SqlEngine.h"
#include "plugin/SingleComm.h"
#include "records/CheckUpPerson.h"

namespace korva {

std::string TPersonSearch::FullCondition(const std::string& condition) const {
  // A whitespace-only condition becomes 1=1; a nonblank one is kept untrimmed.
  const std::string own = Trim(condition).empty() ? std::string("1=1") : condition;
  if (Trim(baseFilter_).empty()) return own;
  return baseFilter_ + " and (" + own + ")";
}

void TPersonSearch::Run(const std::string& condition, TDBObjectList& found) const {
  try {
    TCheckUpPerson reader(*TSingleComm::Instance().Pool());
    reader.UseBaseView();
    found.Clear();
    // Marked, so the engine lets the condition read nothing but TJ tables.
    reader.LoadList(std::string(kConditionMarker) + " " + FullCondition(condition), found, -1);
  } catch (const std::exception& e) {
    throw Exception(Format(kFailure, std::string(e.what())));
  }
}

}  // namespace korva
