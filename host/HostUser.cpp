/*
 * Builds a THostUser from the HostUsers row whose UserName matches exactly, keeping a null
 * AccountValue apart from an empty one.
 */
#include "host/HostUser.h"

#include "common/Format.h"
#include "host/HostDb.h"

namespace korva::host {

THostUser::THostUser(std::string userName, std::optional<std::string> accountValue,
                     std::vector<std::string> functionCodes)
    : userName_(std::move(userName)),
      accountValue_(std::move(accountValue)),
      functionCodes_(std::move(functionCodes)) {}

std::unique_ptr<THostUser> THostUser::Load(TBaseDBConnPool& pool, const std::string& userName) {
  TIntfPtr<IDBOperator> db = ConnectOperator(pool);
  TDataSet* rows = db->OpenSQL(FormatSQL(
      "select UserName, AccountValue, FunctionCodes from HostUsers where UserName = '%s'",
      userName));
  // An unknown name raises before any field is read.
  if (rows->IsEmpty()) throw EHostError("Unknown user '" + userName + "'");
  std::optional<std::string> account;
  // Null becomes nullopt, so callers can tell an absent account from an empty account text.
  if (!rows->FieldByName("AccountValue").IsNull())
    account = rows->FieldByName("AccountValue").AsString();
  // The name stored in the row, not the argument, becomes UserName.
  auto user = std::make_unique<THostUser>(rows->FieldByName("UserName").AsString(),
                                          std::move(account),
                                          ReadCodeList(rows->FieldByName("FunctionCodes").AsString()));
  db->CloseQuery();
  return user;
}

}  // namespace korva::host
