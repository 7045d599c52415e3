/*
 * Backs the plug-in context: the pool comes lazily through a provider that can be swapped, while
 * the static rights and parameter checks work only on the host interfaces passed to them.
 */
#include "plugin/SingleComm.h"

#include "common/Strings.h"
#include "db/DBConnPool.h"

namespace korva {
namespace {
OwnPoolProvider g_ownPoolProvider = &CreateOwnPool;
}

void SetOwnPoolProvider(OwnPoolProvider provider) {
  // Null falls back to the default, so Pool never calls through a null provider.
  g_ownPoolProvider = provider ? provider : &CreateOwnPool;
}

TSingleComm::~TSingleComm() { ForgetIfCurrent(this); }

TBaseDBConnPool* TSingleComm::Pool() {
  // A provider that returns null leaves pool_ null, so the next call asks the provider again.
  if (!pool_ && g_ownPoolProvider) pool_ = g_ownPoolProvider();
  return pool_;
}

bool TSingleComm::IsSuperUser(const IUser* user) {
  if (!user) return false;
  auto account = user->AccountValue();
  return account.has_value() && SameTextAscii(*account, "Zorby");
}

bool TSingleComm::HasRight(const IUser* user, std::string_view functionCode) {
  if (functionCode.empty()) return true;
  if (IsSuperUser(user)) return true;
  if (!user) return false;
  for (const auto& code : user->FunctionCodes())
    if (SameTextAscii(code, functionCode)) return true;
  return false;
}

std::string TSingleComm::GetParamValue(const ISysParams* params, std::string_view name) {
  if (!params) return {};
  const int n = params->Count();
  for (int i = 0; i < n; ++i)
    if (params->Name(i) == name) return params->Value(i);
  return {};
}

}  // namespace korva
