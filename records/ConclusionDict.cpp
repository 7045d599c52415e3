/*
 * Fills an owned entry list through a TDict reader, names a code by scanning the entries in order,
 * and derives the page's no-abnormality box from a visit's flags.
 */
#include "records/ConclusionDict.h"

#include "common/Strings.h"
#include "records/CheckUpPerson.h"

namespace korva {

TConclusionDict::TConclusionDict(TBaseDBConnPool& pool) : reader_(new TDict(pool)) {}

void TConclusionDict::Load() {
  try {
    reader_->LoadList(kGroupCondition, entries_, -1);
  } catch (...) {
    // Cleared so a failed load never leaves a partial list.
    entries_.Clear();
    throw;
  }
}

std::string TConclusionDict::Name(const std::string& code) const {
  for (int i = 0; i < entries_.Count(); ++i)
    if (SameTextAscii(Entry(i)->Value, code)) return Entry(i)->DictName;
  return {};
}

std::optional<bool> TConclusionDict::NothingAbnormal(const TCheckUpPerson& visit) {
  if (!visit.IsCheckFlag) return std::nullopt;
  return !(visit.OccupationalDisease || visit.OccupationalJinJi || visit.IsReCheck ||
           visit.IsOtherResult);
}

}  // namespace korva
