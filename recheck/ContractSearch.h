// The contract search: the contracts of TJContract that match a saved condition.
// Unlike the examinee search it has no base condition.
#pragma once

#include <string>

#include "persist/DBObjectList.h"

namespace korva {

class TContractSearch {
 public:
  static constexpr const char* kSource = "TJContract";
  static constexpr const char* kFailure = "查询协议信息出错,%s";

  // Empties `found`, then loads every contract matching `condition` (blank: every
  // contract) as TContract objects owned by `found`, in the table's order. A
  // failure raises Exception kFailure with its message and leaves `found` empty or
  // partly filled.
  void Run(const std::string& condition, TDBObjectList& found) const;
};

}  // namespace korva
