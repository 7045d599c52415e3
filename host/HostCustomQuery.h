// The users' saved query conditions, per data source, kept in HostQueries.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "db/DBConnPool.h"
#include "plugin/HostInterfaces.h"

namespace korva::host {

class THostCustomQuery : public ICustomQuery {
 public:
  // Called by EditQueries with the user name and the data source; a terminal host
  // edits through SaveQuery / RemoveQuery instead and may pass nothing.
  using TEditHook = std::function<void(const std::string& userName, const std::string& source)>;

  explicit THostCustomQuery(TBaseDBConnPool& pool, TEditHook editHook = {});
  virtual ~THostCustomQuery() = default;

  void SetEditHook(TEditHook editHook) { editHook_ = std::move(editHook); }

  void EditQueries(const std::string& userName, const std::string& source) override;
  void ListQueries(const std::string& source, const std::string& userName,
                   std::vector<std::string>& names) override;
  bool GetQuerySQL(const std::string& source, const std::string& userName,
                   const std::string& name, std::string& sql) override;

  // Stores the condition: a new name goes after the user's last condition for the
  // source; an existing one keeps its place and takes the new SQL.
  void SaveQuery(const std::string& source, const std::string& userName,
                 const std::string& name, const std::string& sql);
  // False when there was no such condition.
  bool RemoveQuery(const std::string& source, const std::string& userName,
                   const std::string& name);

 private:
  TIntfPtr<IDBOperator> db_;
  TEditHook editHook_;
};

}  // namespace korva::host
