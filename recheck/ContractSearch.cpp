#include "recheck/ContractSearch.h"

#include "common/Exceptions.h"
#include "common/Format.h"
#include "common/Strings.h"
#include "db/SqlEngine.h"
#include "plugin/SingleComm.h"
#include "records/Contract.h"

namespace korva {

void TContractSearch::Run(const std::string& condition, TDBObjectList& found) const {
  try {
    TContract reader(*TSingleComm::Instance().Pool());
    found.Clear();
    // Marked, so the engine lets the condition read nothing but TJ tables.
    reader.LoadList(std::string(kConditionMarker) + " " +
                        (Trim(condition).empty() ? std::string("1=1") : condition),
                    found, -1);
  } catch (const std::exception& e) {
    throw Exception(Format(kFailure, std::string(e.what())));
  }
}

}  // namespace korva
