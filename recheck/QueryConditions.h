// The current user's saved query conditions of one data source, kept by the host's
// custom-query service: the names to offer, the condition text of a name, and the
// host's editor. The search windows and the command line reach the service only
// through this class, so both report failures with the same messages.
//
// Uses the plug-in context's host interface at each call (never cached), so a
// condition edited meanwhile is seen at once.
#pragma once

#include <string>
#include <vector>

namespace korva {

class TQueryConditions {
 public:
  static constexpr const char* kListFailure = "初始化查询条件出错,%s";
  static constexpr const char* kEditFailure = "编辑自定义查询条件出错,%s";

  explicit TQueryConditions(std::string source) : source_(std::move(source)) {}

  const std::string& Source() const { return source_; }

  // Empties `names`, then fills it with the user's condition names in display
  // order. A failure raises Exception kListFailure with its message; the names the
  // host gave before it failed stay in `names`.
  void List(std::vector<std::string>& names) const;
  // The condition text (the part after "where") of the saved condition `name`;
  // false when the user has none of that name. Failures pass unchanged.
  bool Condition(const std::string& name, std::string& sql) const;
  // Opens the host's editor for the user's conditions of the source. A failure
  // raises Exception kEditFailure with its message.
  void Edit() const;

 private:
  std::string source_;
};

}  // namespace korva
