/*
 * Wraps the host's custom-query service for one source. Each call looks up the host, its service
 * and the current user through Service, then passes source_ and the user name on. List and Edit
 * turn any failure into an Exception with their own format, while Condition lets every failure,
 * Service's included, pass unchanged.
 */
#include "recheck/QueryConditions.h"

#include "common/Exceptions.h"
#include "common/Format.h"
#include "plugin/SingleComm.h"

namespace korva {
namespace {

// The host's service and the user name; a host without either cannot offer
// saved conditions.
ICustomQuery& Service(std::string& userName) {
  // Each check raises before the next lookup, so the message names the first missing piece.
  IWinMain* host = TSingleComm::Instance().WinMain();
  if (!host) throw Exception("The workstation has not initialised the library");
  ICustomQuery* queries = host->GetCustomQuery();
  if (!queries) throw Exception("The workstation offers no saved query conditions");
  IUser* user = host->GetCurrentUser();
  if (!user) throw Exception("No user is logged in");
  userName = user->UserName();
  return *queries;
}

}  // namespace

void TQueryConditions::List(std::vector<std::string>& names) const {
  // Cleared before the try, so a failure in Service itself leaves names empty.
  names.clear();
  try {
    std::string user;
    Service(user).ListQueries(source_, user, names);
  } catch (const std::exception& e) {
    throw Exception(Format(kListFailure, std::string(e.what())));
  }
}

bool TQueryConditions::Condition(const std::string& name, std::string& sql) const {
  std::string user;
  ICustomQuery& queries = Service(user);
  return queries.GetQuerySQL(source_, user, name, sql);
}

void TQueryConditions::Edit() const {
  try {
    std::string user;
    Service(user).EditQueries(user, source_);
  } catch (const std::exception& e) {
    throw Exception(Format(kEditFailure, std::string(e.what())));
  }
}

}  // namespace korva
