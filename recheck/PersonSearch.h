// The examinee search: the visits of TJPersonBaseView that match a condition,
// restricted by a fixed base condition that the caller sets (the re-check window
// asks for first visits concluded for re-check). The base condition always holds:
// the condition is put in brackets, so one holding "or" cannot reach past it.
#pragma once

#include <string>

#include "persist/DBObjectList.h"

namespace korva {

class TPersonSearch {
 public:
  static constexpr const char* kSource = "TJPersonBaseView";
  static constexpr const char* kFailure = "查询体检人员信息出错,%s";

  explicit TPersonSearch(std::string baseFilter = {}) : baseFilter_(std::move(baseFilter)) {}

  const std::string& BaseFilter() const { return baseFilter_; }
  void SetBaseFilter(const std::string& baseFilter) { baseFilter_ = baseFilter; }

  // The where clause the search runs: BaseFilter + " and (" + condition + ")", or
  // the condition alone without a base condition. A blank condition matches
  // every visit (the base condition still applies).
  std::string FullCondition(const std::string& condition) const;
  // Empties `found`, then loads every matching visit in the view's order (newest
  // first), owned by `found`. A failure raises Exception kFailure with its message
  // and leaves `found` empty or partly filled: a caller that keeps its earlier
  // results passes a fresh list.
  void Run(const std::string& condition, TDBObjectList& found) const;

 private:
  std::string baseFilter_;
};

}  // namespace korva
