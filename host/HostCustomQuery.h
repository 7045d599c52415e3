// The users' saved query conditions, per data source, kept in HostQueries.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "db/DBConnPool.h"
#include "plugin/HostInterfaces.h"

namespace korva::host {

// One saved condition: its name and the SQL condition (the part after `where`).
struct TSavedQuery {
  std::string name;
  std::string sql;
  bool operator==(const TSavedQuery&) const = default;
};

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

  // The user's conditions for the source, in display order.
  std::vector<TSavedQuery> LoadQueries(const std::string& source, const std::string& userName);
  // Replaces the user's conditions for the source by `queries`, in that order, in one
  // transaction. Names are trimmed; an empty name, a name given twice or an empty
  // condition raises EHostError naming it, and nothing is changed.
  void ReplaceQueries(const std::string& source, const std::string& userName,
                      const std::vector<TSavedQuery>& queries);
  // The number of rows of the source that the condition finds. The database's error
  // passes unchanged; a source that is not a plain table or view name raises EHostError.
  int CountRows(const std::string& source, const std::string& condition);

 private:
  TIntfPtr<IDBOperator> db_;
  TEditHook editHook_;
};

}  // namespace korva::host
