/*
 * Keeps each user's named SQL conditions for a data source in HostQueries, keyed by user name and
 * source, with DispOrder giving their display order. Every method works through the one operator
 * connected at construction, and each query is opened, read and closed before the next statement
 * runs. SaveQuery, RemoveQuery and ReplaceQueries go through InTransaction, so the existence check
 * and the change it leads to happen together, or they join a transaction the connection already
 * holds. CountRows runs a condition against the source itself, after checking that the source is a
 * bare name.
 */
#include "host/HostCustomQuery.h"

#include <cctype>
#include <set>

#include "common/Format.h"
#include "common/Strings.h"
#include "host/HostDb.h"

namespace korva::host {
namespace {

// The filter every statement shares, selecting one user's rows for one source; a QueryName test is
// appended to pick out a single condition.
constexpr const char* kKey = "UserName = '%s' and QuerySource = '%s'";

std::string KeyOf(const std::string& userName, const std::string& source) {
  return FormatSQL(kKey, userName, source);
}

// A data source is put into SQL as a name: only letters, digits and '_' (and a
// schema prefix with '.') may reach the statement.
void CheckSourceName(const std::string& source) {
  // An empty source fails at once; otherwise every byte must be alphanumeric, '_' or '.', so
  // "dbo.Visits" passes and "Visits v" fails on the space.
  bool plain = !source.empty();
  for (unsigned char c : source) plain = plain && (std::isalnum(c) || c == '_' || c == '.');
  if (!plain) throw EHostError("Not a data source name: '" + source + "'");
}

}  // namespace

// The operator is bound to the constructing thread's connection, so the object must stay on that
// thread.
THostCustomQuery::THostCustomQuery(TBaseDBConnPool& pool, TEditHook editHook)
    : db_(ConnectOperator(pool)), editHook_(std::move(editHook)) {}

void THostCustomQuery::EditQueries(const std::string& userName, const std::string& source) {
  // Without a hook, editing does nothing.
  if (editHook_) editHook_(userName, source);
}

void THostCustomQuery::ListQueries(const std::string& source, const std::string& userName,
                                   std::vector<std::string>& names) {
  TDataSet* rows = db_->OpenSQL("select QueryName from HostQueries where " +
                                KeyOf(userName, source) + " order by DispOrder, QueryName");
  // Rows are gathered locally and moved into `names` only after the whole result is read, so an
  // error while reading leaves `names` with its old contents.
  std::vector<std::string> found;
  for (; !rows->Eof(); rows->Next()) found.push_back(rows->Fields(0).AsString());
  db_->CloseQuery();
  names = std::move(found);
}

bool THostCustomQuery::GetQuerySQL(const std::string& source, const std::string& userName,
                                   const std::string& name, std::string& sql) {
  TDataSet* rows = db_->OpenSQL("select QuerySQL from HostQueries where " +
                                KeyOf(userName, source) +
                                FormatSQL(" and QueryName = '%s'", name));
  // An empty result means there is no such condition: `sql` is left untouched and false is
  // returned.
  const bool found = !rows->IsEmpty();
  if (found) sql = rows->Fields(0).AsString();
  db_->CloseQuery();
  return found;
}

void THostCustomQuery::SaveQuery(const std::string& source, const std::string& userName,
                                 const std::string& name, const std::string& sql) {
  const std::string key = KeyOf(userName, source) + FormatSQL(" and QueryName = '%s'", name);
  InTransaction(*db_, [&] {
    TDataSet* rows = db_->OpenSQL("select count(*) from HostQueries where " + key);
    // count(*) always yields exactly one row, so field 0 can be read without checking for Eof.
    const bool exists = rows->Fields(0).AsInteger() > 0;
    db_->CloseQuery();
    if (exists) {
      db_->ExecSQL(FormatSQL("update HostQueries set QuerySQL = '%s' where ", sql) + key);
    } else {
      // DispOrder is the current maximum for the same user and source plus one: conditions at 1
      // and 3 give the new one 4, and with none, coalesce makes it 1.
      db_->ExecSQL(FormatSQL("insert into HostQueries (UserName, QuerySource, QueryName, "
                             "QuerySQL, DispOrder) select '%s', '%s', '%s', '%s', "
                             "coalesce(max(DispOrder), 0) + 1 from HostQueries where ",
                             userName, source, name, sql) +
                   KeyOf(userName, source));
    }
  });
}

bool THostCustomQuery::RemoveQuery(const std::string& source, const std::string& userName,
                                   const std::string& name) {
  const std::string key = KeyOf(userName, source) + FormatSQL(" and QueryName = '%s'", name);
  bool removed = false;
  InTransaction(*db_, [&] {
    TDataSet* rows = db_->OpenSQL("select count(*) from HostQueries where " + key);
    removed = rows->Fields(0).AsInteger() > 0;
    db_->CloseQuery();
    if (removed) db_->ExecSQL("delete from HostQueries where " + key);
  });
  return removed;
}

std::vector<TSavedQuery> THostCustomQuery::LoadQueries(const std::string& source,
                                                       const std::string& userName) {
  TDataSet* rows = db_->OpenSQL("select QueryName, QuerySQL from HostQueries where " +
                                KeyOf(userName, source) + " order by DispOrder, QueryName");
  std::vector<TSavedQuery> found;
  for (; !rows->Eof(); rows->Next())
    found.push_back({rows->Fields(0).AsString(), rows->Fields(1).AsString()});
  db_->CloseQuery();
  return found;
}

void THostCustomQuery::ReplaceQueries(const std::string& source, const std::string& userName,
                                      const std::vector<TSavedQuery>& queries) {
  // Every entry is checked before the transaction starts, so a bad entry raises with nothing
  // deleted; names are compared after trimming, so "A" and " A " clash.
  std::set<std::string> names;
  for (const TSavedQuery& q : queries) {
    const std::string name = Trim(q.name);
    if (name.empty()) throw EHostError("条件名称不能为空。");
    if (!names.insert(name).second) throw EHostError("条件名称重复: " + name);
    if (Trim(q.sql).empty()) throw EHostError("条件“" + name + "”没有内容。");
  }
  InTransaction(*db_, [&] {
    // The old set is deleted and then rewritten with DispOrder 1, 2, 3… in vector order; an empty
    // vector leaves the user with no conditions for the source.
    db_->ExecSQL("delete from HostQueries where " + KeyOf(userName, source));
    int order = 0;
    for (const TSavedQuery& q : queries)
      db_->ExecSQL(FormatSQL("insert into HostQueries (UserName, QuerySource, QueryName, QuerySQL, "
                             "DispOrder) values ('%s', '%s', '%s', '%s', %d)",
                             userName, source, Trim(q.name), q.sql, ++order));
  });
}

int THostCustomQuery::CountRows(const std::string& source, const std::string& condition) {
  CheckSourceName(source);
  // The condition goes into the statement as given; any database error reaches the caller, and
  // CloseQuery is then skipped.
  TDataSet* rows = db_->OpenSQL("select count(*) from " + source + " where " + condition);
  const int count = rows->Fields(0).AsInteger();
  db_->CloseQuery();
  return count;
}

}  // namespace korva::host
